#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <QClipboard>
#include <QGuiApplication>

#include "app/models/actions/pane_actions.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

class PaneActionsTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear();
        left()->navigate(tree / "left");
        right()->navigate(tree / "right");
        ASSERT_TRUE(waitUntil([&] { return !left()->isLoading() && !right()->isLoading(); }));
    }
    TabModel* left() { return workspace.panes()[0]->activeTab(); }
    TabModel* right() { return workspace.panes()[1]->activeTab(); }
    FileItemList leftItems(std::initializer_list<const char*> names)
    {
        FileItemList out;
        for (const char* name : names)
            for (const FileItem& item : left()->items())
                if (item.name == name)
                    out.push_back(item);
        return out;
    }
    bool idle() { return waitUntil([&] { return actions.transfers().empty(); }); }
    // left/big: 256 MiB of real data, so that no file system shortcut finishes
    // a copy of it at once; listed in the left pane when this returns.
    void addBigFile()
    {
        {
            std::ofstream out(tree / "left" / "big", std::ios::binary);
            const std::string chunk(1 << 20, 'x');
            for (int i = 0; i < 256; ++i)
                out << chunk;
        }
        left()->reload();
        ASSERT_TRUE(waitUntil([&] { return !leftItems({"big"}).empty(); }));
    }

    TempTree tree{"left/", "left/a", "left/b", "left/c", "left/dir/", "left/dir/inner", "right/"};
    TempTree trashHome;
    test::ScopedEnv env{"XDG_DATA_HOME", trashHome.root().native()};
    WorkspaceModel workspace{false};
    PaneActions actions{&workspace, workspace.panes()[0], nullptr};
};

TEST_F(PaneActionsTransferTest, WithoutCollisionsItStartsAtOnceAndReloadsBothPanes)
{
    std::vector<int> dones;
    QObject::connect(&actions, &PaneActions::transferProgressChanged, [&] {
        if (actions.transferProgress())
            dones.push_back(actions.transferProgress()->done);
    });
    const int leftLoads = left()->reloadCount(), rightLoads = right()->reloadCount();
    actions.requestTransfer(leftItems({"a", "b", "c"}), tree / "right", TransferOperation::copy);
    EXPECT_FALSE(actions.pendingTransfer().has_value());
    ASSERT_TRUE(actions.transferProgress().has_value());
    EXPECT_EQ(actions.transferProgress()->total, 3);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(actions.transferProgress().has_value());
    EXPECT_EQ(dones.front(), 0);
    EXPECT_EQ(dones.back(), 3);
    EXPECT_EQ(left()->reloadCount(), leftLoads + 1);
    EXPECT_EQ(right()->reloadCount(), rightLoads + 1);
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(fs::exists(tree / "right" / name)) << name;
}

TEST_F(PaneActionsTransferTest, CollisionsAskOnceAndTheAnswerAppliesToAll)
{
    tree.file("right/b", "old");
    tree.file("left/b", "new");
    struct Case { ConflictResolution answer; std::string expectedB; bool copyNamed; };
    const Case cases[] = {
        {ConflictResolution::skip, "old", false},
        {ConflictResolution::keepBoth, "old", true},
        {ConflictResolution::replace, "new", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        fs::remove(tree / "right" / "a");
        fs::remove(tree / "right" / "b copy");
        tree.file("right/b", "old");
        actions.requestTransfer(leftItems({"a", "b"}), tree / "right", TransferOperation::copy);
        ASSERT_TRUE(actions.pendingTransfer().has_value());
        EXPECT_EQ(actions.pendingTransfer()->items.size(), 2u);
        EXPECT_TRUE(actions.transfers().empty());
        actions.resolvePendingTransfer(c.answer);
        EXPECT_FALSE(actions.pendingTransfer().has_value());
        ASSERT_TRUE(idle());
        EXPECT_TRUE(fs::exists(tree / "right" / "a"));
        EXPECT_EQ(test::readFile(tree / "right" / "b"), c.expectedB);
        EXPECT_EQ(fs::exists(tree / "right" / "b copy"), c.copyNamed);
    }
    EXPECT_FALSE(actions.errorMessage().has_value());
}

TEST_F(PaneActionsTransferTest, FirstErrorStopsTheTransfer)
{
    FileItemList items = leftItems({"a"});
    items.push_back(FileItem{tree / "left" / "vanished", "vanished", false, 0, TimePoint{}, false});
    items.push_back(leftItems({"c"})[0]);
    actions.requestTransfer(items, tree / "right", TransferOperation::copy);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(actions.errorMessage().has_value());
    EXPECT_TRUE(actions.errorMessage()->contains("vanished"));
    EXPECT_TRUE(fs::exists(tree / "right" / "a"));
    EXPECT_FALSE(fs::exists(tree / "right" / "c"));
}

TEST_F(PaneActionsTransferTest, CancelInsideALargeFileLeavesNoPartialFile)
{
    ASSERT_NO_FATAL_FAILURE(addBigFile());
    actions.requestTransfer(leftItems({"big", "a"}), tree / "right", TransferOperation::copy);
    // Cancel once the big file is part-way through.
    ASSERT_TRUE(waitUntil([&] {
        return actions.transfers().empty() || (actions.transferProgress() && actions.transferProgress()->bytesDone > 0);
    }));
    if (actions.transfers().empty() || actions.transferProgress()->done > 0)
        GTEST_SKIP() << "the copy finished before it could be cancelled";
    actions.cancelTransfer();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(actions.errorMessage().has_value());
    EXPECT_FALSE(fs::exists(tree / "right" / "a"));
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::directory_iterator(tree / "right"))
        leftovers.push_back(entry.path().filename());
    EXPECT_TRUE(leftovers.empty()) << leftovers.front();
}

