#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The standard display order of names: case-insensitive, digit runs compared by
// their numeric value, locale-aware (the system locale; en_US under C/POSIX,
// where Qt's collator would ignore numeric mode).
//
// Safe to use from any thread: every thread gets its own collator.
namespace NameCollation {

// <0, 0 or >0 as a is ordered before, the same as, or after b.
int compare(std::string_view a, std::string_view b);

// Whether names made only of printable ASCII are compared by a table derived
// from the collator instead of the collator itself (false when the locale's
// rules could not be reproduced exactly). Exposed for tests.
bool asciiFastPathActive();

// Appends to `out` a byte string whose plain byte order (as std::string
// compares) is this order, and returns true; returns false, leaving `out`
// unchanged, for names that only the collator itself can order (anything
// beyond plain printable ASCII). No appended byte is zero.
bool appendSortKey(std::string_view name, std::string& out);

}  // namespace NameCollation

// Precomputed comparison data for a batch of names, for sorting many of them:
// plain-ASCII names use the derived table, others the collator's sort keys.
// The names must outlive this object.
class NameKeys {
public:
    explicit NameKeys(std::vector<std::string_view> names);
    ~NameKeys();
    NameKeys(const NameKeys&) = delete;
    NameKeys& operator=(const NameKeys&) = delete;

    int compare(std::size_t i, std::size_t j) const;
    std::size_t size() const { return m_names.size(); }

private:
    struct Keys;
    std::vector<std::string_view> m_names;
    std::unique_ptr<Keys> m_keys;
};

}  // namespace corvane
