// A bulk rename killed at any point, then finished or undone from its journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/filesystem/durable.h"
#include "core/filesystem/file_system_service.h"
#include "core/jobs/recovery.h"
#include "support/killed_child.h"
#include "support/temp_tree.h"

namespace corvane {

using test::readFile;
using test::TempTree;

namespace {

// Every name in the folder, hidden ones included, with the file's contents.
std::map<std::string, std::string> manifest(const Path& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        found[entry.path().filename().native()] = readFile(entry.path());
    return found;
}

// a and b exchange their names; f00..f47 become g00..g47. Each file holds
// its old name.
std::vector<std::pair<std::string, std::string>> batch()
{
    std::vector<std::pair<std::string, std::string>> names{{"a", "b"}, {"b", "a"}};
    for (int i = 0; i < 48; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        names.emplace_back("f" + n, "g" + n);
    }
    return names;
}

// Killed at the `killAt`th rename: Resume gives every new name, Roll Back
// every old one, Discard a name to each hidden item only (the batch's first
// killAt - 1 renames park items; a alone parked finds b's name taken and
// goes back to its own).
std::map<std::string, std::string> expectedAfter(RecoveryChoice choice, int killAt)
{
    const auto names = batch();
    const std::size_t parked = std::min<std::size_t>(std::size_t(killAt - 1), names.size());
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& [old, renamed] = names[i];
        const bool renames = choice == RecoveryChoice::resume
                             || (choice == RecoveryChoice::discard && i < parked && parked > 1);
        expected[renames ? renamed : old] = old;
    }
    return expected;
}

Job::Snapshot recoverNow(const JournalRecord& record, RecoveryChoice choice)
{
    Job job(JobKind::move, [&](Job& j) { recover(j, record, choice); });
    job.run();
    return job.snapshot();
}

std::string skippedText(const Job::Snapshot& snapshot)
{
    std::string text;
    for (const SkippedItem& s : snapshot.skipped) {
        text += s.item.native() + ": ";
        try {
            std::rethrow_exception(s.error);
        } catch (const std::exception& e) {
            text += e.what();
        }
        text += '\n';
    }
    return text;
}

// The journal of a rename of `item` to "new", planned and then left as a
// killed job leaves it; `folder`, when given, is the folder it began in.
struct PlannedRename {
    std::string temporary;  // the name the item is parked under
    Path file;              // the journal
};
PlannedRename planRename(const Path& jobs, const Path& item, const Path& folder = {})
{
    JobJournal journal(JournalKind::rename, {}, jobs);
    PlannedRename planned{Journal::temporaryName(".cvrename-", journal.id(), "0"), journal.file()};
    if (!folder.empty())
        journal.folder(folder);
    journal.plan(0, item, planned.temporary, "new", inodeAt(item));
    journal.planned();
    return planned;
}

const char* nameOf(RecoveryChoice choice)
{
    return choice == RecoveryChoice::resume ? "resume" : choice == RecoveryChoice::rollBack ? "roll back" : "discard";
}

}  // namespace

// 100 renames: 1-50 park the items (a and b first), 51-100 give the new
// names; at 52 a's item already holds b's old name while b's is parked.
class RenameKilledTest : public ::testing::TestWithParam<int> {};

