#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace corvane {

class FuzzyText;

namespace FuzzyMatcher {
std::optional<std::int64_t> score(const FuzzyText& query, const FuzzyText& candidate);
}

// A text prepared once for fuzzy matching: its characters (user-perceived
// characters, compared under canonical equivalence) lowercased with the full
// Unicode mapping, and for each position whether a hit there earns the
// boundary bonus. Texts whose lowercased characters are all ASCII take a byte
// fast path. Immutable; may be shared between threads.
class FuzzyText {
public:
    FuzzyText() = default;
    explicit FuzzyText(const QString& text);
    // Raw name or path bytes; bytes that are not valid UTF-8 read as U+FFFD.
    explicit FuzzyText(std::string_view bytes);

    bool isEmpty() const { return lowerLength() == 0; }
    // Characters of the text as given (not lowercased).
    std::uint32_t length() const { return m_length; }

private:
    friend std::optional<std::int64_t> FuzzyMatcher::score(const FuzzyText&, const FuzzyText&);

    void buildAscii(const char* text, std::size_t size);
    void buildGeneral(const QString& text);
    std::size_t lowerLength() const { return m_ascii ? m_lower.size() : m_keys.size(); }

    bool m_ascii = true;
    std::string m_lower;            // ASCII form: the lowercased characters, one byte each
    std::vector<char32_t> m_keys;   // otherwise: one key per lowercased character (see .cpp)
    std::vector<std::u32string> m_clusters;  // characters of several code points, by key
    std::string m_bonus;            // per lowercased position: 1 when a hit there earns +8
    std::uint64_t m_mask = 0;       // a bit per character class present, to reject early
    std::uint32_t m_length = 0;
};

// Scores a query as an in-order, case-insensitive subsequence of a candidate.
// Each hit scores 1, +5 when it directly follows the previous hit, and +8 at
// the candidate's start, after one of "/_- ." or at a lower-to-upper case
// change. The leftmost occurrence is always taken. No gap or length penalty.
namespace FuzzyMatcher {

// 0 for an empty query; no value when the query is not a subsequence.
std::optional<std::int64_t> score(const QString& query, const QString& candidate);
// The same on prepared texts: equal to score() of the original texts.
std::optional<std::int64_t> score(const FuzzyText& query, const FuzzyText& candidate);

}  // namespace FuzzyMatcher

// Number of user-perceived characters in raw name or path bytes.
std::uint32_t characterCount(std::string_view bytes);

}  // namespace corvane
