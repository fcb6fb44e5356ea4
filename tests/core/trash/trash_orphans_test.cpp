#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "core/trash/trash_contents.h"
#include "support/temp_tree.h"

namespace corvane {

using test::entriesOf;
using test::TempTree;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Where a child process of this binary finds the trash folder it empties.
constexpr const char* childTrashVariable = "CORVANE_TEST_TRASH_TO_EMPTY";

std::vector<std::string> listedNames(const Path& trash)
{
    std::vector<std::string> names;
    for (const Trash::TrashedItem& item : Trash::listFolder(trash))
        names.push_back(item.location.filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

void writeEntry(const Path& trash, const std::string& name)
{
    std::ofstream(trash / "info" / (name + ".trashinfo"))
        << "[Trash Info]\nPath=/tmp/" << name << "\nDeletionDate=2026-01-02T03:04:05\n";
}

void makeOld(const Path& path)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Runs the child below on `trash` in a process of its own, killed at the
// call `killAt` ("unlink:2"; empty: never); true when it was killed.
bool emptyInChild(const Path& trash, const std::string& killAt)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childTrashVariable), QString::fromStdString(trash.native()));
    if (!killAt.empty()) {
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CORVANE_KILL_AT_LIBRARY));
        environment.insert(QStringLiteral("CORVANE_KILL_AT"), QString::fromStdString(killAt));
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TrashKillChild.DISABLED_EmptiesTheTrash"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the child did not end";
        return false;
    }
    const bool killed = child.exitStatus() == QProcess::CrashExit;
    if (!killed) {
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    }
    return killed;
}

}  // namespace

// Only run by emptyInChild: deletes for good every item of the trash folder
// it is given, one after another, in name order.
TEST(TrashKillChild, DISABLED_EmptiesTheTrash)
{
    const char* trash = std::getenv(childTrashVariable);
    ASSERT_NE(trash, nullptr);
    std::vector<Trash::TrashedItem> items = Trash::listFolder(trash);
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
    for (const Trash::TrashedItem& item : items)
        Trash::erase(item);
}

struct KillCase {
    const char* killAt;  // the call the emptying dies at; empty: it ends
    std::vector<std::string> listed;
    std::vector<std::string> entries;  // info/ right after, before the start-up cleanup
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << (*c.killAt ? c.killAt : "no kill");
}

class TrashKillTest : public ::testing::TestWithParam<KillCase> {};

// Emptying the trash killed at any removal leaves every item either whole
// (still listed and restorable), half-deleted but still listed with its
// entry, or gone with at most an entry left over that is never listed and
// goes at the next start: never an item without its entry, which no trash
// tool would show again.
TEST_P(TrashKillTest, AKillAtAnyRemovalNeverLeavesAnItemWithoutItsEntry)
{
    const KillCase& c = GetParam();
    TempTree tree({"Trash/files/", "Trash/info/"});
    const Path trash = tree / "Trash";
    tree.file("Trash/files/a", "alpha");
    tree.file("Trash/files/d/x", "inside");
    writeEntry(trash, "a");
    writeEntry(trash, "d");

    EXPECT_EQ(emptyInChild(trash, c.killAt), *c.killAt != '\0');
    EXPECT_EQ(listedNames(trash), c.listed);
    EXPECT_EQ(entriesOf(trash / "info"), c.entries);
    for (const std::string& item : entriesOf(trash / "files"))
        EXPECT_TRUE(fs::exists(trash / "info" / (item + ".trashinfo"))) << item << " lost its entry";

    EXPECT_EQ(Trash::removeOrphanEntries({trash}, 0s), int(c.entries.size() - c.listed.size()));
    std::vector<std::string> expected;
    for (const std::string& name : c.listed)
        expected.push_back(name + ".trashinfo");
    EXPECT_EQ(entriesOf(trash / "info"), expected);
    EXPECT_EQ(listedNames(trash), c.listed);
}

INSTANTIATE_TEST_SUITE_P(
    KillPoints, TrashKillTest,
    ::testing::Values(KillCase{"unlink:1", {"a", "d"}, {"a.trashinfo", "d.trashinfo"}},
                      KillCase{"unlink:2", {"d"}, {"a.trashinfo", "d.trashinfo"}},
                      KillCase{"unlinkat:1", {"d"}, {"d.trashinfo"}},
                      KillCase{"rmdir:1", {"d"}, {"d.trashinfo"}},
                      KillCase{"unlink:3", {}, {"d.trashinfo"}},
                      KillCase{"", {}, {}}),
    [](const ::testing::TestParamInfo<KillCase>& info) {
        std::string name = *info.param.killAt ? info.param.killAt : "none";
        std::replace(name.begin(), name.end(), ':', '_');
        return name;
    });

// Only entries whose item is missing go, and only real .trashinfo files
// old enough not to belong to an item arriving right now.
TEST(TrashOrphansTest, OnlyOldEntriesOfMissingItemsAreRemovedAndNoLinkIsFollowed)
{
    TempTree tree({"Trash/files/", "Trash/info/", "outside/"});
    const Path trash = tree / "Trash";
    for (const char* name : {"orphan", "kept", "dangling", "young", "folder kept"})
        writeEntry(trash, name);
    tree.file("Trash/files/kept", "k");
    tree.folder("Trash/files/folder kept");
    tree.symlink("Trash/files/dangling", "nowhere");
    tree.file("outside/real.trashinfo", "not ours");
    tree.symlink("Trash/info/linked.trashinfo", tree / "outside/real.trashinfo");
    tree.folder("Trash/info/folder.trashinfo");
    tree.file("Trash/info/notes.txt", "n");
    tree.file("Trash/info/.trashinfo", "");
    for (const std::string& entry : entriesOf(trash / "info"))
        if (entry != "young.trashinfo")
            makeOld(trash / "info" / entry);

    EXPECT_EQ(Trash::removeOrphanEntries({trash}, 10min), 1);
    EXPECT_EQ(entriesOf(trash / "info"),
              (std::vector<std::string>{".trashinfo", "dangling.trashinfo", "folder kept.trashinfo",
                                        "folder.trashinfo", "kept.trashinfo", "linked.trashinfo", "notes.txt",
                                        "young.trashinfo"}));
    EXPECT_EQ(test::readFile(tree / "outside/real.trashinfo"), "not ours");
    EXPECT_EQ(entriesOf(trash / "files"), (std::vector<std::string>{"dangling", "folder kept", "kept"}));

    // With files/ not a real folder, nothing can be told missing: all stay.
    fs::rename(trash / "files", tree / "outside/files");
    tree.symlink("Trash/files", tree / "outside/files");
    EXPECT_EQ(Trash::removeOrphanEntries({trash}, 0s), 0);
    EXPECT_EQ(entriesOf(trash / "info").size(), 8u);
}

}  // namespace corvane
