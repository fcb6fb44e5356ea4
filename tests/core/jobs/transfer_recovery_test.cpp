// A copy or move killed at each of its steps (a real process, killed by
// SIGKILL at its Nth call of a chosen function) is found at the next start,
// and each of Resume, Roll Back and Discard leaves the disk as promised.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "core/filesystem/durable.h"
#include "core/jobs/recovery.h"
#include "core/jobs/transfer_work.h"
#include "core/transfers/item_transfer.h"
#include "core/trash/trash.h"
#include "core/jobs/job_test_support.h"
#include "support/other_file_system.h"
#include "support/run_program.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;
using test::TempTree;

// Every entry below `folder` by its path from it: a folder as "name/", a
// file with its size and a hash of its contents. Hidden names are included,
// so leftover temporaries show.
using Manifest = std::map<std::string, std::string>;

std::string fingerprint(const std::string& contents)
{
    return std::to_string(contents.size()) + ":" + std::to_string(std::hash<std::string>()(contents));
}

Manifest manifestOf(const Path& folder)
{
    Manifest manifest;
    if (!fs::exists(folder))
        return manifest;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().lexically_relative(folder).native();
        if (entry.is_directory())
            manifest[path + "/"] = "";
        else
            manifest[path] = fingerprint(test::readFile(entry.path()));
    }
    return manifest;
}

bool holdsTemporary(const Manifest& manifest)
{
    for (const auto& [path, contents] : manifest) {
        if (ItemTransfer::isTemporaryName(Path(path).filename().native())
            || ItemTransfer::isTemporaryName(Path(path.substr(0, path.size() - 1)).filename().native()))
            return true;
    }
    return false;
}

// The part of `manifest` below its top-level item `name`.
Manifest itemOf(const Manifest& manifest, const std::string& name)
{
    Manifest item;
    for (const auto& [path, contents] : manifest) {
        if (path == name || path.starts_with(name + "/"))
            item.emplace(path, contents);
    }
    return item;
}

std::string bytesOf(std::size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + i / 4093);
    return bytes;
}

// Runs `corvane-bench copy ARGS` with the kill shim, its journals and trash
// in the test's own folders. Returns the wait status.
int runBench(const std::vector<std::string>& args, const std::string& killAt, const Path& home)
{
    std::vector<std::string> argv = {CORVANE_BENCH_PROGRAM, "copy"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::runProgram(std::move(argv), test::environmentWith({"LD_PRELOAD=" CORVANE_KILL_AT_LIBRARY,
                                                                    "CORVANE_KILL_AT=" + killAt,
                                                                    "XDG_STATE_HOME=" + (home / "state").native(),
                                                                    "XDG_DATA_HOME=" + (home / "data").native()}));
}

bool killed(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

const char* nameOf(RecoveryChoice choice)
{
    return choice == RecoveryChoice::resume ? "resume" : choice == RecoveryChoice::rollBack ? "roll back" : "discard";
}

// The one interrupted job in `home`, recovered with `choice` as a job of
// its own. The journal folder is read where the app reads it.
Job::Snapshot recoverOnlyJob(const Path& home, RecoveryChoice choice, JournalKind kind, bool refused = false)
{
    test::ScopedEnv state("XDG_STATE_HOME", (home / "state").native());
    test::ScopedEnv data("XDG_DATA_HOME", (home / "data").native());
    const Recovery found = findInterruptedJobs();
    EXPECT_TRUE(found.refused.empty());
    EXPECT_EQ(found.jobs.size(), 1u);
    if (found.jobs.size() != 1)
        return {};
    const JournalRecord record = found.jobs[0].record;
    EXPECT_EQ(record.kind, kind);
    auto job = std::make_shared<Job>(kind == JournalKind::move ? JobKind::move : JobKind::copy,
                                     [record, choice](Job& j) { recover(j, record, choice); });
    const Job::Snapshot end = test::runToEnd(job);
    // However it went, the job is no longer waiting for a choice, unless
    // the choice was refused.
    EXPECT_EQ(findInterruptedJobs().jobs.size(), refused ? 1u : 0u);
    return end;
}

std::vector<Path> trashedFiles(const Path& home)
{
    std::vector<Path> files;
    const Path folder = home / "data" / "Trash" / "files";
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path());
    }
    return files;
}

