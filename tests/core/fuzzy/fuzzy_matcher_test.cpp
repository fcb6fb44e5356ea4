#include <gtest/gtest.h>

#include "core/fuzzy/fuzzy_matcher.h"
#include "support/temp_tree.h"

namespace corvane {

namespace {

struct ScoreCase {
    const char* query;
    const char* candidate;
    std::optional<std::int64_t> expected;
};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

}  // namespace

TEST(FuzzyMatcherTest, ScoresHitsRunsAndBoundaries)
{
    const ScoreCase cases[] = {
        {"", "", 0},
        {"", "anything", 0},
        {"a", "", std::nullopt},
        {"abcd", "abc", std::nullopt},
        {"ba", "ab", std::nullopt},
        {"fb", "FooBar", 18},      // start, then the case change o→B
        {"oo", "foo", 7},          // 1, then 1 + 5 for the run
        {"AB", "a_b", 18},         // query case is ignored; b follows "_"
        {"ab", "aXab", 10},        // leftmost 'a' taken, never the later run
        {"b", "fooBar", 9},
        {"b", "foobar", 1},
        {"re", "readme", 15},
        {"re", "core", 7},
        {"sma", "src/main/app", 24},
        {"abcde", "x/a.b-c d_e", 45},  // each after one of the separators
        {"b", "AB", 1},                // upper after upper is no case change
        {"x", "a\r\nx", 1},            // CR LF is one character, and no separator
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " in " + c.candidate);
        EXPECT_EQ(FuzzyMatcher::score(text(c.query), text(c.candidate)), c.expected);
    }
}

TEST(FuzzyMatcherTest, CountsUserPerceivedCharactersWithFullLowercasing)
{
    const ScoreCase cases[] = {
        {"é", "Cafe\u0301", 1},           // composed query, decomposed candidate: one character
        {"e", "Cafe\u0301", std::nullopt}, // e is not é
        {"éa", "Éa", 15},                 // lowercased on both sides
        {"b", "éB", 9},                    // case change after a non-ASCII lowercase
        {"k", "\u212A", 9},                // KELVIN SIGN lowercases to k
        {";", "a\u037E", 1},               // GREEK QUESTION MARK is canonically ';'
        {"i\u0307", "\u0130", 9},          // İ lowercases to i + combining dot, one character
        {"i", "\u0130", std::nullopt},
        {"fb", "FooBar é", 18},            // the general path scores as the ASCII one
        {"日本", "にっぽん/日本語", 9 + 6},  // after "/", then a run
        {"b", "\u2170B", 9},               // small roman numeral counts as lowercase
        {"👍b", "x👍🏽b", std::nullopt},     // the emoji with its modifier is one other character
        {"👍🏽b", "x👍🏽b", 7},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " in " + c.candidate);
        EXPECT_EQ(FuzzyMatcher::score(text(c.query), text(c.candidate)), c.expected);
        EXPECT_EQ(FuzzyMatcher::score(FuzzyText(text(c.query)), FuzzyText(std::string_view(c.candidate))),
                  c.expected);
    }
}

TEST(FuzzyMatcherTest, InvalidUtf8MatchesByItsDisplayableCharacters)
{
    const std::string name = test::invalidUtf8Name(".txt");  // "caf", an invalid byte, ".txt"
    const FuzzyText prepared{std::string_view(name)};
    EXPECT_EQ(prepared.length(), 8u);
    EXPECT_EQ(FuzzyMatcher::score(FuzzyText(text("caf")), prepared), 9 + 6 + 6);
    EXPECT_EQ(FuzzyMatcher::score(FuzzyText(text("t")), prepared), 9);  // after "."
    EXPECT_EQ(FuzzyMatcher::score(FuzzyText(QString(QChar(0xFFFD))), prepared), 1);
    EXPECT_EQ(characterCount(name), 8u);
    EXPECT_EQ(characterCount("e\xcc\x81\r\n"), 2u);
}

}  // namespace corvane
