// An extraction killed at any point, then finished, undone or let go from its
// journal.
#include <gtest/gtest.h>

#include <map>

#include "core/archive/archive_test_support.h"
#include "core/filesystem/durable.h"
#include "core/jobs/recovery.h"
#include "core/archive/archive.h"
#include "core/trash/trash.h"
#include "support/killed_child.h"
#include "support/scoped_env.h"

namespace corvane {

using namespace archive_test;

namespace {

// Relative path -> contents, "/" for a folder; hidden names included.
using Manifest = std::map<std::string, std::string>;

Manifest manifest(const Path& root)
{
    Manifest found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(root).native();
        found[name] = it->is_directory() ? "/" : readFile(it->path());
    }
    return found;
}

// "pack" holding five folders of one file each; `several` adds a second
// top-level file, so that the archive lands in a folder named after it.
Manifest archived(bool several)
{
    Manifest entries{{"pack", "/"}};
    for (int i = 0; i < 5; ++i) {
        const std::string folder = "pack/d" + std::to_string(i);
        entries[folder] = "/";
        entries[folder + "/f.txt"] = "file " + std::to_string(i);
    }
    if (several)
        entries["readme"] = "read me";
    return entries;
}

void writeArchive(const Path& path, bool several)
{
    std::vector<ZipEntry> entries;
    for (const auto& [name, contents] : archived(several)) {
        if (contents == "/")
            entries.push_back({ZipEntry::folder, name + "/"});
        else
            entries.push_back({ZipEntry::file, name, contents});
    }
    writeZip(path, entries);
}

// What the destination holds once the archive is in: its kept file, and the
// archive's items where extraction places them.
Manifest withExtracted(bool several)
{
    Manifest expected{{"kept.txt", "kept"}};
    for (const auto& [name, contents] : archived(several))
        expected[several ? "box/" + name : name] = contents;
    if (several)
        expected["box"] = "/";
    return expected;
}

Job::Snapshot recoverNow(const JournalRecord& record, RecoveryChoice choice)
{
    Job job(JobKind::extract, [&](Job& j) { recover(j, record, choice); });
    job.run();
    return job.snapshot();
}

const char* nameOf(RecoveryChoice choice)
{
    return choice == RecoveryChoice::resume ? "resume" : choice == RecoveryChoice::rollBack ? "roll back" : "discard";
}

struct KillPoint {
    const char* killAt;
    bool several;
    bool placed;  // the archive's item had its name when the process died
    // "pack" is taken in the destination and answered Replace: the old one
    // goes to the trash (the first rename) before the new one takes its name.
    bool replace = false;
};

std::ostream& operator<<(std::ostream& out, const KillPoint& point)
{
    return out << point.killAt << (point.several ? " (several)" : "") << (point.replace ? " (replace)" : "");
}

// The trash's items, numbered in place of their names: a process killed
// while trashing leaves an info entry that makes the next one take another.
Manifest trashed(const Path& dataHome)
{
    const Path files = dataHome / "Trash/files";
    Manifest found;
    if (!fs::exists(files))
        return found;
    int number = 0;
    for (const auto& item : fs::directory_iterator(files)) {
        const std::string key = std::to_string(number++);
        found[key] = item.is_directory() ? "/" : readFile(item.path());
        if (item.is_directory()) {
            for (const auto& [name, contents] : manifest(item.path()))
                found[key + "/" + name] = contents;
        }
    }
    return found;
}

// The archive's placed item as the trash lists it: "box" holding all, or
// "pack" alone.
Manifest placedInTrash(bool several)
{
    Manifest found{{"0", "/"}};
    for (const auto& [name, contents] : archived(several)) {
        if (several)
            found["0/" + name] = contents;
        else if (name != "pack")
            found["0" + name.substr(4)] = contents;
    }
    return found;
}

}  // namespace

// The extraction flushes its journal (the first fdatasync, and fsync of the
// journal's folder), makes its hidden staging folder (the first mkdir),
// writes the entries' folders into it, flushes the file system (syncfs),
// renames the item into place and flushes the folder (the second fsync).
class ExtractionKilledTest : public ::testing::TestWithParam<KillPoint> {};

