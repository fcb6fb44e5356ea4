#include <gtest/gtest.h>

#include "core/search/name_pattern.h"

namespace corvane {

namespace {

struct NameCase {
    const char* pattern;
    NamePattern::Kind kind;
    CaseSensitivity sensitivity;
    std::string name;
    bool matches;
};

constexpr auto glob = NamePattern::Kind::glob;
constexpr auto contains = NamePattern::Kind::contains;
constexpr auto any = CaseSensitivity::insensitive;
constexpr auto exact = CaseSensitivity::sensitive;

TEST(NamePattern, MatchesNamesAsTyped)
{
    const NameCase cases[] = {
        {"*.jpg", glob, any, "photo.jpg", true},
        {"*.jpg", glob, any, "PHOTO.JPG", true},
        {"*.jpg", glob, exact, "PHOTO.JPG", false},
        {"*.jpg", glob, any, "photo.jpg.txt", false},
        {"*.jpg;*.png", glob, any, "icon.png", true},
        {" *.jpg ; *.png ", glob, any, "icon.png", true},
        {"*.jpg;;", glob, any, "notes.txt", false},
        {"report-??.txt", glob, any, "report-07.txt", true},
        {"report-??.txt", glob, any, "report-7.txt", false},
        {"[ab]*", glob, any, "beta", true},
        {"[ab]*", glob, any, "gamma", false},
        {"*", glob, any, ".hidden", true},
        {"caf*", glob, any, "caf\xe9.txt", true},  // not UTF-8
        {"", glob, any, "anything", true},
        {" ; ", glob, any, "anything", true},
        {"port", contains, any, "Report.txt", true},
        {"PORT", contains, any, "report.txt", true},
        {"PORT", contains, exact, "report.txt", false},
        {"*", contains, any, "report.txt", false},  // no wildcards in "contains"
        {"xyz;port", contains, any, "report.txt", true},
        {"\xe9", contains, any, "caf\xe9.txt", true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(NamePattern(c.pattern, c.kind, c.sensitivity).matches(c.name), c.matches);
    }
}

}  // namespace

}  // namespace corvane
