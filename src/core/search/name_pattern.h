#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Whether letters must match in case. ASCII letters only fold: names are raw
// bytes in no particular encoding.
enum class CaseSensitivity { insensitive, sensitive };

// A test of one file name (raw bytes, no folder part) against what the user
// typed: shell globs ("*.jpg", "report-??.txt", "[ab]*") separated by ";",
// any of which may match the whole name, or text the name must contain.
// Blank alternatives are ignored; a pattern of none matches every name.
// Immutable once built, so any number of threads may test names at once.
class NamePattern {
public:
    enum class Kind { glob, contains };

    NamePattern() = default;
    NamePattern(std::string_view text, Kind kind, CaseSensitivity sensitivity);

    bool matches(std::string_view name) const;
    bool matchesEverything() const { return m_alternatives.empty(); }

private:
    std::vector<std::string> m_alternatives;  // lower-cased when insensitive (contains)
    Kind m_kind = Kind::glob;
    CaseSensitivity m_sensitivity = CaseSensitivity::insensitive;
};

}  // namespace corvane