TEST_F(PaneActionsTransferTest, TwoTransfersKeepTheirOwnProgressAndCancel)
{
    ASSERT_NO_FATAL_FAILURE(addBigFile());
    actions.requestTransfer(leftItems({"big"}), tree / "right", TransferOperation::copy);
    TransferJob* slow = actions.transfers().front();
    actions.requestTransfer(leftItems({"a"}), tree / "left" / "dir", TransferOperation::copy);
    ASSERT_EQ(actions.transfers().size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return actions.transfers().size() < 2; }));
    if (actions.transfers().empty())
        GTEST_SKIP() << "the large copy finished first";
    // The small one finished; the large one still shows its own progress.
    EXPECT_EQ(actions.transfers().front(), slow);
    ASSERT_TRUE(actions.transferProgress().has_value());
    EXPECT_EQ(actions.transferProgress()->total, 1);
    actions.cancelTransfer();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(actions.transferProgress().has_value());
    EXPECT_TRUE(fs::exists(tree / "left" / "dir" / "a"));
}

// Two pastes of one large file started back to back copy side by side; the
// one that finishes second finds the name taken and keeps both.
TEST_F(PaneActionsTransferTest, TwoPastesOfOneNameBothComplete)
{
    ASSERT_NO_FATAL_FAILURE(addBigFile());
    workspace.writeClipboard({tree / "left" / "big"}, ClipboardOperation::copy);
    actions.paste(tree / "right");
    actions.paste(tree / "right");
    EXPECT_FALSE(actions.pendingTransfer().has_value());
    ASSERT_TRUE(idle());
    EXPECT_FALSE(actions.errorMessage().has_value()) << actions.errorMessage()->toStdString();
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(tree / "right")) {
        names.insert(entry.path().filename());
        EXPECT_EQ(entry.file_size(), std::uintmax_t(256) << 20) << entry.path();
    }
    EXPECT_EQ(names, (std::set<std::string>{"big", "big copy"}));
}

TEST_F(PaneActionsTransferTest, PasteAfterCutMovesOnceAndAfterCopyRepeats)
{
    workspace.writeClipboard({tree / "left" / "a"}, ClipboardOperation::copy);
    actions.paste(tree / "right");
    ASSERT_TRUE(idle());
    actions.paste(tree / "right");
    // The second paste collides with the first copy and asks.
    ASSERT_TRUE(actions.pendingTransfer().has_value());
    actions.resolvePendingTransfer(ConflictResolution::keepBoth);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(fs::exists(tree / "right" / "a copy"));
    EXPECT_TRUE(workspace.clipboard().has_value());

    workspace.writeClipboard({tree / "left" / "b"}, ClipboardOperation::move);
    actions.paste(tree / "right");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(fs::exists(tree / "left" / "b"));
    EXPECT_TRUE(fs::exists(tree / "right" / "b"));
    EXPECT_FALSE(workspace.clipboard().has_value());
    actions.paste(tree / "right");  // nothing left to paste
    EXPECT_TRUE(actions.transfers().empty());
    EXPECT_FALSE(actions.pendingTransfer().has_value());
    EXPECT_FALSE(actions.errorMessage().has_value());
}

TEST_F(PaneActionsTransferTest, DropsCarryTheDraggedSelectionAndSkipTheirOwnFolder)
{
    workspace.setDraggingURLs({tree / "left" / "a", tree / "left" / "b"});
    actions.handleDrop({tree / "left" / "a"}, tree / "right", Qt::ControlModifier);
    EXPECT_TRUE(workspace.draggingURLs().empty());
    ASSERT_TRUE(idle());
    EXPECT_TRUE(fs::exists(tree / "right" / "b"));
    EXPECT_TRUE(fs::exists(tree / "left" / "b")) << "Ctrl copies";

    // Onto the folder that holds them, or a folder onto its own row: nothing.
    actions.handleDrop({tree / "left" / "c"}, tree / "left", Qt::NoModifier);
    const FileItem dir = leftItems({"dir"})[0];
    actions.handleDropIntoFolder({dir.url}, dir, left(), Qt::NoModifier);
    EXPECT_TRUE(actions.transfers().empty());
    EXPECT_FALSE(actions.pendingTransfer().has_value());

    // From another program, without Ctrl: exactly the dropped items, moved.
    actions.handleDropIntoFolder({tree / "left" / "c"}, dir, left(), Qt::NoModifier);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(fs::exists(tree / "left" / "dir" / "c"));
    EXPECT_FALSE(fs::exists(tree / "left" / "c"));
}

TEST_F(PaneActionsTransferTest, FileItemsPreferListedRecords)
{
    const FileItemList records = actions.fileItems({tree / "left" / "dir", tree / "right", tree / "nowhere"});
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], leftItems({"dir"})[0]);
    EXPECT_TRUE(records[1].isDirectory);
    EXPECT_EQ(records[1].name, "right");
    EXPECT_EQ(records[2].size, 0);
    EXPECT_EQ(records[2].modificationDate, TimePoint{});
    EXPECT_FALSE(records[2].isDirectory);
}

}  // namespace corvane
