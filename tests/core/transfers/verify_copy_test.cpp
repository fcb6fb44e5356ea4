#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <set>
#include <variant>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/jobs/job_test_support.h"
#include "core/jobs/transfer_work.h"
#include "core/support/work_pool.h"
#include "core/transfers/item_transfer.h"
#include "core/transfers/verify_copy.h"
#include "core/jobs/file_transfers.h"
#include "support/temp_tree.h"

namespace corvane {

using test::readFile;
using test::treeOf;
using test::TempTree;
namespace fs = std::filesystem;

namespace {

// A file with data at both ends and a hole of 20 MiB between them.
void writeSparseFile(const Path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(::pwrite(fd, "tail", 4, off_t(20) << 20), 4);
    ::close(fd);
}

void flipFirstByte(const Path& file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << file;
    char byte = 0;
    ASSERT_EQ(::pread(fd, &byte, 1, 0), 1);
    byte = char(~byte);
    ASSERT_EQ(::pwrite(fd, &byte, 1, 0), 1);
    ::close(fd);
}

// The temporary copy being made in `folder`, empty when there is none.
Path temporaryIn(const Path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (ItemTransfer::isTemporaryName(entry.path().filename().native()))
            return entry.path();
    return {};
}

// A real copy in which the file at `within` (its path inside the item's
// copy; empty for an item that is itself a file) loses a byte after it is
// written and before anything reads it back, once per entry in `flips`
// (shared so the test can count them down).
TransferStep copyFlipping(std::string within, std::shared_ptr<std::atomic<int>> flips, Path folder)
{
    return test::copyWatchingChunks([within, flips, folder](std::int64_t) {
        const Path temporary = temporaryIn(folder);
        const Path file = within.empty() ? temporary : temporary / within;
        struct stat st;
        if (temporary.empty() || ::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
            return;
        if (flips->fetch_sub(1) > 0)
            flipFirstByte(file);
    });
}

}  // namespace

// A verified copy of what a copy keeps as it is (holes, empty files, links,
// several names of one file, a file larger than one read) arrives whole.
TEST(VerifyCopyTest, AVerifiedCopyOfEveryKindOfEntryPasses)
{
    TempTree tree({"dst/", "src/item/empty", "src/item/deep/"});
    test::writeVariedFile(tree / "src/item/deep/large", (std::int64_t(9) << 20) + 123);
    writeSparseFile(tree / "src/item/sparse");
    tree.file("src/item/deep/small", "small");
    tree.symlink("src/item/link", "deep/small");
    tree.symlink("src/item/dangling", "nowhere");
    ASSERT_EQ(::link((tree / "src/item/deep/small").c_str(), (tree / "src/item/second name").c_str()), 0);
    writeSparseFile(tree / "src/sparse alone");
    tree.file("src/empty alone");
    tree.symlink("src/link alone", "item");

    JobControl control;
    control.verifyCopies = true;
    for (const char* name : {"item", "sparse alone", "empty alone", "link alone"}) {
        SCOPED_TRACE(name);
        const TransferOutcome outcome =
            FileTransfers::copy(tree / "src" / name, tree / "dst", ConflictResolution::skip, &control);
        EXPECT_EQ(outcome.url(), tree / "dst" / name);
    }
    EXPECT_EQ(treeOf(tree / "dst"),
              (std::vector<std::string>{"empty alone", "item/", "item/dangling", "item/deep/", "item/deep/large",
                                        "item/deep/small", "item/empty", "item/link", "item/second name",
                                        "item/sparse", "link alone", "sparse alone"}));
    for (const char* file : {"item/deep/large", "item/sparse", "item/second name", "sparse alone"})
        EXPECT_EQ(readFile(tree / "dst" / file), readFile(tree / "src" / file)) << file;
    struct stat st;
    ASSERT_EQ(::stat((tree / "dst/sparse alone").c_str(), &st), 0);
    EXPECT_LT(std::int64_t(st.st_blocks) * 512, std::int64_t(1) << 20) << "the hole was filled";
}

struct FlipCase {
    const char* name;
    const char* item;    // under src/
    const char* within;  // the damaged file inside the item's copy
    const char* file;    // that file's path from src/ and dst/
    ErrorAnswer answer;
    std::vector<std::string> arrived;
};

void PrintTo(const FlipCase& c, std::ostream* os)
{
    *os << c.name;
}

class VerifyCopyFlipTest : public ::testing::TestWithParam<FlipCase> {};

// A byte changed between writing the copy and reading it back fails the
// item before it takes its name: the error names the original and the copy,
// and nothing stays under the name (or under a temporary one) unless a retry
// brings a good copy.
TEST_P(VerifyCopyFlipTest, ACopyThatReadsBackDifferentlyIsAskedAboutAndNeverPlaced)
{
    const FlipCase& c = GetParam();
    TempTree tree({"dst/", "src/proj/docs/"});
    tree.file("src/a.txt", "alpha");
    tree.file("src/proj/docs/f.txt", "inner file");
    // Files of one folder are compared several at once.
    for (const char* name : {"g.txt", "h.txt", "i.txt"})
        tree.file(std::string("src/proj/docs/") + name, name);
    tree.file("src/proj/top.txt", "top");
    test::writeVariedFile(tree / "src/large", (std::int64_t(9) << 20) + 5);
    const std::vector<Path> sources{tree / "src" / c.item};
    auto flips = std::make_shared<std::atomic<int>>(1);

    std::vector<std::pair<Path, Path>> named;
    std::vector<std::error_code> codes;
    auto job = std::make_shared<Job>(JobKind::copy, [&](Job& j) {
        runTransfer(j, sources, tree / "dst", copyFlipping(c.within, flips, tree / "dst"), nullptr,
                    TransferOptions{.verify = true});
    });
    const Job::Snapshot end = test::runToEnd(job, [&](Job& j) {
        const Job::Snapshot s = j.snapshot();
        const auto* question = std::get_if<ErrorQuestion>(&s.question);
        if (question == nullptr || !codes.empty())
            return;
        try {
            std::rethrow_exception(question->error);
        } catch (const fs::filesystem_error& e) {
            codes.push_back(e.code());
            named.emplace_back(e.path1(), e.path2());
        }
        j.answer(c.answer);
    });

    EXPECT_EQ(end.state, JobState::finished);
    EXPECT_EQ(codes, std::vector<std::error_code>{make_error_code(Error::copyDiffers)});
    EXPECT_EQ(named, (std::vector<std::pair<Path, Path>>{{tree / "src" / c.file, tree / "dst" / c.file}}));
    EXPECT_EQ(treeOf(tree / "dst"), c.arrived);
    EXPECT_EQ(end.skipped.size(), c.answer == ErrorAnswer::skip ? 1u : 0u);
    if (c.answer == ErrorAnswer::retry) {
        EXPECT_EQ(readFile(tree / "dst" / c.file), readFile(tree / "src" / c.file));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyCopyFlipTest,
    ::testing::Values(FlipCase{"FileSkipped", "a.txt", "", "a.txt", ErrorAnswer::skip, {}},
                      FlipCase{"FileRetried", "a.txt", "", "a.txt", ErrorAnswer::retry, {"a.txt"}},
                      FlipCase{"FileOfSeveralReadsSkipped", "large", "", "large", ErrorAnswer::skip, {}},
                      FlipCase{"EntryInFolderSkipped", "proj", "docs/f.txt", "proj/docs/f.txt", ErrorAnswer::skip, {}},
                      FlipCase{"EntryInFolderRetried", "proj", "docs/f.txt", "proj/docs/f.txt", ErrorAnswer::retry,
                               {"proj/", "proj/docs/", "proj/docs/f.txt", "proj/docs/g.txt", "proj/docs/h.txt",
                                "proj/docs/i.txt", "proj/top.txt"}}),
    [](const ::testing::TestParamInfo<FlipCase>& info) { return std::string(info.param.name); });

struct LengthCase {
    const char* name;
    std::int64_t sourceSize;
    std::int64_t copySize;
    bool sourceWrittenSince;  // else the copy carries the source's time, as a copy does
    Error expected;
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name;
}

class VerifyCopyLengthTest : public ::testing::TestWithParam<LengthCase> {};

// A copy can end early without an error (its source shrank under it): one
// whose bytes all match but whose length is not its source's never passes,
// and it is blamed on the copy only while the source is as the copy found it.
TEST_P(VerifyCopyLengthTest, ACopyOfAnotherLengthThanItsSourceFails)
{
    const LengthCase& c = GetParam();
    TempTree tree;
    const Path source = tree.file("src/data", std::string(std::size_t(c.sourceSize), 'x'));
    const Path copy = tree.file("dst/.cvcopy-partial", std::string(std::size_t(c.copySize), 'x'));
    const auto then = std::chrono::system_clock::now() - std::chrono::hours(1);
    tree.setModified("dst/.cvcopy-partial", then);
    tree.setModified("src/data", c.sourceWrittenSince ? then + std::chrono::seconds(1) : then);

    try {
        ItemTransfer::verifyCopy(source, copy, tree / "dst/data", nullptr);
        ADD_FAILURE() << "the copy passed";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), make_error_code(c.expected));
        EXPECT_EQ(e.path1(), source);
        EXPECT_EQ(e.path2(), tree / "dst/data");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyCopyLengthTest,
    ::testing::Values(LengthCase{"ShortCopy", 100000, 50000, false, Error::copyDiffers},
                      LengthCase{"EmptyCopy", 100000, 0, false, Error::copyDiffers},
                      LengthCase{"ShortCopyOfSeveralReads", (std::int64_t(9) << 20) + 5, std::int64_t(8) << 20, false,
                                 Error::copyDiffers},
                      LengthCase{"LongCopy", 50000, 100000, false, Error::copyDiffers},
                      LengthCase{"ShortCopyOfASourceWrittenSince", 100000, 50000, true, Error::copySourceChanged},
                      LengthCase{"LongCopyOfASourceWrittenSince", 50000, 100000, true, Error::copySourceChanged}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

// Comparing a folder's files several at once must not bring the program
// down when the system refuses more threads part-way: run in a child whose
// address space leaves room for about one more thread stack.
TEST(VerifyCopyTest, AFolderIsComparedEvenWhenThreadsRunShort)
{
    TempTree tree;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "f" + std::to_string(i);
        tree.file("src/" + name, name);
        tree.file("dst/.cvcopy-folder/" + name, name);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::size_t pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%zu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(12) << 20);
        const rlimit limit{room, room};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(2);
        try {
            ItemTransfer::verifyCopy(tree / "src", tree / "dst/.cvcopy-folder", tree / "dst/src", nullptr);
            ::_exit(0);
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 2) << "the limit could not be set";
}

// With every thread the pool gives copies busy, the caller compares alone:
// a large file read back chunk by chunk and its source hashed after it,
// small files one after another. A good copy passes and a damaged one is
// still found.
TEST(VerifyCopyTest, ACopyIsComparedWhenThePoolHasNoThreadFree)
{
    TempTree tree;
    const std::int64_t large = (std::int64_t(17) << 20) + 7;
    for (const char* root : {"src", "dst/.cvcopy-folder"}) {
        test::writeVariedFile(tree / root / "large", large);
        for (int i = 0; i < 4; ++i)
            tree.file(std::string(root) + "/small" + std::to_string(i), "small " + std::to_string(i));
    }
    const int jobSlots = WorkPool::Limits{}.jobs;
    std::latch started(jobSlots);
    std::latch release(1);
    WorkGroup busy(WorkPool::shared());
    for (int i = 0; i < jobSlots; ++i)
        busy.submit([&] {
            started.count_down();
            release.wait();
        }, Priority::jobs);
    started.wait();

    const auto verify = [&] {
        ItemTransfer::verifyCopy(tree / "src", tree / "dst/.cvcopy-folder", tree / "dst/src", nullptr);
    };
    EXPECT_NO_THROW(verify());
    flipFirstByte(tree / "dst/.cvcopy-folder/large");
    try {
        verify();
        ADD_FAILURE() << "the damaged copy passed";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), make_error_code(Error::copyDiffers));
    }
    release.count_down();
}

// Turned on while the job runs (the transfers panel's choice), verifying
// applies from the next item on; the item already being copied goes on
// as it began.
TEST(VerifyCopyTest, TurnedOnMidJobItAppliesToTheItemsNotYetBegun)
{
    TempTree tree({"dst/"});
    const std::vector<Path> sources{tree.file("src/a.txt", "alpha"), tree.file("src/b.txt", "bravo")};
    auto flips = std::make_shared<std::atomic<int>>(2);
    Job* running = nullptr;
    const TransferStep flipping = copyFlipping("", flips, tree / "dst");
    auto job = std::make_shared<Job>(JobKind::copy, [&](Job& j) {
        running = &j;
        runTransfer(j, sources, tree / "dst",
                    [&](const Path& source, const Path& folder, ConflictResolution resolution, const JobControl& control) {
                        TransferOutcome outcome = flipping(source, folder, resolution, control);
                        running->setVerifyCopies(true);
                        return outcome;
                    });
    });
    std::vector<Path> asked;
    const Job::Snapshot end = test::runToEnd(job, [&](Job& j) {
        const Job::Snapshot s = j.snapshot();
        if (const auto* question = std::get_if<ErrorQuestion>(&s.question); question && asked.empty()) {
            asked.push_back(question->item);
            j.answer(ErrorAnswer::skip);
        }
    });
    EXPECT_EQ(end.state, JobState::finished);
    EXPECT_EQ(asked, std::vector<Path>{tree / "src/b.txt"});
    EXPECT_EQ(treeOf(tree / "dst"), std::vector<std::string>{"a.txt"});
    EXPECT_NE(readFile(tree / "dst/a.txt"), "alpha") << "the first item was not verified, as it began unverified";
}

}  // namespace corvane