constexpr RecoveryChoice allChoices[] = {RecoveryChoice::resume, RecoveryChoice::rollBack, RecoveryChoice::discard};

// Three items: a file large enough to take several chunks, a folder and a
// small file.
struct CopyFixture {
    TempTree tree;
    Path home = tree.root() / "home";
    Path source = tree.root() / "src";
    Path destination = tree.root() / "dst";
    std::vector<std::string> items = {"big.bin", "folder", "small.txt"};

    CopyFixture()
    {
        tree.file("src/big.bin", bytesOf((std::size_t(20) << 20) + 123, 'b'));
        tree.file("src/folder/a.txt", "alpha");
        tree.file("src/folder/sub/b.txt", bytesOf(5000, 'x'));
        tree.file("src/small.txt", "small");
        tree.folder("dst");
        tree.folder("home");
    }
    std::vector<std::string> args(std::vector<std::string> options = {}) const
    {
        for (const std::string& item : items)
            options.push_back((source / item).native());
        options.push_back(destination.native());
        return options;
    }
};

// Kill points of a copy of the three items, in the order the job meets
// them (copy_file_range: big.bin takes two chunks, then a.txt, b.txt,
// small.txt; renameat2: the items taking their names).
const char* const copyKillPoints[] = {
    "copy_file_range:2",  // in the middle of the large file
    "renameat2:1",        // the large file complete under its temporary name
    "renameat2:2",        // the large file placed, the folder not yet
    "copy_file_range:4",  // the folder half copied
    "syncfs:1",           // everything placed, nothing flushed yet
};

class CopyKillTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CopyKillTest, EachChoiceLeavesTheDiskAsPromised)
{
    for (const RecoveryChoice choice : allChoices) {
        SCOPED_TRACE(nameOf(choice));
        CopyFixture f;
        const Manifest before = manifestOf(f.source);
        ASSERT_TRUE(killed(runBench(f.args(), GetParam(), f.home)));
        {
            // The question names how far it got: every kill point lies past
            // the large file's first chunk.
            test::ScopedEnv state("XDG_STATE_HOME", (f.home / "state").native());
            const Recovery found = findInterruptedJobs();
            ASSERT_EQ(found.jobs.size(), 1u);
            EXPECT_EQ(found.jobs[0].bytesTotal, std::int64_t(20 << 20) + 123 + 5 + 5000 + 5);
            EXPECT_GT(found.jobs[0].bytesDone, 0);
            EXPECT_LE(found.jobs[0].bytesDone, found.jobs[0].bytesTotal);
        }

        const Job::Snapshot end = recoverOnlyJob(f.home, choice, JournalKind::copy);
        EXPECT_EQ(end.state, JobState::finished);
        const Manifest after = manifestOf(f.destination);
        EXPECT_FALSE(holdsTemporary(after));
        EXPECT_EQ(manifestOf(f.source), before);
        if (choice == RecoveryChoice::resume) {
            EXPECT_EQ(after, before);
        } else if (choice == RecoveryChoice::rollBack) {
            EXPECT_EQ(after, Manifest());
        } else {
            // What arrived stays, whole; the rest is gone without a trace.
            for (const std::string& item : f.items) {
                const Manifest arrived = itemOf(after, item);
                if (!arrived.empty()) {
                    EXPECT_EQ(arrived, itemOf(before, item)) << item;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KillPoints, CopyKillTest, ::testing::ValuesIn(copyKillPoints));

struct MoveKillCase {
    const char* killAt;
    bool canRollBack;
};

// A move across file systems (from /dev/shm) of the large file and the
// folder: each is copied, flushed, then removed at its source.
const MoveKillCase moveKillPoints[] = {
    // renameat2 is tried first for each item (and fails across file
    // systems), then places the complete copy.
    {"copy_file_range:1", true},  // the large file's copy begun
    {"renameat2:2", true},        // the large file complete, not placed
    {"syncfs:1", true},           // placed, not yet on the disk
    {"unlinkat:1", false},        // its source being removed
    {"renameat2:4", false},       // the folder complete, the large file's source gone
};

class MoveKillTest : public ::testing::TestWithParam<MoveKillCase> {};

TEST_P(MoveKillTest, EachChoiceLeavesEveryItemWholeInExactlyOnePlace)
{
    for (const RecoveryChoice choice : allChoices) {
        SCOPED_TRACE(nameOf(choice));
        TempTree tree;
        test::OtherFileSystemFolder shm(tree.root());
        if (shm.path().empty())
            GTEST_SKIP() << "no second file system";
        const Path source = shm.path();
        const Path destination = tree.folder("dst");
        const Path home = tree.folder("home");
        { std::ofstream(source / "big.bin") << bytesOf((std::size_t(20) << 20) + 5, 'm'); }
        fs::create_directories(source / "folder/sub");
        { std::ofstream(source / "folder/a.txt") << "alpha"; }
        { std::ofstream(source / "folder/sub/b.txt") << bytesOf(3000, 'y'); }
        const Manifest before = manifestOf(source);
        ASSERT_TRUE(killed(runBench({"--move", (source / "big.bin").native(), (source / "folder").native(),
                                     destination.native()},
                                    GetParam().killAt, home)));

        {
            test::ScopedEnv state("XDG_STATE_HOME", (home / "state").native());
            const Recovery found = findInterruptedJobs();
            ASSERT_EQ(found.jobs.size(), 1u);
            EXPECT_EQ(found.jobs[0].canRollBack, GetParam().canRollBack);
        }
        const bool refused = choice == RecoveryChoice::rollBack && !GetParam().canRollBack;
        const Job::Snapshot end = recoverOnlyJob(home, choice, JournalKind::move, refused);
        EXPECT_EQ(end.state, refused ? JobState::failed : JobState::finished);
        const Manifest here = manifestOf(destination);
        const Manifest there = manifestOf(source);
        if (refused)
            continue;  // nothing changed; Resume is still offered
        EXPECT_FALSE(holdsTemporary(here));
        if (choice == RecoveryChoice::resume) {
            EXPECT_EQ(here, before);
            EXPECT_EQ(there, Manifest());
        } else if (choice == RecoveryChoice::rollBack) {
            EXPECT_EQ(here, Manifest());
            EXPECT_EQ(there, before);
        } else {
            for (const std::string item : {"big.bin", "folder"}) {
                const Manifest arrived = itemOf(here, item);
                const Manifest left = itemOf(there, item);
                // Whole at the destination, or whole at its source (a move
                // that began removing may leave part in each, nothing twice
                // and nothing lost).
                Manifest both = arrived;
                for (const auto& [path, contents] : left) {
                    if (!path.ends_with("/")) {
                        EXPECT_FALSE(arrived.contains(path)) << path;
                    }
                    both.insert({path, contents});
                }
                EXPECT_EQ(both, itemOf(before, item)) << item;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KillPoints, MoveKillTest, ::testing::ValuesIn(moveKillPoints),
                         [](const auto& info) { return "At" + std::to_string(info.index); });

// A move within one file system renames its items one by one; killed after
// the first, Roll Back renames it back.
TEST(SameDeviceMoveKillTest, EachChoiceLeavesEachItemInExactlyOnePlace)
{
    struct Expected {
        RecoveryChoice choice;
        Manifest destination;
        Manifest source;
    };
    const Manifest first = {{"a/", ""}, {"a/x.txt", fingerprint("x")}};
    const Manifest second = {{"b.txt", fingerprint("bee")}};
    Manifest both = first;
    both.insert(second.begin(), second.end());
    for (const Expected& e : {Expected{RecoveryChoice::resume, both, {}}, Expected{RecoveryChoice::rollBack, {}, both},
                              Expected{RecoveryChoice::discard, first, second}}) {
        SCOPED_TRACE(nameOf(e.choice));
        TempTree tree;
        tree.file("src/a/x.txt", "x");
        tree.file("src/b.txt", "bee");
        const Path destination = tree.folder("dst");
        ASSERT_TRUE(killed(runBench({"--move", (tree / "src/a").native(), (tree / "src/b.txt").native(),
                                     destination.native()},
                                    "renameat2:2", tree.folder("home"))));
        EXPECT_EQ(recoverOnlyJob(tree / "home", e.choice, JournalKind::move).state, JobState::finished);
        EXPECT_EQ(manifestOf(destination), e.destination);
        EXPECT_EQ(manifestOf(tree / "src"), e.source);
    }
}

// Copying "f.txt" over an older "f.txt" with Replace: the new one is copied
// under a temporary name, the old one goes to the trash, the new one takes
// the name.
const char* const replaceKillPoints[] = {
    "copy_file_range:1",  // the new one half made
    "fdatasync:2",        // the new one complete, the old one about to go
    "renameat2:1",        // the old one's trash entry written, the item not moved
    "syncfs:1",           // the old one in the trash, the new one being flushed before it takes the name
    "renameat2:2",        // the new one on the disk, not yet placed
    "syncfs:2",           // the new one placed
};

class ReplaceKillTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ReplaceKillTest, TheNameHoldsTheOldOrTheNewWithTheOldInTheTrash)
{
    for (const RecoveryChoice choice : allChoices) {
        SCOPED_TRACE(nameOf(choice));
        TempTree tree;
        const Path home = tree.folder("home");
        const Path source = tree.file("src/f.txt", "new contents");
        const Path destination = tree.folder("dst");
        tree.file("dst/f.txt", "old");
        ASSERT_TRUE(killed(runBench({"--replace", source.native(), destination.native()}, GetParam(), home)));

        const Job::Snapshot end = recoverOnlyJob(home, choice, JournalKind::copy);
        EXPECT_EQ(end.state, JobState::finished);
        const std::vector<Path> trashed = trashedFiles(home);
        EXPECT_EQ(manifestOf(destination).size(), 1u);
        const std::string now = test::readFile(destination / "f.txt");
        const bool keepsNew = choice == RecoveryChoice::resume
                              || (choice == RecoveryChoice::discard && now == "new contents");
        if (keepsNew) {
            EXPECT_EQ(now, "new contents");
            ASSERT_EQ(trashed.size(), 1u);
            EXPECT_EQ(test::readFile(trashed[0]), "old");
        } else {
            EXPECT_EQ(now, "old");
            // A placed new one that Roll Back took away lies in the trash;
            // the old one does not.
            for (const Path& file : trashed)
                EXPECT_EQ(test::readFile(file), "new contents");
            EXPECT_LE(trashed.size(), choice == RecoveryChoice::rollBack ? 1u : 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KillPoints, ReplaceKillTest, ::testing::ValuesIn(replaceKillPoints));

// A power cut after the items took their names but before they were
// flushed leaves them short or empty under those names: Resume copies them
// again, and leaves alone what arrived whole.
TEST(TransferRecoveryTest, ResumeCopiesAgainWhatAPowerCutLeftShort)
{
    TempTree tree;
    test::ScopedEnv state("XDG_STATE_HOME", (tree / "state").native());
    const Path destination = tree.folder("dst");
    const std::vector<std::pair<std::string, std::string>> sources = {
        {"a.txt", "alpha contents"}, {"folder/b.txt", "bravo"}, {"whole.txt", "arrived whole"}};
    for (const auto& [path, contents] : sources) {
        tree.file("src/" + path, contents);
        tree.file("dst/" + path, path == "whole.txt" ? contents : "");
    }
    JobJournal journal(JournalKind::copy, destination);
    const auto placedAs = [&](std::size_t i, const std::string& name, std::int64_t size) {
        struct stat st;
        ASSERT_EQ(::lstat((destination / name).c_str(), &st), 0);
        journal.placed(i, destination / name, size, std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                       st.st_ino);
    };
    journal.source(0, tree / "src/a.txt", 14, 0);
    journal.source(1, tree / "src/folder");
    journal.source(2, tree / "src/whole.txt", 13, 0);
    placedAs(0, "a.txt", 14);
    placedAs(1, "folder", 5);
    placedAs(2, "whole.txt", 13);
    struct stat whole;
    ::lstat((destination / "whole.txt").c_str(), &whole);

    auto job = std::make_shared<Job>(JobKind::copy, [record = Journal::read(journal.file())](Job& j) {
        recover(j, record, RecoveryChoice::resume);
    });
    EXPECT_EQ(test::runToEnd(job).state, JobState::finished);
    for (const auto& [path, contents] : sources)
        EXPECT_EQ(test::readFile(destination / path), contents) << path;
    struct stat after;
    ::lstat((destination / "whole.txt").c_str(), &after);
    EXPECT_EQ(after.st_ino, whole.st_ino);
    EXPECT_EQ(Journal::read(journal.file()).end, JournalEnd::finished);
}

std::int64_t modifiedNs(const Path& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Gives `path` the modification time of `from`, as a copy takes it, or
// that time plus `laterNs`.
void takeTime(const Path& path, const Path& from, std::int64_t laterNs = 0)
{
    const std::int64_t ns = modifiedNs(from) + laterNs;
    const timespec times[2] = {{0, UTIME_OMIT}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Journals item `i` as placed under `path`, identified as the job does;
// `birthOffsetNs` makes it another item that took the same inode number.
void journalPlaced(JobJournal& journal, std::size_t i, const Path& path, std::int64_t size,
                   std::int64_t birthOffsetNs = 0)
{
    const ItemIdentity id = identityAt(path);
    journal.placed(i, path, size, modifiedNs(path), id.inode, id.device, id.birthNs + birthOffsetNs);
}

Job::Snapshot recoverJournal(const JobJournal& journal, RecoveryChoice choice)
{
    const JournalRecord record = Journal::read(journal.file());
    auto job = std::make_shared<Job>(record.kind == JournalKind::move ? JobKind::move : JobKind::copy,
                                     [record, choice](Job& j) { recover(j, record, choice); });
    return test::runToEnd(job);
}

std::vector<std::string> trashedContents(const Path& dataHome)
{
    std::vector<std::string> contents;
    const Path folder = dataHome / "Trash" / "files";
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder))
            contents.push_back(test::readFile(entry.path()));
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

// A tree whose state folder (where journals go) and data folder (where the
// trash is) are its own, for the tests that write a journal by hand.
struct OwnHomes {
    TempTree tree;
    test::ScopedEnv state{"XDG_STATE_HOME", (tree / "state").native()};
    test::ScopedEnv data{"XDG_DATA_HOME", (tree / "data").native()};
};

// A power cut can leave a placed copy of the right size with zeros inside
// (its length reached the disk, its data did not). A copy not yet known to
// be on the disk is read back: the wrong one goes to the trash, the source
// stays until a right one is placed, and what it replaced comes back on
// Discard.
TEST(TransferRecoveryTest, APlacedCopyNotKnownToBeOnTheDiskIsReadBackBeforeItCounts)
{
    struct Case {
        JournalKind kind;
        RecoveryChoice choice;
        bool keptAtSource;
    };
    const std::string contents = bytesOf(10000, 'c');
    const std::string zeros(contents.size(), '\0');
    for (const Case& c : {Case{JournalKind::move, RecoveryChoice::resume, false},
                          Case{JournalKind::move, RecoveryChoice::discard, true},
                          Case{JournalKind::copy, RecoveryChoice::resume, true},
                          Case{JournalKind::copy, RecoveryChoice::discard, true}}) {
        SCOPED_TRACE(std::string(c.kind == JournalKind::move ? "move, " : "copy, ") + nameOf(c.choice));
        OwnHomes homes;
        TempTree& tree = homes.tree;
        const Path source = tree.file("src/f.bin", contents);
        const Path destination = tree.folder("dst");
        const Path placed = tree.file("dst/f.bin", "old");
        const Path trashed = Trash::moveToTrash(placed);
        JobJournal journal(c.kind, destination);
        journal.source(0, source, std::int64_t(contents.size()), modifiedNs(source));
        journal.resolution(0, JournalResolution::replace);
        journal.copying(0, destination / Journal::temporaryName(".cvcopy-", journal.id(), "f.bin"));
        journal.replacing(0, placed);
        journal.replaced(0, trashed);
        tree.file("dst/f.bin", zeros);
        takeTime(placed, source);
        journalPlaced(journal, 0, placed, std::int64_t(contents.size()));

        EXPECT_EQ(recoverJournal(journal, c.choice).state, JobState::finished);
        EXPECT_EQ(fs::exists(source), c.keptAtSource);
        if (c.keptAtSource) {
            EXPECT_EQ(test::readFile(source), contents);
        }
        const bool resumed = c.choice == RecoveryChoice::resume;
        EXPECT_EQ(test::readFile(placed), resumed ? contents : "old");
        const std::vector<std::string> inTrash =
            resumed ? std::vector<std::string>{zeros, "old"} : std::vector<std::string>{zeros};
        EXPECT_EQ(trashedContents(tree / "data"), inTrash);
        EXPECT_FALSE(holdsTemporary(manifestOf(destination)));
    }
}

// What stands under a placed name is taken away only when it is surely the
// item the job placed (an inode number is given out again once freed), and
// then to the trash: by now it may be the user's.
TEST(TransferRecoveryTest, RollBackTrashesOnlyTheItemTheJobPlaced)
{
    for (const std::int64_t birthOffsetNs : {std::int64_t(0), std::int64_t(1)}) {
        const bool same = birthOffsetNs == 0;
        SCOPED_TRACE(same ? "the placed item" : "another item with its inode number");
        OwnHomes homes;
        TempTree& tree = homes.tree;
        const Path source = tree.file("src/f.txt", "data");
        const Path destination = tree.folder("dst");
        const Path placed = tree.file("dst/f.txt", "data");
        JobJournal journal(JournalKind::copy, destination);
        journal.source(0, source, 4, modifiedNs(source));
        journal.copying(0, destination / Journal::temporaryName(".cvcopy-", journal.id(), "f.txt"));
        journalPlaced(journal, 0, placed, 4, birthOffsetNs);
        journal.durable(0);

        const Job::Snapshot end = recoverJournal(journal, RecoveryChoice::rollBack);
        EXPECT_EQ(end.state, JobState::finished);
        EXPECT_EQ(fs::exists(placed), !same);
        const std::vector<std::string> inTrash = same ? std::vector<std::string>{"data"} : std::vector<std::string>{};
        EXPECT_EQ(trashedContents(tree / "data"), inTrash);
        EXPECT_EQ(end.skipped.size(), same ? 0u : 1u);
        EXPECT_EQ(test::readFile(source), "data");
    }
}

// A move's source files go only when their copy has the same size and
// time: one edited since (same size, other time) stays, listed as skipped.
TEST(TransferRecoveryTest, RemovingAMovesSourcesKeepsAFileEditedSinceItWasCopied)
{
    for (const RecoveryChoice choice : {RecoveryChoice::resume, RecoveryChoice::discard}) {
        SCOPED_TRACE(nameOf(choice));
        OwnHomes homes;
        TempTree& tree = homes.tree;
        const Path source = tree.folder("src/folder");
        const Path destination = tree.folder("dst");
        for (const char* name : {"a.txt", "b.txt"}) {
            tree.file(std::string("src/folder/") + name, "alpha");
            tree.file(std::string("dst/folder/") + name, "alpha");
            takeTime(destination / "folder" / name, source / name);
        }
        tree.file("src/folder/b.txt", "ALPHA");
        takeTime(source / "b.txt", destination / "folder/b.txt", 2'000'000'000);
        JobJournal journal(JournalKind::move, destination);
        journal.source(0, source);
        journal.copying(0, destination / Journal::temporaryName(".cvcopy-", journal.id(), "folder"));
        journalPlaced(journal, 0, destination / "folder", 10);
        journal.durable(0);

        const Job::Snapshot end = recoverJournal(journal, choice);
        EXPECT_EQ(end.state, JobState::finished);
        EXPECT_EQ(manifestOf(tree / "src"), (Manifest{{"folder/", ""}, {"folder/b.txt", fingerprint("ALPHA")}}));
        EXPECT_EQ(test::readFile(destination / "folder/b.txt"), "alpha");
        ASSERT_EQ(end.skipped.size(), 1u);
        EXPECT_EQ(end.skipped[0].item, source / "b.txt");
    }
}

// A partial copy is continued only in a file of our own with no other
// name: anything else under the temporary's name is replaced by a copy
// from the start, and another name of it is left as it was.
TEST(TransferRecoveryTest, APartialCopyIsContinuedOnlyInAFileOfItsOwn)
{
    for (const bool hardLink : {true, false}) {
        SCOPED_TRACE(hardLink ? "a second name of another file" : "a file of another user");
        TempTree tree;
        const std::string contents = bytesOf(9000, 's');
        const Path source = tree.file("src/f.bin", contents);
        const Path other = tree.file("other.bin", "not a prefix of the source");
        const Path temporary = tree / "dst/.cvcopy-0123456789abcdef-f.bin";
        fs::create_directories(temporary.parent_path());
        if (hardLink) {
            fs::create_hard_link(other, temporary);
        } else {
            fs::copy_file(other, temporary);
            if (::geteuid() != 0)
                GTEST_SKIP() << "needs to give a file to another user";
            ASSERT_EQ(::chown(temporary.c_str(), 65534, 65534), 0);
        }
        ItemTransfer::continueCopy(source, temporary, nullptr);
        EXPECT_EQ(test::readFile(temporary), contents);
        EXPECT_EQ(test::readFile(other), "not a prefix of the source");
    }
}

// Where a Replace's old item lies in the trash when the journal did not get
// to say: found by its path however the trash wrote it down (a folder
// reached through a link is recorded as given).
TEST(TransferRecoveryTest, DiscardFindsTheReplacedItemInTheTrashUnderAnotherSpellingOfItsPath)
{
    OwnHomes homes;
    TempTree& tree = homes.tree;
    const Path source = tree.file("src/f.txt", "new");
    const Path destination = tree.folder("dst");
    tree.file("dst/f.txt", "old");
    fs::create_directory_symlink(destination, tree / "link");
    JobJournal journal(JournalKind::copy, destination);
    journal.source(0, source, 3, modifiedNs(source));
    journal.resolution(0, JournalResolution::replace);
    journal.replacing(0, destination / "f.txt");
    Trash::moveToTrash(tree / "link" / "." / "f.txt");

    EXPECT_EQ(recoverJournal(journal, RecoveryChoice::discard).state, JobState::finished);
    EXPECT_EQ(test::readFile(destination / "f.txt"), "old");
    EXPECT_TRUE(trashedContents(tree / "data").empty());
}

// Discard flushes what it keeps; a destination removed since keeps nothing
// and does not stop the journal from ending.
TEST(TransferRecoveryTest, DiscardEndsTheJournalOfADestinationRemovedSince)
{
    OwnHomes homes;
    TempTree& tree = homes.tree;
    const Path source = tree.file("src/f.txt", "data");
    const Path destination = tree.folder("dst");
    JobJournal journal(JournalKind::copy, destination);
    journal.source(0, source, 4, modifiedNs(source));
    journal.sync();
    fs::remove(destination);

    EXPECT_EQ(recoverJournal(journal, RecoveryChoice::discard).state, JobState::finished);
    EXPECT_EQ(Journal::read(journal.file()).end, JournalEnd::cancelled);
    EXPECT_EQ(test::readFile(source), "data");
}

// An ended journal gives back what the job placed, for undo after a restart.
TEST(TransferJournalTest, AFinishedCopyIsJournaledItemByItemAndGivesItsUndoSteps)
{
    CopyFixture f;
    ASSERT_EQ(runBench(f.args(), "none:0", f.home), 0);
    test::ScopedEnv state("XDG_STATE_HOME", (f.home / "state").native());
    const Journal::Listing listing = Journal::readAll(Journal::folder());
    ASSERT_EQ(listing.records.size(), 1u);
    const JournalRecord& record = listing.records[0];
    EXPECT_EQ(record.end, JournalEnd::finished);
    EXPECT_EQ(record.destination, f.destination);
    std::vector<TransferRecord> expected;
    for (std::size_t i = 0; i < f.items.size(); ++i) {
        const JournalItem& item = record.items.at(i);
        EXPECT_EQ(item.source, f.source / f.items[i]);
        EXPECT_TRUE(item.durable) << f.items[i];
        EXPECT_EQ(Journal::idOfTemporary(lastComponent(item.temporary)), record.id);
        struct stat st;
        ASSERT_EQ(::lstat((f.destination / f.items[i]).c_str(), &st), 0);
        EXPECT_EQ(item.placedInode, st.st_ino);
        const auto placedDate = TimePoint(std::chrono::duration_cast<Clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
        expected.push_back({f.source / f.items[i], f.destination / f.items[i], placedDate, {}});
    }
    EXPECT_EQ(record.items[0].sourceSize, std::int64_t(fs::file_size(f.source / "big.bin")));
    EXPECT_EQ(transferRecordsOf(record), expected);
}

}  // namespace

}  // namespace corvane
