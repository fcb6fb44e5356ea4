#include <gtest/gtest.h>

#include <fstream>

#include <QSignalSpy>

#include "app/models/trash/trash_model.h"
#include "core/trash.h"
#include "support/other_file_system.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::invalidUtf8Name;
using test::readFile;
using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

class TrashModelTest : public ::testing::Test {
protected:
    TrashModel::Item itemFor(TrashModel& model, const Path& original)
    {
        for (const auto& item : model.items()) {
            if (item.originalPath == original)
                return item;
        }
        ADD_FAILURE() << "not in the trash: " << original;
        return {};
    }
    bool settled(TrashModel& model) { return waitUntil([&] { return !model.isLoading(); }); }

    TempTree m_data;
    test::ScopedEnv m_env{"XDG_DATA_HOME", (m_data / "share").native()};
    TempTree m_tree;
};

TEST_F(TrashModelTest, FollowsTrashingAnywhereAndRestoresWithTheConflictAnswer)
{
    TrashModel model;  // the home trash does not exist yet
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(model.isEmpty());

    const Path odd = m_tree.file("docs/" + invalidUtf8Name(), "odd");
    const Path report = m_tree.file("docs/report.txt", "old");
    Trash::moveToTrash(odd);
    Trash::moveToTrash(report);
    ASSERT_TRUE(waitUntil([&] { return model.items().size() == 2; }));

    // The original name is taken meanwhile; the folder itself is gone.
    fs::remove_all(m_tree / "docs");
    m_tree.file("docs/report.txt", "new");
    const std::vector<TrashModel::Item> both{itemFor(model, odd), itemFor(model, report)};
    ASSERT_EQ(model.conflicts(both).size(), 1u);

    QSignalSpy finished(&model, &TrashModel::finished);
    model.restore(both, ConflictResolution::keepBoth);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(model.errorMessage().has_value());
    EXPECT_EQ(readFile(odd), "odd");
    EXPECT_EQ(readFile(m_tree / "docs/report.txt"), "new");
    EXPECT_EQ(readFile(m_tree / "docs/report copy.txt"), "old");
    ASSERT_TRUE(waitUntil([&] { return model.isEmpty(); }));
}

TEST_F(TrashModelTest, ReplaceTrashesWhatHoldsTheNameAndSkipLeavesTheItemInTheTrash)
{
    const Path file = m_tree.file("a.txt", "trashed");
    Trash::moveToTrash(file);
    m_tree.file("a.txt", "current");
    TrashModel model;
    ASSERT_TRUE(settled(model));
    const auto item = itemFor(model, file);

    TrashModel::restoreItem(item, ConflictResolution::skip);
    EXPECT_EQ(readFile(file), "current");
    EXPECT_TRUE(fs::exists(item.location));

    TrashModel::restoreItem(item, ConflictResolution::replace);
    EXPECT_EQ(readFile(file), "trashed");
    EXPECT_FALSE(fs::exists(item.infoFile));
    model.reload();
    ASSERT_TRUE(settled(model));
    ASSERT_EQ(model.items().size(), 1u);  // the replaced one went to the trash
    EXPECT_EQ(readFile(model.items()[0].location), "current");
}

TEST_F(TrashModelTest, EraseDeletesTheRestAndNamesWhatFailed)
{
    Trash::moveToTrash(m_tree.file("one.txt", "1"));
    Trash::moveToTrash(m_tree.file("two.txt", "2"));
    TrashModel model;
    ASSERT_TRUE(settled(model));
    auto items = model.items();
    ASSERT_EQ(items.size(), 2u);
    // One entry points at a file that cannot be removed, even by root.
    TrashModel::Item bogus = items[0];
    bogus.location = "/proc/version";
    bogus.infoFile = m_tree / "bogus.trashinfo";
    items.insert(items.begin(), bogus);

    QSignalSpy finished(&model, &TrashModel::finished);
    model.erase(items);
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->contains("version")) << model.errorMessage()->toStdString();
    ASSERT_TRUE(waitUntil([&] { return model.isEmpty(); }));
}

}  // namespace corvane

namespace corvane {

// What another trash tool put in the trash, here and on another mount, lists
// and restores; afterwards that tool no longer lists it either.
TEST_F(TrashModelTest, ItemsTrashedByAnotherToolOnAnyMountRestore)
{
    if (std::system("command -v trash-put >/dev/null && command -v trash-list >/dev/null") != 0)
        GTEST_SKIP() << "trash-cli is not installed";
    const test::OtherFileSystemFolder mount(m_tree.root());
    std::vector<Path> originals{m_tree.file("local note.txt", "here")};
    if (!mount.path().empty()) {
        originals.push_back(mount.path() / "on mount.txt");
        std::ofstream(originals.back()) << "there";
    }
    for (const Path& original : originals)
        ASSERT_EQ(std::system(("trash-put '" + original.native() + "'").c_str()), 0);

    TrashModel model;
    ASSERT_TRUE(waitUntil([&] { return model.items().size() >= originals.size(); }));
    std::vector<TrashModel::Item> ours;
    for (const Path& original : originals)
        ours.push_back(itemFor(model, original));
    QSignalSpy finished(&model, &TrashModel::finished);
    model.restore(ours, ConflictResolution::skip);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(model.errorMessage().has_value());
    for (const Path& original : originals) {
        EXPECT_TRUE(fs::exists(original)) << original;
        EXPECT_NE(std::system(("trash-list 2>/dev/null | grep -qF '" + original.native() + "'").c_str()), 0)
            << "still listed by trash-list: " << original;
    }
}

}  // namespace corvane
