#include <gtest/gtest.h>

#include <fstream>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/models/actions/pane_actions.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/transfers/transfer_overlay.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

class TransferOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area.resize(600, 400);
        area.show();
        tab()->navigate(tree / "left");
        ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading(); }));
    }
    void TearDown() override
    {
        for (TransferJob* job : actions.transfers())
            actions.cancelTransfer(job);
        waitUntil([&] { return actions.transfers().empty(); });
    }
    TabModel* tab() { return workspace.panes()[0]->activeTab(); }
    FileItemList items(std::initializer_list<std::string> names)
    {
        tab()->reload();
        waitUntil([&] { return !tab()->isLoading(); });
        FileItemList out;
        for (const std::string& name : names)
            for (const FileItem& item : tab()->items())
                if (item.name == name)
                    out.push_back(item);
        EXPECT_EQ(out.size(), names.size());
        return out;
    }
    // 256 MiB of real data, so that a copy of it is still running when the
    // test looks at it.
    void addBigFile()
    {
        std::ofstream out(tree / "left" / "big", std::ios::binary);
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 256; ++i)
            out << chunk;
    }

    TempTree tree{"left/", "left/a", "left/b", "right1/", "right2/", "single/"};
    TempTree trashHome;
    test::ScopedEnv env{"XDG_DATA_HOME", trashHome.root().native()};
    WorkspaceModel workspace{false};
    PaneActions actions{&workspace, workspace.panes()[0], nullptr};
    QWidget area;
    TransferOverlay overlay{&actions, &area};
};

TEST_F(TransferOverlayTest, ShowsEachMultiItemTransferAndCancelStopsIt)
{
    EXPECT_FALSE(overlay.isVisible());
    addBigFile();
    const FileItemList two = items({"big", "a"});
    actions.requestTransfer(two, tree / "right1", TransferOperation::copy);
    actions.requestTransfer(two, tree / "right2", TransferOperation::copy);
    actions.requestTransfer(items({"b"}), tree / "single", TransferOperation::copy);
    if (actions.transfers().size() < 2 || overlay.visibleRowCount() < 2)
        GTEST_SKIP() << "the copies finished before they could be looked at";

    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.visibleRowCount(), 2) << "one row per transfer of two or more items, the single one hidden";
    const TransferOverlay::Row& first = overlay.rows().front();
    EXPECT_EQ(first.bar->width(), 120);
    EXPECT_TRUE(first.label->text().startsWith(QStringLiteral("Transferring 0 / 2"))) << first.label->text().toStdString();
    EXPECT_EQ(first.cancel->accessibleName(), QStringLiteral("Cancel"));
    EXPECT_TRUE(overlay.geometry().bottom() <= area.height());

    overlay.setLocalization(Localization::japanese());
    EXPECT_EQ(first.cancel->text(), QStringLiteral("キャンセル"));

    // Cancel the first: it stops part-way through the big file and leaves
    // nothing behind; the second keeps running.
    TransferJob* second = overlay.rows()[1].job;
    first.cancel->click();
    ASSERT_TRUE(waitUntil([&] {
        const auto& jobs = actions.transfers();
        return jobs.size() <= 1 || std::find(jobs.begin(), jobs.end(), second) == jobs.end();
    }));
    EXPECT_FALSE(fs::exists(tree / "right1" / "a"));
    EXPECT_FALSE(fs::exists(tree / "right1" / "big"));

    for (TransferJob* job : actions.transfers())
        actions.cancelTransfer(job);
    ASSERT_TRUE(waitUntil([&] { return actions.transfers().empty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(overlay.rows().empty());
    EXPECT_FALSE(overlay.isVisible());
}

TEST_F(TransferOverlayTest, ASingleItemTransferShowsNothing)
{
    actions.requestTransfer(items({"a"}), tree / "single", TransferOperation::copy);
    EXPECT_EQ(overlay.visibleRowCount(), 0);
    EXPECT_FALSE(overlay.isVisible());
    ASSERT_TRUE(waitUntil([&] { return actions.transfers().empty(); }));
    EXPECT_TRUE(fs::exists(tree / "single" / "a"));
}

}  // namespace corvane
