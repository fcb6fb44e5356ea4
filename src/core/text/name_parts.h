#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A name split at its extension: the text after the last ".", unless that
// dot is the name's first character (a dot-file) or its last. The stem is the
// name without the extension and without that dot. The one rule for every
// place that looks at extensions (copy names, archive names, kinds, renames).
struct NameParts {
    std::string stem;
    std::string extension;  // empty when the name has none
};
NameParts splitExtension(std::string_view name);

// `stem` cut to at most `room` bytes at a character boundary, so that a
// UTF-8 name stays readable after shortening.
std::string shortenedStem(std::string_view stem, std::size_t room);

}  // namespace corvane