TEST_P(RenameKilledTest, ResumeGivesEveryNewNameAndRollBackEveryOldOne)
{
    if (test::isKilledChild()) {
        const Path folder = std::getenv("CORVANE_TEST_FOLDER");
        std::vector<FileSystemService::RenamePair> pairs;
        for (const auto& [old, renamed] : batch())
            pairs.push_back({folder / old, renamed});
        FileSystemService().applyBulkRename(pairs);
        return;
    }
    for (const RecoveryChoice choice : {RecoveryChoice::resume, RecoveryChoice::rollBack, RecoveryChoice::discard}) {
        SCOPED_TRACE(nameOf(choice));
        TempTree tree;
        const Path folder = tree.folder("work");
        for (const auto& [old, renamed] : batch())
            tree.file("work/" + old, old);
        const Path jobs = tree.folder("state/corvane/jobs");
        ASSERT_TRUE(test::runKilledChild("renameat2:" + std::to_string(GetParam()), tree / "state",
                                         {{"CORVANE_TEST_FOLDER", folder.native()}}));

        const Recovery found = findInterruptedJobs(jobs);
        ASSERT_EQ(found.jobs.size(), 1u);
        EXPECT_TRUE(found.refused.empty());
        const Job::Snapshot snapshot = recoverNow(found.jobs.front().record, choice);
        EXPECT_EQ(snapshot.state, JobState::finished);
        EXPECT_EQ(skippedText(snapshot), "");
        // Nothing hidden, lost or doubled; every item under the wanted name.
        EXPECT_EQ(manifest(folder), expectedAfter(choice, GetParam()));
        EXPECT_TRUE(findInterruptedJobs(jobs).jobs.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(KillPoints, RenameKilledTest, ::testing::Values(1, 2, 25, 50, 51, 52, 75, 100),
                         [](const auto& info) { return "rename" + std::to_string(info.param); });

// An item whose way back and forward are both taken by items outside the
// batch: nothing is replaced, it stays where it is, and it is listed with
// the reason. While it stays hidden the job stays open for the next start.
TEST(RenameRecoveryTest, AnItemWithNowhereToGoStaysAndIsListed)
{
    struct Case {
        const char* label;
        RecoveryChoice choice;
        std::vector<std::string> outsiders;  // names taken outside the batch
        bool parked;                         // the item is under its hidden name, else under "new"
        std::string endsAt;                  // "" when it stays hidden
        bool listed;
    };
    const Case cases[] = {
        {"resume, new name taken", RecoveryChoice::resume, {"new"}, true, "old", true},
        {"resume, both taken", RecoveryChoice::resume, {"new", "old"}, true, "", true},
        {"roll back, old name taken", RecoveryChoice::rollBack, {"old"}, false, "new", true},
        {"roll back, both taken", RecoveryChoice::rollBack, {"old", "new"}, true, "", true},
        {"roll back, free", RecoveryChoice::rollBack, {}, false, "old", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        const Path jobs = tree.folder("jobs");
        const Path item = tree.file("work/old", "item");
        ASSERT_NE(inodeAt(item), 0u);
        const auto [temporary, file] = planRename(jobs, item);
        std::filesystem::rename(item, tree / "work" / (c.parked ? temporary : "new"));
        for (const std::string& taken : c.outsiders)
            tree.file("work/" + taken, "outsider");

        const Job::Snapshot snapshot = recoverNow(Journal::read(file), c.choice);
        EXPECT_EQ(snapshot.state, JobState::finished);
        EXPECT_EQ(snapshot.skipped.size(), c.listed ? 1u : 0u) << skippedText(snapshot);
        const std::string at = c.endsAt.empty() ? temporary : c.endsAt;
        EXPECT_EQ(readFile(tree / ("work/" + at)), "item");
        for (const std::string& taken : c.outsiders)
            EXPECT_EQ(readFile(tree / ("work/" + taken)), "outsider");
        EXPECT_EQ(Journal::read(file).interrupted(), c.endsAt.empty());
    }
}

// The items' folder is there but is another one (an empty mount point,
// its disk not mounted): recovery looks for nothing there, leaves the job
// waiting, and finishes it once the folder is back. An item gone from the
// folder the job began in (deleted meanwhile) ends the job.
TEST(RenameRecoveryTest, AJobWhoseFolderIsAwayWaitsForIt)
{
    for (const bool folderAway : {true, false}) {
        SCOPED_TRACE(folderAway ? "folder away" : "item deleted");
        TempTree tree;
        const Path jobs = tree.folder("jobs");
        const Path folder = tree.folder("mnt");
        const Path item = tree.file("mnt/old", "item");
        const auto [temporary, file] = planRename(jobs, item, folder);
        std::filesystem::rename(item, folder / temporary);  // parked, then killed
        if (folderAway) {
            std::filesystem::rename(folder, tree / "disk");
            tree.folder("mnt");
        } else {
            std::filesystem::remove(folder / temporary);
        }

        Recovery found = findInterruptedJobs(jobs);
        ASSERT_EQ(found.jobs.size(), 1u);
        EXPECT_EQ(found.jobs.front().destinationPresent, !folderAway);
        const Job::Snapshot snapshot = recoverNow(found.jobs.front().record, RecoveryChoice::resume);
        EXPECT_EQ(Journal::read(file).interrupted(), folderAway);
        if (!folderAway) {
            EXPECT_EQ(snapshot.skipped.size(), 1u);
            continue;
        }
        EXPECT_EQ(snapshot.state, JobState::failed);

        std::filesystem::remove(folder);
        std::filesystem::rename(tree / "disk", folder);  // the disk is back
        found = findInterruptedJobs(jobs);
        ASSERT_EQ(found.jobs.size(), 1u);
        EXPECT_TRUE(found.jobs.front().destinationPresent);
        EXPECT_EQ(recoverNow(found.jobs.front().record, RecoveryChoice::resume).state, JobState::finished);
        EXPECT_EQ(readFile(folder / "new"), "item");
        EXPECT_FALSE(Journal::read(file).interrupted());
    }
}

}  // namespace corvane
