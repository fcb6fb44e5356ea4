#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "core/search/content_matcher.h"
#include "support/temp_tree.h"

namespace corvane {

namespace {

using Syntax = ContentMatcher::Syntax;
constexpr auto any = CaseSensitivity::insensitive;
constexpr auto exact = CaseSensitivity::sensitive;

struct FindCase {
    const char* name;
    const char* needle;
    Syntax syntax;
    CaseSensitivity sensitivity;
    std::string text;
    bool found;
    LineMatch line;  // when found
};

TEST(ContentMatcher, FindsTheFirstMatchingLine)
{
    const FindCase cases[] = {
        {"literal", "needle", Syntax::literal, exact, "hay\nsome needle here\nneedle", true, {"some needle here", 5, 6}},
        {"literal case", "Needle", Syntax::literal, exact, "needle", false, {}},
        {"literal any case", "Needle", Syntax::literal, any, "a NEEDLE b\n", true, {"a NEEDLE b", 2, 6}},
        {"literal dots", "a.b", Syntax::literal, any, "axb\na.b\n", true, {"a.b", 0, 3}},
        {"literal at start", "hay", Syntax::literal, exact, "hay", true, {"hay", 0, 3}},
        {"literal crlf", "two", Syntax::literal, exact, "one\r\ntwo\r\n", true, {"two", 0, 3}},
        {"regex", "n[e]+dle", Syntax::regex, exact, "x\nneeedle!\n", true, {"neeedle!", 0, 7}},
        {"regex lines", "^b", Syntax::regex, exact, "ab\nbc\n", true, {"bc", 0, 1}},
        {"regex any case", "^B", Syntax::regex, any, "ab\nbc\n", true, {"bc", 0, 1}},
        {"regex no match", "^c", Syntax::regex, exact, "ab\nbc\n", false, {}},
        {"utf-8", "東京", Syntax::literal, exact, "行き先: 東京駅\n", true, {"行き先: 東京駅", 11, 6}},
        // "東京駅" in Shift_JIS and in EUC-JP; the line comes back as UTF-8.
        {"shift_jis", "東京", Syntax::literal, exact, "to \x93\x8c\x8b\x9e\x89\x77\n", true, {"to 東京駅", 3, 6}},
        {"euc-jp", "東京", Syntax::literal, exact, "\xc5\xec\xb5\xfe\xb1\xd8", true, {"東京駅", 0, 6}},
        {"shift_jis regex", "^東京", Syntax::regex, any, "x\n\x93\x8c\x8b\x9e", true, {"東京", 0, 6}},
        {"ascii in shift_jis", "ab", Syntax::literal, exact, "\x93\x8c ab", true, {"東 ab", 4, 2}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        ContentMatcher matcher(c.needle, c.syntax, c.sensitivity);
        auto scratch = matcher.makeScratch();
        LineMatch line;
        ASSERT_EQ(matcher.find(c.text, line, *scratch), c.found);
        if (c.found) {
            EXPECT_EQ(line, c.line);
        }
    }
}

TEST(ContentMatcher, LongLinesAreCutAroundTheMatch)
{
    const std::string text = std::string(1000, 'a') + "needle" + std::string(1000, 'b');
    ContentMatcher matcher("needle", Syntax::literal, exact);
    auto scratch = matcher.makeScratch();
    LineMatch line;
    ASSERT_TRUE(matcher.find(text, line, *scratch));
    EXPECT_EQ(line.line, std::string(120, 'a') + "needle" + std::string(120, 'b'));
    EXPECT_EQ(line.matchStart, 120u);
}

TEST(ContentMatcher, ABadRegexSaysWhy)
{
    try {
        ContentMatcher("(unclosed", Syntax::regex, exact);
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("missing closing parenthesis"), std::string::npos) << error.what();
    }
}

class ScanTest : public ::testing::Test {
protected:
    ContentMatcher::Scan scan(const std::string& contents, const std::string& needle, bool cancelled = false)
    {
        const Path file = m_tree.file("f", contents);
        ContentMatcher matcher(needle, Syntax::literal, exact);
        auto scratch = matcher.makeScratch();
        const int fd = ::open(file.c_str(), O_RDONLY);
        const std::atomic<bool> cancel{cancelled};
        ContentMatcher::Scan result = matcher.scan(fd, contents.size(), cancel, *scratch);
        ::close(fd);
        return result;
    }
    test::TempTree m_tree;
};

TEST_F(ScanTest, ReadsBlocksAndTheirSeams)
{
    using Outcome = ContentMatcher::Scan::Outcome;
    const std::string line(1023, 'x');
    std::string lines;
    while (lines.size() < 600 * 1024)
        lines += line + "\n";
    const std::string endless(700 * 1024, 'y');
    const struct {
        const char* name;
        std::string contents;
        Outcome outcome;
        std::string line;
    } cases[] = {
        {"near the end", lines + "the needle\n", Outcome::matched, "the needle"},
        // The block seam falls inside the needle, in one long line.
        {"across a seam", std::string(256 * 1024 - 3, 'y') + "needle" + endless, Outcome::matched, ""},
        {"nowhere", lines, Outcome::noMatch, ""},
        {"binary", std::string("\0needle", 7), Outcome::binary, ""},
        {"nul later on", lines + std::string("\0needle\n", 8), Outcome::matched, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ContentMatcher::Scan result = scan(c.contents, "needle");
        EXPECT_EQ(result.outcome, c.outcome);
        if (!c.line.empty()) {
            EXPECT_EQ(result.match.line, c.line);
        }
    }
}

TEST_F(ScanTest, CancelStopsBeforeTheNextBlock)
{
    const ContentMatcher::Scan result = scan(std::string(4 << 20, 'x'), "needle", true);
    EXPECT_EQ(result.outcome, ContentMatcher::Scan::Outcome::cancelled);
    EXPECT_EQ(result.bytesRead, 0u);
}

}  // namespace

}  // namespace corvane
