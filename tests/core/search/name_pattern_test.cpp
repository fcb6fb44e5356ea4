/*
 * Table-driven tests of NamePattern::matches for its three kinds. A pattern splits on ';' with
 * spaces trimmed, and any one part that matches is enough. Empty parts are dropped, and a pattern
 * with no parts left matches everything. glob must cover the whole name, contains looks for its
 * text anywhere and treats '*' literally, and textOrGlob chooses per part. Case folding works
 * beyond ASCII, composed and decomposed forms compare equal, and names that are not UTF-8 are
 * compared as bytes.
 */
#include <gtest/gtest.h>

#include "core/search/name_pattern.h"

namespace corvane {

namespace {

// One row of the table: pattern, kind and case mode, then a name and whether it should match.
struct NameCase {
    const char* pattern;
    NamePattern::Kind kind;
    CaseSensitivity sensitivity;
    std::string name;
    bool matches;
};

constexpr auto glob = NamePattern::Kind::glob;
constexpr auto contains = NamePattern::Kind::contains;
constexpr auto textOrGlob = NamePattern::Kind::textOrGlob;
constexpr auto any = CaseSensitivity::insensitive;
constexpr auto exact = CaseSensitivity::sensitive;

TEST(NamePattern, MatchesNamesAsTyped)
{
    // The cases also show that glob gives a leading dot no special meaning, as "*" matches
    // ".hidden". Accents are not stripped, since "é" misses cafe.txt. Every character of the text
    // must appear, so 写真 misses 写.jpg. Composed and decomposed forms are equal even under exact
    // case.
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
        // Text without wildcards is looked for inside names; with them, a glob.
        {"notes", textOrGlob, any, "Meeting Notes.txt", true},
        {"notes", textOrGlob, exact, "Meeting Notes.txt", false},
        {"caf", textOrGlob, any, "café.txt", true},
        {"写真", textOrGlob, any, "2024 写真 旅行.jpg", true},
        {"写真", textOrGlob, any, "写.jpg", false},
        {"xyz;notes", textOrGlob, any, "notes", true},
        {"*.jpg", textOrGlob, any, "photo.JPG", true},
        {"*.jpg", textOrGlob, any, "photo.jpg.txt", false},
        {"report-?", textOrGlob, any, "report-7", true},
        {"report-?", textOrGlob, any, "my report-7.txt", false},
        {"[ab]*", textOrGlob, any, "beta", true},
        {"*.txt;notes", textOrGlob, any, "notes.md", true},
        {"\xe9", textOrGlob, any, "caf\xe9.txt", true},  // not UTF-8: as bytes
        // Letters beyond ASCII fold, and composed and decomposed forms are
        // one name ("café" typed, "cafe" + U+0301 stored).
        {"CAFÉ", textOrGlob, any, "café.txt", true},
        {"CAFÉ", textOrGlob, exact, "café.txt", false},
        {"café", textOrGlob, any, "cafe\xcc\x81.txt", true},
        {"café", textOrGlob, exact, "cafe\xcc\x81.txt", true},
        {"cafe\xcc\x81", contains, any, "Café.txt", true},
        {"Ä*", glob, any, "äpfel.txt", true},
        {"Ä*", glob, exact, "äpfel.txt", false},
        {"ΣΟΦΙΑ", textOrGlob, any, "σοφια.txt", true},
        {"é", textOrGlob, any, "cafe.txt", false},
    };
    // Each row builds a fresh NamePattern. The trace names both the pattern and the name when a
    // row fails.
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(NamePattern(c.pattern, c.kind, c.sensitivity).matches(c.name), c.matches);
    }
}

}  // namespace

}  // namespace corvane
