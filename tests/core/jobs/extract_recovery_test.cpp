// An extraction killed at any point, then finished, undone or let go from its
// journal.
#include <gtest/gtest.h>

#include <map>

#include "core/archive/archive_test_support.h"
#include "core/jobs/recovery.h"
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

}  // namespace

// The extraction makes its hidden staging folder (the first mkdir), writes
// the entries' folders into it, flushes the file system (syncfs), renames
// the item into place and flushes the folder (the first fsync).
class ExtractionKilledTest : public ::testing::TestWithParam<KillPoint> {};

TEST_P(ExtractionKilledTest, ResumeRollBackAndDiscardLeaveNoStagingAndNothingTwice)
{
    const KillPoint point = GetParam();
    if (test::isKilledChild()) {
        FileSystemService().extractArchive(std::getenv("CORVANE_TEST_ARCHIVE"), std::getenv("CORVANE_TEST_FOLDER"),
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
        const Manifest replaced{{"0", "/"}, {"0/old.txt", "old"}};
        EXPECT_EQ(trashed(tree / "data"), arrives && point.replace ? replaced : Manifest{});
        EXPECT_TRUE(findInterruptedJobs(jobs).jobs.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(KillPoints, ExtractionKilledTest,
                         ::testing::Values(KillPoint{"mkdir:1", false, false}, KillPoint{"mkdir:4", false, false},
                                           KillPoint{"syncfs:1", false, false},
                                           KillPoint{"renameat2:1", false, false},
                                           KillPoint{"fsync:1", false, true},
                                           KillPoint{"mkdir:4", true, false}, KillPoint{"renameat2:1", true, false},
                                           KillPoint{"fsync:1", true, true},
                                           KillPoint{"renameat2:1", false, false, true},
                                           KillPoint{"renameat2:2", false, false, true},
                                           KillPoint{"fsync:2", false, true, true}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.killAt) + (info.param.several ? "Several" : "")
                                                + (info.param.replace ? "Replace" : "");
                             std::replace(name.begin(), name.end(), ':', '_');
                             return name;
                         });

}  // namespace corvane
