#pragma once

#include <string>
#include <string_view>

namespace corvane::ZipNames {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// CP437, the zip format's historic default, decoded to UTF-8.
std::string fromCp437(std::string_view bytes);

// The UTF-8 name of an entry read without the UTF-8 flag: tools on Linux
// store UTF-8 names unflagged, so a name that is valid UTF-8 is taken as it
// is, anything else as CP437.
std::string decodeUnflagged(std::string_view bytes);

}  // namespace corvane::ZipNames
