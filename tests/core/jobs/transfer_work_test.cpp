/*
 * Tests of how a transfer job reports and recovers from per-item errors, cancellation, changes at
 * the source during a move, name clashes, and redo after undo. Most tests wrap `runTransfer` or
 * `relocate` in a `Job` and drive it with `test::runToEnd`. The optional callback reads the job's
 * snapshot, finds the pending `ErrorQuestion` or `ConflictQuestion`, and answers it from the
 * case's script. The test then compares the final state, the skipped list and the destination and
 * source trees with the case's expectations.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <variant>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/jobs/transfer_work.h"
#include "support/other_file_system.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "support/without_permission_override.h"
#include "core/jobs/job_test_support.h"
#include "core/jobs/file_transfers.h"

namespace corvane {

using test::readFile;
using test::treeOf;
using test::entriesOf;
using test::TempTree;
namespace fs = std::filesystem;

namespace {

// What the skipped items' errors show: the entry's path within its item
// where there is one, and the reason.
std::vector<std::pair<std::string, std::error_code>> skippedOf(const Job::Snapshot& end)
{
    // Each stored exception is rethrown to learn its type. An `ItemEntryError` gives the entry's
    // path within its item, while a `filesystem_error` gives only the file name of its first path.
    // An exception of any other type propagates out of this function.
    std::vector<std::pair<std::string, std::error_code>> out;
    for (const SkippedItem& item : end.skipped) {
        try {
            std::rethrow_exception(item.error);
        } catch (const ItemEntryError& e) {
            out.emplace_back(e.shownPath(), e.code());
        } catch (const fs::filesystem_error& e) {
            out.emplace_back(e.path1().filename().native(), e.code());
        }
    }
    return out;
}

// Returns the error code of a `filesystem_error` and -1 for anything else, so a check against
// `EACCES` fails for any other kind of error.
int errnoOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const fs::filesystem_error& e) {
        return e.code().value();
    } catch (...) {
        return -1;
    }
}

// Items whose name is in `locked` fail to open, as an unreadable file does,
// until the test unlocks them; everything else is a real copy.
struct FaultyCopy {
    // The set is held through a `shared_ptr` so that the step lambda and the test share it.
    // Erasing a name here unlocks that item for the step's next call, which is how a "retry"
    // succeeds.
    std::shared_ptr<std::set<std::string>> locked = std::make_shared<std::set<std::string>>();

    TransferStep step() const
    {
        // The lambda captures a copy of the pointer, not of the set. A locked name throws
        // `permission_denied` before `FileTransfers::copy` runs, so nothing is written for it.
        return [locked = locked](const Path& source, const Path& folder, ConflictResolution resolution,
                                 const JobControl& control) -> TransferOutcome {
            if (locked->count(source.filename().native()))
                throw fs::filesystem_error("cannot open", source, std::make_error_code(std::errc::permission_denied));
            return FileTransfers::copy(source, folder, resolution, &control);
        };
    }
};

}  // namespace

// `copied` is the sorted list of names expected in dst afterwards, `skipped` lists the skipped
// items in the order the job listed them, and `questions` is how many error questions the job must
// ask.
struct FaultCase {
    const char* name;
    std::vector<std::string> locked;
    // Answers to the error questions, in order; a fixed item is unlocked
    // before "retry" is answered.
    std::vector<ErrorAnswer> answers;
    JobState state;
    std::vector<std::string> copied;
    std::vector<std::string> skipped;
    int questions;
};

class TransferFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(TransferFaultTest, AnErrorOnOneItemAsksAndTheAnswerDecidesTheRest)
{
    const FaultCase& c = GetParam();
    TempTree tree({"dst/"});
    std::vector<Path> sources;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        sources.push_back(tree.file(std::string("src/") + name, name));
    FaultyCopy faulty;
    faulty.locked->insert(c.locked.begin(), c.locked.end());

    // `asked` counts the answers given so far and indexes the next entry of `c.answers`.
    int asked = 0;
    std::vector<int> codes;
    auto job = std::make_shared<Job>(JobKind::copy, [&](Job& j) { runTransfer(j, sources, tree / "dst", faulty.step()); });
    const Job::Snapshot end = test::runToEnd(job, [&](Job& j) {
        const Job::Snapshot s = j.snapshot();
        const auto* question = std::get_if<ErrorQuestion>(&s.question);
        // Returns when no error question is pending or when the case's answers are used up; this
        // callback answers no question beyond the script.
        if (question == nullptr || asked >= int(c.answers.size()))
            return;
        codes.push_back(errnoOf(question->error));
        const ErrorAnswer answer = c.answers[std::size_t(asked++)];
        // The item is unlocked before the answer is given, so that the retried open finds the name
        // gone from the set and copies the file.
        if (answer == ErrorAnswer::retry)
            faulty.locked->erase(question->item.filename().native());
        j.answer(answer);
    });

    EXPECT_EQ(end.state, c.state);
    EXPECT_EQ(asked, c.questions);
    // Every question carries `EACCES`, since the lock is the only thing that throws.
    EXPECT_EQ(codes, std::vector<int>(std::size_t(c.questions), EACCES));
    EXPECT_EQ(entriesOf(tree / "dst"), c.copied);
    std::vector<std::string> skipped;
    for (const SkippedItem& item : end.skipped) {
        skipped.push_back(item.item.filename().native());
        EXPECT_EQ(errnoOf(item.error), EACCES);
    }
    EXPECT_EQ(skipped, c.skipped);
    for (const std::string& name : c.copied)
        EXPECT_EQ(readFile(tree / "dst" / name), name);
}

// In "SkipAllAsksOnce", one question covers both b.txt and d.txt. In "CancelStopsBeforeTheRest",
// only a.txt arrives: b.txt is not listed as skipped, and c.txt and d.txt are never tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferFaultTest,
    ::testing::Values(
        FaultCase{"SkipContinues", {"b.txt"}, {ErrorAnswer::skip}, JobState::finished,
                  {"a.txt", "c.txt", "d.txt"}, {"b.txt"}, 1},
        FaultCase{"RetryAfterFixingSucceeds", {"b.txt"}, {ErrorAnswer::retry}, JobState::finished,
                  {"a.txt", "b.txt", "c.txt", "d.txt"}, {}, 1},
        FaultCase{"SkipAllAsksOnce", {"b.txt", "d.txt"}, {ErrorAnswer::skipAll}, JobState::finished,
                  {"a.txt", "c.txt"}, {"b.txt", "d.txt"}, 1},
        FaultCase{"CancelStopsBeforeTheRest", {"b.txt"}, {ErrorAnswer::cancel}, JobState::cancelled,
                  {"a.txt"}, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransferWorkTest, CancelInsideALargeFileLeavesNothingHalfWritten)
{
    TempTree tree({"dst/"});
    const Path big = tree / "src/big.bin";
    test::writeVariedFile(big, std::int64_t(64) << 20);
    const Path small = tree.file("src/small.txt", "small");
    std::shared_ptr<Job> job;
    job = std::make_shared<Job>(JobKind::copy, [&](Job& j) {
        // `small` is listed first, so it is complete before `big` starts. The watcher cancels at
        // the first chunk report strictly between 0 and the full size, 64 << 20 = 67,108,864
        // bytes, so the cut falls inside the large file.
        runTransfer(j, {small, big}, tree / "dst", test::copyWatchingChunks([&](std::int64_t done) {
                        if (done > 0 && done < (std::int64_t(64) << 20))
                            job->cancel();
                    }));
    });
    const Job::Snapshot end = test::runToEnd(job);
    EXPECT_EQ(end.state, JobState::cancelled);
    // The finished item stays; the one cut off leaves no partial or temporary copy.
    EXPECT_EQ(entriesOf(tree / "dst"), std::vector<std::string>{"small.txt"});
}

// `arrived` and `leftAtSource` are the full trees of the destination and the source after the job,
// with folders as "name/". `skipped` holds the shown paths from `skippedOf`.
struct EntryFaultCase {
    const char* name;
    JobKind kind;
    bool otherFileSystem;
    ErrorAnswer answer;
    std::vector<std::string> arrived;
    std::vector<std::string> leftAtSource;
    std::vector<std::string> skipped;
};

class TransferEntryFaultTest : public ::testing::TestWithParam<EntryFaultCase> {};

// One unreadable file inside a folder is asked about on its own: skipping it
// costs that file alone, the folder and everything else arrive; a move keeps
// the skipped file, with its folders, at the source.
TEST_P(TransferEntryFaultTest, AnUnreadableEntryInsideAFolderCostsOnlyItself)
{
    const EntryFaultCase& c = GetParam();
    TempTree tree({"src/docs/", "src/docs/deep/", "dst/"});
    tree.file("src/docs/a.txt", "a");
    tree.file("src/docs/deep/locked.txt", "secret");
    tree.file("src/docs/deep/b.txt", "b");
    const Path other = tree.file("src/other.txt", "other");
    // Mode 0 makes the file unreadable, so opening it fails with `permission_denied` for a user
    // the permission check applies to.
    ASSERT_EQ(::chmod((tree / "src/docs/deep/locked.txt").c_str(), 0), 0);
    test::OtherFileSystemFolder elsewhere(tree.root());
    if (c.otherFileSystem && elsewhere.path().empty())
        GTEST_SKIP() << "no second file system to move across";
    const Path into = c.otherFileSystem ? elsewhere.path() : tree / "dst";
    const test::WithoutPermissionOverride asUser;
    ASSERT_TRUE(asUser.active());

    std::vector<Path> asked;
    auto job = std::make_shared<Job>(c.kind, [&](Job& j) { runTransfer(j, {tree / "src/docs", other}, into); });
    const Job::Snapshot end = test::runToEnd(job, [&](Job& j) {
        const Job::Snapshot s = j.snapshot();
        const auto* question = std::get_if<ErrorQuestion>(&s.question);
        // A question is answered only once its count in the snapshot exceeds the answers already
        // given. A repeat call that sees the same pending question therefore does not answer it
        // twice.
        if (question == nullptr || asked.size() == std::size_t(s.questionsAsked))
            return;
        asked.push_back(question->item);
        // For retry, the file gets its read permission back before the answer, so the second open
        // succeeds.
        if (c.answer == ErrorAnswer::retry)
            ::chmod((tree / "src/docs/deep/locked.txt").c_str(), 0644);
        j.answer(c.answer);
    });

    EXPECT_EQ(end.state, JobState::finished);
    // Exactly one question is asked, and it names the file itself rather than its folder or
    // top-level item.
    EXPECT_EQ(asked, std::vector<Path>{tree / "src/docs/deep/locked.txt"});
    EXPECT_EQ(treeOf(into), c.arrived);
    EXPECT_EQ(treeOf(tree / "src"), c.leftAtSource);
    std::vector<std::string> skipped;
    for (const auto& [shown, code] : skippedOf(end)) {
        skipped.push_back(shown);
        EXPECT_EQ(code, std::errc::permission_denied);
    }
    EXPECT_EQ(skipped, c.skipped);
    if (fs::exists(into / "docs/deep/b.txt")) {
        EXPECT_EQ(readFile(into / "docs/deep/b.txt"), "b");
    }
}

const std::vector<std::string> everythingButLocked{"docs/", "docs/a.txt", "docs/deep/", "docs/deep/b.txt",
                                                   "other.txt"};

INSTANTIATE_TEST_SUITE_P(
    Cases, TransferEntryFaultTest,
    ::testing::Values(
        EntryFaultCase{"CopySkip", JobKind::copy, false, ErrorAnswer::skip, everythingButLocked,
                       {"docs/", "docs/a.txt", "docs/deep/", "docs/deep/b.txt", "docs/deep/locked.txt", "other.txt"},
                       {"docs/deep/locked.txt"}},
        EntryFaultCase{"CopyRetryAfterFixing", JobKind::copy, false, ErrorAnswer::retry,
                       {"docs/", "docs/a.txt", "docs/deep/", "docs/deep/b.txt", "docs/deep/locked.txt", "other.txt"},
                       {"docs/", "docs/a.txt", "docs/deep/", "docs/deep/b.txt", "docs/deep/locked.txt", "other.txt"},
                       {}},
        EntryFaultCase{"MoveAcrossFileSystemsSkip", JobKind::move, true, ErrorAnswer::skip, everythingButLocked,
                       {"docs/", "docs/deep/", "docs/deep/locked.txt"}, {"docs/deep/locked.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A move across file systems removes at its source only what it copied: a
// file that appears in a folder being moved, or one that grows while it is
// copied, stays where it is and is listed; the copy of the growing file
// holds the length it had when opened, which is what the progress counted.
TEST(TransferWorkTest, AMoveAcrossFileSystemsLeavesWhatChangedMeanwhileAtTheSource)
{
    TempTree tree({"src/docs/"});
    test::OtherFileSystemFolder elsewhere(tree.root());
    if (elsewhere.path().empty())
        GTEST_SKIP() << "no second file system to move across";
    // 40 << 20 = 41,943,040 bytes, large enough that progress is reported past 1 MiB before the
    // file is done.
    const std::int64_t size = std::int64_t(40) << 20;
    test::writeVariedFile(tree / "src/docs/big.bin", size);
    tree.file("src/docs/small.txt", "small");

    bool changed = false;
    auto job = std::make_shared<Job>(JobKind::move, [&](Job& j) {
        runTransfer(j, {tree / "src/docs"}, elsewhere.path(),
                    [&](const Path& source, const Path& folder, ConflictResolution resolution, const JobControl& control) {
                        // The step runs a real move with a copy of the job's control whose
                        // progress report first forwards to the job. It then changes the source
                        // once, after at least 1 MiB and before the end: it appends 1 MiB to
                        // big.bin and creates new.txt.
                        JobControl watched = control;
                        watched.report = [&](std::int64_t done, std::int64_t total) {
                            control.reportProgress(done, total);
                            // `changed` makes the change happen at most once, because later
                            // reports return here.
                            if (changed || done < (1 << 20) || done >= size)
                                return;
                            changed = true;
                            std::ofstream(tree / "src/docs/big.bin", std::ios::app) << std::string(1 << 20, 'g');
                            std::ofstream(tree / "src/docs/new.txt") << "new";
                        };
                        return FileTransfers::move(source, folder, resolution, &watched);
                    });
    });
    const Job::Snapshot end = test::runToEnd(job);

    ASSERT_TRUE(changed);
    EXPECT_EQ(end.state, JobState::finished);
    EXPECT_EQ(treeOf(tree / "src"), (std::vector<std::string>{"docs/", "docs/big.bin", "docs/new.txt"}));
    // The source file is now 41,943,040 + 1,048,576 = 42,991,616 bytes, and it stays because it no
    // longer matches what was copied.
    EXPECT_EQ(fs::file_size(tree / "src/docs/big.bin"), std::uintmax_t(size + (1 << 20)));
    EXPECT_EQ(readFile(tree / "src/docs/new.txt"), "new");
    EXPECT_EQ(treeOf(elsewhere.path()), (std::vector<std::string>{"docs/", "docs/big.bin", "docs/small.txt"}));
    // The copy stops at the length the file had when it was opened, not at its grown length.
    EXPECT_EQ(fs::file_size(elsewhere.path() / "docs/big.bin"), std::uintmax_t(size));
    // 41,943,040 bytes plus the 5 bytes of small.txt; neither the appended MiB nor new.txt is
    // counted.
    EXPECT_EQ(end.progress.bytesDone, size + 5);
    EXPECT_EQ(end.progress.bytesTotal, size + 5);
    const std::error_code left = make_error_code(Error::leftAtSource);
    auto skipped = skippedOf(end);
    // The two items are sorted so the comparison does not depend on the order the job listed them.
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<std::pair<std::string, std::error_code>>{{"docs/big.bin", left},
                                                                            {"docs/new.txt", left}}));
}

// `clashesShown` is the `clashesLeft` value seen at each question, in order. `entries` is the
// sorted destination listing, and `contents` checks only the names it lists.
struct ConflictCase {
    const char* name;
    std::vector<ConflictAnswer> answers;
    std::vector<int> clashesShown;
    std::vector<std::string> entries;
    std::map<std::string, std::string> contents;
};

class TransferConflictTest : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(TransferConflictTest, AClashIsAskedWhenMetAndApplyToAllAnswersTheRest)
{
    const ConflictCase& c = GetParam();
    TempTree tree;
    // Replaced items go to a trash of the test's own.
    TempTree data;
    test::ScopedEnv trashHome("XDG_DATA_HOME", data.root().native());
    std::vector<Path> sources;
    // d has no counterpart in dst, so exactly three clashes arise: a, b and c.
    for (const char* name : {"a", "b", "c", "d"})
        sources.push_back(tree.file(std::string("src/") + name, std::string("new ") + name));
    for (const char* name : {"a", "b", "c"})
        tree.file(std::string("dst/") + name, std::string("old ") + name);

    std::vector<int> shown;
    auto job = std::make_shared<Job>(JobKind::copy, [&](Job& j) { runTransfer(j, sources, tree / "dst"); });
    const Job::Snapshot end = test::runToEnd(job, [&](Job& j) {
        const Job::Snapshot s = j.snapshot();
        const auto* question = std::get_if<ConflictQuestion>(&s.question);
        // Once every scripted answer is used, later questions get none here. With "apply to all"
        // ticked the job is expected not to ask again.
        if (question == nullptr || shown.size() >= c.answers.size())
            return;
        shown.push_back(question->clashesLeft);
        // The answer at index `shown.size() - 1` pairs with the question recorded on the previous
        // line.
        j.answer(c.answers[shown.size() - 1]);
    });
    EXPECT_EQ(end.state, JobState::finished);
    EXPECT_EQ(shown, c.clashesShown);
    EXPECT_EQ(entriesOf(tree / "dst"), c.entries);
    for (const auto& [name, text] : c.contents)
        EXPECT_EQ(readFile(tree / "dst" / name), text) << name;
}

// In "UntickedAsksAgainAtEachClash", a is kept both ("a copy"), b is skipped and c is replaced. In
// "UntickedThenTickedStopsAsking", keepBoth is ticked at b and so applies to c as well, giving "b
// copy" and "c copy" with no third question.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferConflictTest,
    ::testing::Values(
        ConflictCase{"ReplaceAppliedToAll", {{ConflictResolution::replace, true}}, {3},
                     {"a", "b", "c", "d"}, {{"a", "new a"}, {"b", "new b"}, {"c", "new c"}, {"d", "new d"}}},
        ConflictCase{"SkipAppliedToAll", {{ConflictResolution::skip, true}}, {3},
                     {"a", "b", "c", "d"}, {{"a", "old a"}, {"c", "old c"}, {"d", "new d"}}},
        ConflictCase{"UntickedAsksAgainAtEachClash",
                     {{ConflictResolution::keepBoth, false}, {ConflictResolution::skip, false},
                      {ConflictResolution::replace, false}},
                     {3, 2, 1},
                     {"a", "a copy", "b", "c", "d"},
                     {{"a", "old a"}, {"a copy", "new a"}, {"b", "old b"}, {"c", "new c"}}},
        ConflictCase{"UntickedThenTickedStopsAsking",
                     {{ConflictResolution::skip, false}, {ConflictResolution::keepBoth, true}},
                     {3, 2},
                     {"a", "b", "b copy", "c", "c copy", "d"},
                     {{"a", "old a"}, {"b copy", "new b"}, {"c copy", "new c"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Redo of a move that replaced an item trashes again only the item its undo
// put back: whatever took the name since (undo could not restore, or the
// user put something else there) stays, and the redo of that item fails.
TEST(TransferWorkTest, RedoOfAReplacingMoveTrashesOnlyTheItemUndoRestored)
{
    // `atDestination` is what dst/a must hold after the redo, and `movedAgain` says whether the
    // redo moved the source back into place.
    struct Case {
        const char* name;
        bool emptyTrashBeforeUndo;
        bool swapAfterUndo;  // the user puts another item under the name
        std::string atDestination;
        bool movedAgain;
    };
    for (const Case& c : {Case{"restored item", false, false, "new a", true},
                          Case{"restore failed", true, true, "someone else's a", false},
                          Case{"restored item swapped", false, true, "someone else's a", false}}) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        TempTree data;
        test::ScopedEnv trashHome("XDG_DATA_HOME", data.root().native());
        const Path source = tree.file("src/a", "new a");
        tree.file("dst/a", "old a");
        // The replacing move runs directly, outside a job. `outcome.replaced()` is where the old
        // "a" went in the test's own trash.
        const TransferOutcome outcome = FileTransfers::move(source, tree / "dst", ConflictResolution::replace);
        ASSERT_FALSE(outcome.replaced().empty());
        // The record holds the source, where the item was placed, no date, and the replaced item's
        // location, as an undo step expects.
        std::vector<TransferRecord> records{{source, outcome.url(), {}, outcome.replaced()}};
        // Removing the trashed old item leaves the undo nothing to restore under the name.
        if (c.emptyTrashBeforeUndo)
            fs::remove_all(outcome.replaced());
        const auto relocateAll = [&](MoveDirection direction) {
            auto job = std::make_shared<Job>(JobKind::move, [&](Job& j) { relocate(j, records, direction); });
            return test::runToEnd(job);
        };

        relocateAll(MoveDirection::back);
        ASSERT_EQ(readFile(source), "new a");
        // A different file now stands under the name, so the redo must not trash it.
        if (c.swapAfterUndo) {
            fs::remove(tree / "dst/a");
            tree.file("dst/a", "someone else's a");
        }
        const Job::Snapshot redo = relocateAll(MoveDirection::again);

        EXPECT_EQ(readFile(tree / "dst/a"), c.atDestination);
        EXPECT_EQ(fs::exists(source), !c.movedAgain);
        // A refused redo of the item shows as exactly one skipped item, and the source file stays.
        EXPECT_EQ(redo.skipped.size(), c.movedAgain ? 0u : 1u);
        if (c.movedAgain) {
            // ...and a second undo brings the replaced item back once more.
            relocateAll(MoveDirection::back);
            EXPECT_EQ(readFile(tree / "dst/a"), "old a");
            EXPECT_EQ(readFile(source), "new a");
        }
    }
}

TEST(TransferWorkTest, TheConflictQuestionShowsBothVersions)
{
    TempTree tree;
    const Path same = tree.file("src/same", "12345");
    tree.file("dst/same", "12345");
    const Path differs = tree.file("src/differs", "12345");
    tree.file("dst/differs", "54321");
    const Path longer = tree.file("src/longer", "123456");
    tree.file("dst/longer", "12345");
    // `dst/same` gets this fixed time so that the existing side's modification date can be checked
    // exactly at the end.
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1'600'000'000));
    tree.setModified("dst/same", when);

    struct Case {
        Path source;
        std::optional<bool> identical;
        std::int64_t sourceSize, existingSize;
    };
    // Files of equal size are compared, giving true for "same" and false for "differs". When the
    // sizes differ, `identical` is expected to stay unset, as for "longer" with 6 bytes against 5.
    for (const Case& c : {Case{same, true, 5, 5}, Case{differs, false, 5, 5}, Case{longer, std::nullopt, 6, 5}}) {
        SCOPED_TRACE(c.source.native());
        // The third argument comes back unchanged as `clashesLeft`.
        const ConflictQuestion q = describeConflict(c.source, tree / "dst" / c.source.filename(), 2);
        EXPECT_EQ(q.identical, c.identical);
        EXPECT_EQ(q.source.size, c.sourceSize);
        EXPECT_EQ(q.existing.size, c.existingSize);
        EXPECT_EQ(q.existing.url, tree / "dst" / c.source.filename());
        EXPECT_EQ(q.clashesLeft, 2);
    }
    EXPECT_EQ(describeConflict(same, tree / "dst/same", 1).existing.modificationDate,
              TimePoint(std::chrono::seconds(1'600'000'000)));
}

}  // namespace corvane
