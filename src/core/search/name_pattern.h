#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Whether letters must match in case. Names that are valid UTF-8 fold by
// Unicode's simple case folding; other names are raw bytes in no particular
// encoding, and only their ASCII letters fold.
enum class CaseSensitivity { insensitive, sensitive };

// A test of one file name (raw bytes, no folder part) against what the user
// typed, as alternatives separated by ";", any of which may match. Blank
// alternatives are ignored; a pattern of none matches every name.
//  - glob: each alternative is a shell glob ("*.jpg", "report-??.txt",
//    "[ab]*") that must match the whole name;
//  - contains: each alternative is text the name must contain;
//  - textOrGlob: an alternative holding "*", "?" or "[" is a glob, any other
//    is text the name must contain (what people type into a search box).
// Text and names that are valid UTF-8 compare in composed form (NFC), so
// "café" typed finds "café" stored decomposed, as some file systems and
// archives write it.
// Immutable once built, so any number of threads may test names at once.
class NamePattern {
public:
    enum class Kind { glob, contains, textOrGlob };

    NamePattern() = default;
    NamePattern(std::string_view text, Kind kind, CaseSensitivity sensitivity);

    bool matches(std::string_view name) const;
    bool matchesEverything() const { return m_alternatives.empty(); }

private:
    struct Alternative {
        std::string text;  // folded as names are (see comparable())
        bool glob = false;
    };
    bool matchesForm(std::string_view name) const;
    // `text` in the form alternatives are kept in: NFC, case-folded when
    // insensitive (ASCII letters only when not valid UTF-8).
    std::string comparable(std::string_view text) const;

    std::vector<Alternative> m_alternatives;
    CaseSensitivity m_sensitivity = CaseSensitivity::insensitive;
    bool m_unicode = false;  // some alternative is not ASCII
};

}  // namespace corvane
