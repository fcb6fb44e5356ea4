/*
 * Tests FileSearch end to end on temporary trees. It covers name filters, content matches with
 * their line, unreadable entries, regexes that give up, safe opening of files, symlinks, file
 * system bounds, cancellation, and errors at the root or in the query. The search() helper runs a
 * search to completion and merges every batch passed to the callback into one Outcome. In that
 * Outcome, paths are made relative to the root and sorted, so comparisons do not depend on the
 * order of delivery. Tests that need the raw error codes or a Pacing call FileSearch::run
 * themselves.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <stdexcept>

#include "core/search/content_file.h"
#include "core/search/file_search.h"
#include "support/other_file_system.h"
#include "support/temp_tree.h"
#include "support/without_permission_override.h"

namespace corvane {

namespace {

using test::TempTree;
using Syntax = ContentMatcher::Syntax;

// What a whole search delivered, paths relative to the root and sorted.
struct Outcome {
    std::vector<std::string> hits;
    // Filled only for content queries and keyed by the same relative path as hits. A second hit
    // for the same path would overwrite the first.
    std::map<std::string, std::string> lines;  // content searches: path -> line
    std::vector<std::string> failures;
    // Counts batches flagged finished. Every test that checks it expects exactly one.
    int finishedCalls = 0;
    // This field and progress are overwritten by each batch, so they hold the values from the last
    // one delivered.
    bool cancelled = false;
    SearchProgress progress;
};

// Works on the path text alone, without touching the file system. The root itself maps to ".",
// which is how AMissingRootIsAFailure names its failure.
std::string relativeTo(const Path& root, const Path& path)
{
    return path.lexically_relative(root).native();
}

// The default cancel binds a value-initialised atomic, which is false, and it lives until the call
// returns. Both lists are sorted after run returns.
Outcome search(const Path& root, const SearchQuery& query, const std::atomic<bool>& cancel = {})
{
    Outcome outcome;
    FileSearch(query).run(root, cancel, [&](SearchBatch& batch) {
        for (const SearchHit& hit : batch.hits) {
            outcome.hits.push_back(relativeTo(root, hit.path));
            // Name-only hits carry no line to compare, so a line is recorded only when the query
            // has content.
            if (!query.content.empty())
                outcome.lines[outcome.hits.back()] = hit.line.line;
        }
        for (const SearchFailure& failure : batch.failures)
            outcome.failures.push_back(relativeTo(root, failure.path));
        outcome.finishedCalls += batch.finished ? 1 : 0;
        outcome.cancelled = batch.cancelled;
        outcome.progress = batch.progress;
    });
    std::sort(outcome.hits.begin(), outcome.hits.end());
    std::sort(outcome.failures.begin(), outcome.failures.end());
    return outcome;
}

SearchQuery byName(const std::string& name)
{
    SearchQuery query;
    query.name = name;
    return query;
}

// contentCase keeps its default. The "any case" case below shows that default to be insensitive,
// since "needle" finds "the Needle".
SearchQuery byContent(const std::string& text, Syntax syntax = Syntax::literal)
{
    SearchQuery query;
    query.content = text;
    query.contentSyntax = syntax;
    return query;
}

using Paths = std::vector<std::string>;

// Entries ending in "/" are folders. By default, names match regardless of case, so Notes.TXT fits
// *.txt. Hidden entries, including the whole .cache folder, are skipped unless includeHidden is
// set. Folders count as hits unless kinds says files, as src/txt shows in the contains case.
TEST(FileSearch, FindsByNameAndFilters)
{
    TempTree tree({"docs/", "docs/Notes.TXT", "docs/report.txt", "src/", "src/main.cpp", "src/txt/", ".cache/",
                   ".cache/old.txt", "docs/.draft.txt"});
    // At 5000 bytes it is the only file above the 1000-byte minSize case. The file named by
    // invalidUtf8Name holds 1 byte, and the two docs files are empty.
    tree.fileOfSize("big.txt", 5000);
    tree.file(test::invalidUtf8Name(".txt"), "x");
    // Forty days old, this file is the only one before the seven-day cutoff, which splits the two
    // modified cases.
    tree.setModified("docs/report.txt", Clock::now() - std::chrono::hours(24 * 40));
    // Copies the base query, applies the change and returns the copy, so no case alters another's
    // query.
    const auto withQuery = [](SearchQuery query, auto change) {
        change(query);
        return query;
    };
    const struct {
        const char* name;
        SearchQuery query;
        Paths hits;
    } cases[] = {
        {"glob", byName("*.txt"), {"big.txt", test::invalidUtf8Name(".txt"), "docs/Notes.TXT", "docs/report.txt"}},
        {"glob case", withQuery(byName("*.txt"), [](auto& q) { q.nameCase = CaseSensitivity::sensitive; }),
         {"big.txt", test::invalidUtf8Name(".txt"), "docs/report.txt"}},
        {"several", byName("*.cpp;notes*"), {"docs/Notes.TXT", "src/main.cpp"}},
        {"contains", withQuery(byName("TXT"), [](auto& q) { q.nameKind = NamePattern::Kind::contains; }),
         {"big.txt", test::invalidUtf8Name(".txt"), "docs/Notes.TXT", "docs/report.txt", "src/txt"}},
        {"folders", withQuery(byName("*"), [](auto& q) { q.kinds = SearchQuery::Kinds::folders; }),
         {"docs", "src", "src/txt"}},
        {"files", withQuery(byName("*t*"), [](auto& q) { q.kinds = SearchQuery::Kinds::files; }),
         {"big.txt", test::invalidUtf8Name(".txt"), "docs/Notes.TXT", "docs/report.txt"}},
        {"hidden", withQuery(byName("*.txt"), [](auto& q) { q.includeHidden = true; }),
         {".cache/old.txt", "big.txt", test::invalidUtf8Name(".txt"), "docs/.draft.txt", "docs/Notes.TXT",
          "docs/report.txt"}},
        {"at least", withQuery(byName("*.txt"), [](auto& q) { q.minSize = 1000; }), {"big.txt"}},
        {"at most", withQuery(byName("*.txt"), [](auto& q) { q.maxSize = 1; }),
         {test::invalidUtf8Name(".txt"), "docs/Notes.TXT", "docs/report.txt"}},
        {"modified since", withQuery(byName("*.txt"), [](auto& q) { q.modifiedFrom = Clock::now() - std::chrono::hours(24 * 7); }),
         {"big.txt", test::invalidUtf8Name(".txt"), "docs/Notes.TXT"}},
        {"modified before", withQuery(byName("*.txt"), [](auto& q) { q.modifiedTo = Clock::now() - std::chrono::hours(24 * 7); }),
         {"docs/report.txt"}},
    };
    // Each case searches the same tree afresh. maxSize = 1 keeping the 1-byte file shows that the
    // size bounds are inclusive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = search(tree.root(), c.query);
        EXPECT_EQ(outcome.hits, c.hits);
        EXPECT_EQ(outcome.finishedCalls, 1);
        EXPECT_TRUE(outcome.failures.empty());
    }
}

// In "match case", a.txt drops out because it only has "Needle". In "regex and name", the regex
// matches both a.txt and c.md, but the *.md name filter leaves only b/c.md.
TEST(FileSearch, FindsByContentWithTheLine)
{
    TempTree tree;
    tree.file("a.txt", "first\nthe Needle is here\n");
    tree.file("b/c.md", "needle on line one\n");
    tree.file("b/none.txt", "nothing\n");
    // The leading NUL bytes make this a binary file, so its "needle" is never reported in any
    // case.
    tree.file("bin.dat", std::string("\0\0needle\n", 9));
    tree.file("sjis.txt", "\x93\x8c\x8b\x9e\x89\x77 needle\n");  // "東京駅 needle"
    // Hidden, so it is skipped because includeHidden stays off.
    tree.file(".hidden.txt", "needle\n");
    tree.file(test::invalidUtf8Name(".txt"), "a needle\n");
    SearchQuery exact = byContent("needle");
    exact.contentCase = CaseSensitivity::sensitive;
    SearchQuery regex = byContent("^n\\w+e", Syntax::regex);
    regex.name = "*.md";
    const struct {
        const char* name;
        SearchQuery query;
        std::map<std::string, std::string> lines;
    } cases[] = {
        {"any case",
         byContent("needle"),
         {{"a.txt", "the Needle is here"},
          {"b/c.md", "needle on line one"},
          {"sjis.txt", "東京駅 needle"},
          {test::invalidUtf8Name(".txt"), "a needle"}}},
        {"match case",
         exact,
         {{"b/c.md", "needle on line one"}, {"sjis.txt", "東京駅 needle"}, {test::invalidUtf8Name(".txt"), "a needle"}}},
        {"regex and name", regex, {{"b/c.md", "needle on line one"}}},
        {"japanese", byContent("東京"), {{"sjis.txt", "東京駅 needle"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = search(tree.root(), c.query);
        EXPECT_EQ(outcome.lines, c.lines);
        EXPECT_TRUE(outcome.failures.empty());
    }
}

TEST(FileSearch, CountsWhatItCouldNotRead)
{
    // The test skips unless asUser is active, because the expectations rely on mode 0 actually
    // denying access.
    test::WithoutPermissionOverride asUser;
    if (!asUser.active())
        GTEST_SKIP() << "permissions cannot be met as a user here";
    TempTree tree;
    tree.file("open/readable.txt", "word\n");
    tree.file("locked/inside.txt", "word\n");
    tree.file("secret.txt", "word\n");
    ::chmod((tree / "locked").c_str(), 0);
    ::chmod((tree / "secret.txt").c_str(), 0);
    // The locked folder cannot be listed, so it counts as one failure and inside.txt is never
    // seen. secret.txt fails only when its contents must be read.
    const Outcome byWord = search(tree.root(), byContent("word"));
    const Outcome byNames = search(tree.root(), byName("*.txt"));
    ::chmod((tree / "locked").c_str(), 0755);
    EXPECT_EQ(byWord.hits, (Paths{"open/readable.txt"}));
    EXPECT_EQ(byWord.failures, (Paths{"locked", "secret.txt"}));
    // Without reading contents an unreadable file is still found by name.
    EXPECT_EQ(byNames.hits, (Paths{"open/readable.txt", "secret.txt"}));
    EXPECT_EQ(byNames.failures, (Paths{"locked"}));
}

// As grep -P does: a file on which the regular expression gives up is not
// searched, and says so, rather than passing for one without a match.
TEST(FileSearch, AFileTooComplexToSearchIsAFailure)
{
    // Every line of 40 "a" and a "b" reaches the backtracking bound of "(a+)+$", so runaway.txt is
    // reported as a failure, not as a miss. plain.txt matches, and other.txt simply has no match.
    TempTree tree;
    std::string runaway;
    for (int i = 0; i < 100; ++i)
        runaway += std::string(40, 'a') + "b\n";
    tree.file("runaway.txt", runaway);
    tree.file("plain.txt", "aaa\n");
    tree.file("other.txt", "bbb\n");
    std::vector<std::string> hits;
    std::vector<SearchFailure> failures;
    const std::atomic<bool> cancel{false};
    // Keeps the whole SearchFailure, not just the path, so that the error code can be compared
    // too.
    FileSearch(byContent("(a+)+$", Syntax::regex)).run(tree.root(), cancel, [&](SearchBatch& batch) {
        for (const SearchHit& hit : batch.hits)
            hits.push_back(relativeTo(tree.root(), hit.path));
        failures.insert(failures.end(), batch.failures.begin(), batch.failures.end());
    });
    EXPECT_EQ(hits, (Paths{"plain.txt"}));
    EXPECT_EQ(failures, (std::vector<SearchFailure>{{tree / "runaway.txt", SearchError::tooComplex}}));
    // SearchError converts to std::error_code, and its message is the text shown for such
    // failures.
    EXPECT_EQ(std::error_code(SearchError::tooComplex).message(), "too complex to search");
}

// A FIFO put where a file was after its folder was read would hold an open
// for reading until a writer came; the search must neither wait on it nor
// read a device: only regular files are opened, and without blocking.
TEST(FileSearch, OpensOnlyRegularFilesWithoutWaiting)
{
    // Three kinds of entry are checked. The FIFO is never opened, whether links are followed or
    // not. link.txt is opened only when followLinks is set. A missing file gives no descriptor and
    // error 0.
    TempTree tree;
    tree.file("plain.txt", "word\n");
    ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0600), 0);
    tree.symlink("link.txt", tree / "plain.txt");
    const struct {
        const char* name;
        bool followLinks;
        bool opened;
    } cases[] = {
        {"plain.txt", false, true}, {"fifo", false, false},     {"fifo", true, false},
        {"link.txt", false, false}, {"link.txt", true, true},   {"gone.txt", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.followLinks ? " followed" : ""));
        const Path path = tree / c.name;
        // The open runs on another thread so that a blocking open shows up as a waitUntil timeout,
        // not a hung test.
        auto opening = std::async(std::launch::async, [&] { return openContentFile(path.c_str(), c.followLinks); });
        if (!test::waitUntil([&] { return opening.wait_for(std::chrono::seconds(0)) == std::future_status::ready; })) {
            // Let the stuck open go by giving it a writer.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << "the open waited";
            opening.wait();
            ::close(writer);
        }
        const ContentFile file = opening.get();
        EXPECT_EQ(file.fd >= 0, c.opened);
        EXPECT_EQ(file.error, 0);
        if (file.fd >= 0) {
            EXPECT_TRUE(S_ISREG(file.st.st_mode));
            // Reads block again: FUSE and network file systems may answer a
            // non-blocking read with EAGAIN.
            EXPECT_EQ(::fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0);
            ::close(file.fd);
        }
    }
}

TEST(FileSearch, FollowsLinksOnlyWhenAsked)
{
    TempTree tree;
    tree.file("real/word.txt", "word\n");
    tree.symlink("linked", tree / "real");
    tree.symlink("loop/up", tree.root());
    tree.symlink("alias.txt", tree / "real/word.txt");
    SearchQuery names = byName("*word*;alias*");
    SearchQuery followed = names;
    followed.followLinks = true;
    SearchQuery content = byContent("word");
    SearchQuery contentFollowed = content;
    contentFollowed.followLinks = true;
    EXPECT_EQ(search(tree.root(), names).hits, (Paths{"alias.txt", "real/word.txt"}));
    // Through "linked" once; "loop/up" leads back to the root, already open.
    EXPECT_EQ(search(tree.root(), followed).hits, (Paths{"alias.txt", "linked/word.txt", "real/word.txt"}));
    EXPECT_EQ(search(tree.root(), content).hits, (Paths{"real/word.txt"}));
    EXPECT_EQ(search(tree.root(), contentFollowed).hits, (Paths{"alias.txt", "linked/word.txt", "real/word.txt"}));
}

// The test skips when no folder on a second file system is available. followLinks is needed to
// reach that folder through "mounted". The first search shows that oneFileSystem is on by default,
// and clearing it lets the search cross.
TEST(FileSearch, StaysOnOneFileSystemByDefault)
{
    TempTree tree;
    test::OtherFileSystemFolder other(tree.root());
    if (other.path().empty())
        GTEST_SKIP() << "no second file system";
    tree.file("here.txt", "word\n");
    std::filesystem::create_directory(other.path() / "inner");
    std::ofstream(other.path() / "inner/there.txt") << "word\n";
    tree.symlink("mounted", other.path());
    SearchQuery query = byContent("word");
    query.followLinks = true;
    EXPECT_EQ(search(tree.root(), query).hits, (Paths{"here.txt"}));
    query.oneFileSystem = false;
    EXPECT_EQ(search(tree.root(), query).hits, (Paths{"here.txt", "mounted/inner/there.txt"}));
}

// The data is fifty files of 1 MiB plus "word\n" each. The callback sets cancel at the first
// delivery. Progress must stay under 10 MiB, a fifth of the data, and a final batch flagged both
// cancelled and finished must still arrive exactly once.
TEST(FileSearch, StopsWhenCancelled)
{
    TempTree tree;
    for (int i = 0; i < 50; ++i)
        tree.file("f" + std::to_string(i) + ".txt", std::string(1 << 20, 'x') + "word\n");
    // In the background every thread is a helper and the caller only waits:
    // the end must come the same way.
    for (const auto priority : {FileSearch::Pacing::Priority::normal, FileSearch::Pacing::Priority::background}) {
        SCOPED_TRACE(static_cast<int>(priority));
        std::atomic<bool> cancel{false};
        Outcome outcome;
        FileSearch::Pacing pacing;
        pacing.priority = priority;
        FileSearch(byContent("word")).run(
            tree.root(), cancel,
            [&](SearchBatch& batch) {
                cancel = true;  // at the first delivery
                outcome.cancelled = batch.cancelled;
                outcome.progress = batch.progress;
                outcome.finishedCalls += batch.finished ? 1 : 0;
            },
            pacing);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_EQ(outcome.finishedCalls, 1);
        EXPECT_LT(outcome.progress.bytes, 10u << 20);
    }
}

// The failure is reported against the root itself, which relativeTo renders as ".". One finished
// batch still arrives.
TEST(FileSearch, AMissingRootIsAFailure)
{
    TempTree tree;
    const Outcome outcome = search(tree / "gone", byName("*"));
    EXPECT_TRUE(outcome.hits.empty());
    EXPECT_EQ(outcome.failures, (Paths{"."}));  // the root itself
    EXPECT_EQ(outcome.finishedCalls, 1);
}

// The regex is compiled in the constructor, so a bad pattern throws before run is ever called.
TEST(FileSearch, ABadRegexFailsBeforeSearching)
{
    EXPECT_THROW(FileSearch(byContent("[", Syntax::regex)), std::invalid_argument);
}

}  // namespace

}  // namespace corvane