TEST_P(ExtractionKilledTest, ResumeRollBackAndDiscardLeaveNoStagingAndNothingTwice)
{
    const KillPoint point = GetParam();
    if (test::isKilledChild()) {
        Archive::extractArchive(std::getenv("CORVANE_TEST_ARCHIVE"), std::getenv("CORVANE_TEST_FOLDER"),
                                           point.replace ? ConflictResolution::replace : ConflictResolution::keepBoth);
        return;
    }
    for (const RecoveryChoice choice : {RecoveryChoice::resume, RecoveryChoice::rollBack, RecoveryChoice::discard}) {
        SCOPED_TRACE(nameOf(choice));
        TempTree tree;
        const Path archive = tree / "box.zip";
        writeArchive(archive, point.several);
        const Path folder = tree.folder("dest");
        tree.file("dest/kept.txt", "kept");
        Manifest untouched{{"kept.txt", "kept"}};
        if (point.replace) {
            tree.file("dest/pack/old.txt", "old");
            untouched.insert({{"pack", "/"}, {"pack/old.txt", "old"}});
        }
        // The child inherits it: both trash into the test's own trash.
        const test::ScopedEnv dataHome("XDG_DATA_HOME", (tree / "data").native());
        const Path jobs = tree.folder("state/corvane/jobs");
        ASSERT_TRUE(test::runKilledChild(point.killAt, tree / "state",
                                         {{"CORVANE_TEST_ARCHIVE", archive.native()},
                                          {"CORVANE_TEST_FOLDER", folder.native()}}));

        const Recovery found = findInterruptedJobs(jobs);
        ASSERT_EQ(found.jobs.size(), 1u);
        const JournalItem& item = found.jobs.front().record.items.front();
        EXPECT_EQ(!item.placed.empty() && fs::exists(item.placed), point.placed);
        const Job::Snapshot snapshot = recoverNow(found.jobs.front().record, choice);
        EXPECT_EQ(snapshot.state, JobState::finished);
        EXPECT_TRUE(snapshot.skipped.empty());
        const bool arrives = choice == RecoveryChoice::resume || (choice == RecoveryChoice::discard && point.placed);
        EXPECT_EQ(manifest(folder), arrives ? withExtracted(point.several) : untouched);
        // Roll Back sends what was placed to the trash: the name may hold
        // the user's own item by now.
        const Manifest replaced{{"0", "/"}, {"0/old.txt", "old"}};
        const bool rolledBack = choice == RecoveryChoice::rollBack && point.placed;
        EXPECT_EQ(trashed(tree / "data"), arrives && point.replace ? replaced
                                          : rolledBack           ? placedInTrash(point.several)
                                                                 : Manifest{});
        EXPECT_TRUE(findInterruptedJobs(jobs).jobs.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(KillPoints, ExtractionKilledTest,
                         ::testing::Values(KillPoint{"fdatasync:1", false, false},
                                           KillPoint{"mkdir:1", false, false}, KillPoint{"mkdir:4", false, false},
                                           KillPoint{"syncfs:1", false, false},
                                           KillPoint{"renameat2:1", false, false},
                                           KillPoint{"fsync:2", false, true},
                                           KillPoint{"mkdir:4", true, false}, KillPoint{"renameat2:1", true, false},
                                           KillPoint{"fsync:2", true, true},
                                           KillPoint{"renameat2:1", false, false, true},
                                           KillPoint{"renameat2:2", false, false, true},
                                           KillPoint{"fsync:2", false, true, true}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.killAt) + (info.param.several ? "Several" : "")
                                                + (info.param.replace ? "Replace" : "");
                             std::replace(name.begin(), name.end(), ':', '_');
                             return name;
                         });

namespace {

// A journal as an extraction of `archive` into `dest` writes it up to its
// staging folder.
JobJournal startedJournal(TempTree& tree, const Path& archive, const Path& dest, JournalResolution resolution)
{
    JobJournal journal(JournalKind::extract, dest, tree.folder("jobs"));
    journal.source(0, archive, 10, 0);
    journal.folder(dest);
    journal.resolution(0, resolution);
    journal.copying(0, dest / Journal::temporaryName(".cvextract-", journal.id(), "0"));
    return journal;
}

std::string firstSkipped(const Job::Snapshot& snapshot)
{
    if (snapshot.skipped.empty())
        return {};
    try {
        std::rethrow_exception(snapshot.skipped.front().error);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

}  // namespace

// Roll Back takes away only what holds the placed name with the recorded
// device, inode and birth time: a freed inode number is soon given out
// again, and the user's own item under the name is spared and listed.
TEST(ExtractionRecoveryTest, RollBackSparesAnItemThatIsNotThePlacedOne)
{
    struct Case {
        const char* label;
        bool identity;        // the record holds device and birth time
        std::int64_t bornLater;  // the item at the name was born this much after the placed one
        bool takenAway;
        bool listed;  // spared though it may be the placed item
    };
    const Case cases[] = {
        {"the placed item", true, 0, true, false},
        {"same inode number, born later", true, 1, false, true},
        {"inode number alone recorded", false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        const test::ScopedEnv dataHome("XDG_DATA_HOME", (tree / "data").native());
        const Path dest = tree.folder("dest");
        JobJournal journal = startedJournal(tree, tree / "a.zip", dest, JournalResolution::keepBoth);
        const Path mine = tree.file("dest/photos/mine.txt", "mine");
        const ItemIdentity found = identityAt(dest / "photos");
        journal.placed(0, dest / "photos", 0, 0, found.inode, c.identity ? found.device : 0,
                       found.birthNs - c.bornLater);

        const Job::Snapshot snapshot = recoverNow(Journal::read(journal.file()), RecoveryChoice::rollBack);
        EXPECT_EQ(fs::exists(mine), !c.takenAway);
        EXPECT_EQ(trashed(tree / "data").size(), c.takenAway ? 2u : 0u);
        EXPECT_EQ(snapshot.skipped.size(), c.listed ? 1u : 0u);
    }
}

// Resume extracts again with the legacy name encoding the job was given.
TEST(ExtractionRecoveryTest, ResumeDecodesNamesAsTheJobDid)
{
    const std::string nihon = "\x93\xfa\x96\x7b.txt";  // "日本.txt" in CP932, no UTF-8 flag
    TempTree tree;
    const Path archive = tree / "names.zip";
    writeBytes(archive, rawZip({{nihon, "x", 0}}));
    const Path dest = tree.folder("dest");
    Path journalFile;
    Archive::extractArchive(archive, tree.folder("first"), ConflictResolution::keepBoth, nullptr,
                                       LegacyNameEncoding::cp932, &journalFile);
    EXPECT_EQ(Journal::read(journalFile).legacyNames, "cp932");

    JobJournal journal = startedJournal(tree, archive, dest, JournalResolution::keepBoth);
    journal.legacyNames("cp932");
    recoverNow(Journal::read(journal.file()), RecoveryChoice::resume);
    EXPECT_EQ(readFile(dest / "\xe6\x97\xa5\xe6\x9c\xac.txt"), "x");
}

// The destination is there but is another folder (an empty mount point, its
// disk not mounted): the job waits; Resume extracts nothing onto the disk
// under the mount point.
TEST(ExtractionRecoveryTest, AJobWhoseDestinationIsAwayWaitsForIt)
{
    TempTree tree;
    const Path archive = tree / "box.zip";
    writeArchive(archive, false);
    const Path dest = tree.folder("mnt");
    const Path file = startedJournal(tree, archive, dest, JournalResolution::keepBoth).file();
    fs::rename(dest, tree / "disk");
    tree.folder("mnt");

    Recovery found = findInterruptedJobs(tree / "jobs");
    ASSERT_EQ(found.jobs.size(), 1u);
    EXPECT_FALSE(found.jobs.front().destinationPresent);
    EXPECT_EQ(recoverNow(found.jobs.front().record, RecoveryChoice::resume).state, JobState::failed);
    EXPECT_TRUE(fs::is_empty(dest));

    fs::remove(dest);
    fs::rename(tree / "disk", dest);
    found = findInterruptedJobs(tree / "jobs");
    ASSERT_EQ(found.jobs.size(), 1u);
    EXPECT_TRUE(found.jobs.front().destinationPresent);
    EXPECT_EQ(recoverNow(found.jobs.front().record, RecoveryChoice::resume).state, JobState::finished);
    EXPECT_EQ(readFile(dest / "pack/d0/f.txt"), "file 0");
}

// The item a Replace sent to the trash comes back only when the trash entry
// is the one the job made (its place, and trashed after the job began: trash
// names are given out again once emptied), found in the trash when the job
// died before recording where; when it cannot come back, it is listed.
TEST(ExtractionRecoveryTest, RollBackRestoresOnlyTheItemTheReplaceTrashed)
{
    struct Case {
        const char* label;
        const char* trashedFrom;  // the entry's place, under dest
        bool recorded;            // the journal says where in the trash it went
        bool before;              // trashed before the job began
        bool nameTaken;
        const char* skipped;      // "" when restored
    };
    const Case cases[] = {
        {"recorded", "pack", true, false, false, ""},
        {"not recorded, found in the trash", "pack", false, false, false, ""},
        {"trash name now another item's", "other", true, false, false, "No such file"},
        {"trashed before the job", "pack", true, true, false, "No such file"},
        {"not recorded, only older entries", "pack", false, true, false, "No such file"},
        {"name taken", "pack", true, false, true, "File exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        const test::ScopedEnv dataHome("XDG_DATA_HOME", (tree / "data").native());
        const Path dest = tree.folder("dest");
        tree.file(std::string("dest/") + c.trashedFrom + "/old.txt", "old");
        JobJournal journal = startedJournal(tree, tree / "a.zip", dest, JournalResolution::replace);
        journal.replacing(0, dest / "pack");
        const Path inTrash = Trash::moveToTrash(dest / c.trashedFrom);
        if (c.before) {
            const Path info = tree / "data/Trash/info" / (lastComponent(inTrash) + ".trashinfo");
            const std::string text = readFile(info);
            const std::size_t date = text.find("DeletionDate=") + 13;
            writeBytes(info, text.substr(0, date) + "2020-01-01T00:00:00\n");
        }
        if (c.recorded)
            journal.replaced(0, inTrash);
        if (c.nameTaken)
            tree.file("dest/pack", "user's own");

        const Job::Snapshot snapshot = recoverNow(Journal::read(journal.file()), RecoveryChoice::rollBack);
        EXPECT_NE(firstSkipped(snapshot).find(c.skipped), std::string::npos) << firstSkipped(snapshot);
        const bool restored = std::string(c.skipped).empty();
        EXPECT_EQ(snapshot.skipped.size(), restored ? 0u : 1u);
        EXPECT_EQ(fs::exists(dest / "pack/old.txt"), restored);
        EXPECT_EQ(fs::exists(inTrash), !restored);
    }
}

}  // namespace corvane
