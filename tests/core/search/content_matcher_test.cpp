#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <future>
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
        ASSERT_EQ(matcher.find(c.text, line, *scratch) == ContentMatcher::Outcome::matched, c.found);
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
    ASSERT_EQ(matcher.find(text, line, *scratch), ContentMatcher::Outcome::matched);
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

// "(a+)+$" backtracks exponentially on a run of "a" that a "b" ends: where
// the bound on backtracking is reached the text is reported as too complex
// rather than as a miss; below it, the text is searched.
TEST(ContentMatcher, BacktrackingIsBoundedAndReported)
{
    using Outcome = ContentMatcher::Outcome;
    std::string costly;
    for (int i = 0; i < 100; ++i)
        costly += std::string(16, 'a') + "b\n";
    const struct {
        const char* name;
        std::string text;
        Outcome outcome;
        std::string line;
    } cases[] = {
        {"runaway line", "x\n" + std::string(40, 'a') + "b\ny\n", Outcome::tooComplex, ""},
        {"costly lines, then a match", costly + "aaa\n", Outcome::matched, "aaa"},
        {"costly lines", costly, Outcome::noMatch, ""},
    };
    ContentMatcher matcher("(a+)+$", Syntax::regex, exact);
    auto scratch = matcher.makeScratch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineMatch line;
        ASSERT_EQ(matcher.find(c.text, line, *scratch), c.outcome);
        if (c.outcome == Outcome::matched) {
            EXPECT_EQ(line.line, c.line);
        }
    }
}

// The cancel point the matcher adds must leave what a pattern means alone,
// and a pattern that cannot take it still works. The cancel point is used
// where a line costs much backtracking, as a run of 22 "a" and a "b" does
// with "(a+)+$".
TEST(ContentMatcher, RegexesKeepTheirMeaning)
{
    const std::string costly = std::string(22, 'a') + "b\n";
    const struct {
        const char* pattern;
        std::string text;
        LineMatch line;
    } cases[] = {
        {"cat|dog", "a dog\n", {"a dog", 2, 3}},
        {"(\\w)\\1", "abba\n", {"abba", 1, 2}},
        {"(?i)DOG|cat", "Dog\n", {"Dog", 0, 3}},
        {"(*UTF)é", "café\n", {"café", 3, 2}},
        {"(?x) d o g  # spaced out", "dog\n", {"dog", 0, 3}},
        {"\\Qa|b", "xa|b\n", {"xa|b", 1, 3}},
        {"(a+)+$|dog", costly + "a dog\n", {"a dog", 2, 3}},
        {"(?i)(a+)+$|DOG", costly + "Dog\n", {"Dog", 0, 3}},
        {"(a+)+$|(b)\\2", costly + "abba\n", {"abba", 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        ContentMatcher matcher(c.pattern, Syntax::regex, exact);
        auto scratch = matcher.makeScratch();
        LineMatch line;
        ASSERT_EQ(matcher.find(c.text, line, *scratch), ContentMatcher::Outcome::matched);
        EXPECT_EQ(line, c.line);
    }
}

class ScanTest : public ::testing::Test {
protected:
    ContentMatcher::Scan scan(const std::string& contents, const std::string& needle, bool cancelled = false,
                              Syntax syntax = Syntax::literal)
    {
        const Path file = m_tree.file("f", contents);
        ContentMatcher matcher(needle, syntax, exact);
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
    struct Case {
        std::string name;
        std::string contents;
        Outcome outcome;
        std::string line;
    };
    std::vector<Case> cases = {
        {"near the end", lines + "the needle\n", Outcome::matched, "the needle"},
        // The block seam falls inside the needle, in one long line.
        {"across a seam", std::string(256 * 1024 - 3, 'y') + "needle" + endless, Outcome::matched, ""},
        {"nowhere", lines, Outcome::noMatch, ""},
        {"binary", std::string("\0needle", 7), Outcome::binary, ""},
        {"nul later on", lines + std::string("\0needle\n", 8), Outcome::matched, ""},
    };
    // The seam at each byte of the needle, and just before and after it: the
    // part left in the first block must all be carried into the next.
    const std::size_t seam = 256 * 1024;
    for (std::size_t before = 0; before <= 6; ++before) {
        const std::string contents = std::string(seam - before, 'y') + "needle" + endless;
        cases.push_back({std::to_string(before) + " bytes before the seam", contents, Outcome::matched, ""});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ContentMatcher::Scan result = scan(c.contents, "needle");
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == Outcome::matched) {
            EXPECT_EQ(result.match.line.substr(result.match.matchStart, result.match.matchLength), "needle");
        }
        if (!c.line.empty()) {
            EXPECT_EQ(result.match.line, c.line);
        }
    }
}

// A block with a line too complex to search fails the file only when no
// later block matches.
TEST_F(ScanTest, ALineTooComplexDoesNotHideALaterMatch)
{
    using Outcome = ContentMatcher::Scan::Outcome;
    const std::string runaway = "x\n" + std::string(40, 'a') + "b\n";
    std::string filler;
    while (filler.size() < 300 * 1024)
        filler += std::string(63, 'y') + "\n";
    const struct {
        const char* name;
        std::string contents;
        Outcome outcome;
    } cases[] = {
        {"match in a later block", runaway + filler + "aaa\n", Outcome::matched},
        {"no match anywhere", runaway + filler, Outcome::tooComplex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ContentMatcher::Scan result = scan(c.contents, "(a+)+$", false, Syntax::regex);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == Outcome::matched) {
            EXPECT_EQ(result.match.line, "aaa");
        }
    }
}

// Lines of 22 "a" and a "b" keep "(a+)+$" just below its bound: matching a
// block of them takes about a minute. A cancel must end it meanwhile.
TEST_F(ScanTest, CancelStopsARegexInTheMiddleOfAMatch)
{
    std::string slow;
    while (slow.size() < 40 * 1024)
        slow += std::string(22, 'a') + "b\n";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], slow.data(), slow.size()), static_cast<ssize_t>(slow.size()));
    ContentMatcher matcher("(a+)+$", Syntax::regex, exact);
    auto scratch = matcher.makeScratch();
    std::atomic<bool> cancel{false};
    auto scanning
        = std::async(std::launch::async, [&] { return matcher.scan(ends[0], slow.size(), cancel, *scratch); });
    // Once the pipe is drained the whole block is being matched.
    ASSERT_TRUE(test::waitUntil([&] {
        int unread = 0;
        return ::ioctl(ends[0], FIONREAD, &unread) == 0 && unread == 0;
    }));
    cancel = true;
    const bool ended = test::waitUntil(
        [&] { return scanning.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_TRUE(ended) << "the match went on after the cancel";
    const ContentMatcher::Scan result = scanning.get();
    EXPECT_EQ(result.outcome, ContentMatcher::Outcome::cancelled);
    EXPECT_EQ(result.bytesRead, slow.size());
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(ScanTest, CancelStopsBeforeTheNextBlock)
{
    const ContentMatcher::Scan result = scan(std::string(4 << 20, 'x'), "needle", true);
    EXPECT_EQ(result.outcome, ContentMatcher::Scan::Outcome::cancelled);
    EXPECT_EQ(result.bytesRead, 0u);
}

}  // namespace

}  // namespace corvane
