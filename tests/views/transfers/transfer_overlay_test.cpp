#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>

#include "app/models/actions/pane_actions.h"
#include "app/models/settings/app_settings.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/transfers/transfer_overlay.h"
#include "support/scoped_env.h"
#include "support/questions.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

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
        for (std::uint64_t job : actions.transfers())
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
    // One piece of work that runs until it is cancelled, having reported
    // `done` of `total` bytes (nothing when total is 0).
    std::shared_ptr<Job> runUntilCancelled(std::int64_t done, std::int64_t total)
    {
        return actions.runJob(
            JobKind::extract,
            [done, total](Job& job) {
                job.setTotals(1, total);
                job.setBytesDone(done);
                while (!job.isCancelled())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            },
            {}, {}, [](const std::optional<QString>&) {});
    }

    TempTree tree{"left/", "left/a", "left/b", "right1/", "right2/", "single/", "settings/"};
    TempTree trashHome;
    test::ScopedEnv env{"XDG_DATA_HOME", trashHome.root().native()};
    QSettings store{QString::fromStdString((tree / "settings/settings.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    test::TestLanguage language{settings};
    WorkspaceModel workspace{false};
    PaneActions actions{&workspace, workspace.panes()[0], nullptr};
    QWidget area;
    TransferOverlay overlay{&actions, &area};
};

// A single item (one large file, one folder, one archive) shows its progress
// and Cancel like a batch does, once it has run past the delay; what it knows
// of its bytes decides what the bar shows.
TEST_F(TransferOverlayTest, ALongSingleItemShowsProgressAndCancelAfterTheDelay)
{
    struct Case {
        const char* name;
        std::int64_t done, total;
        int barMaximum, barValue;
        const char* label;
    };
    const Case cases[] = {
        {"bytes known", 1'000'000'000, 4'000'000'000, 1000, 250, "1 GB of 4 GB"},
        {"size unknown", 0, 0, 0, 0, "Transferring 0 / 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Job> job = runUntilCancelled(c.done, c.total);
        ASSERT_EQ(overlay.rows().size(), 1u);
        EXPECT_FALSE(overlay.isVisible()) << "a transfer that may end at once does not flash";

        ASSERT_TRUE(waitUntil([&] { return overlay.visibleRowCount() == 1 && job->snapshot().progress.bytesDone == c.done; }));
        ASSERT_TRUE(waitUntil([&] { return overlay.rows().front().label->text() == QString::fromUtf8(c.label); }))
            << overlay.rows().front().label->text().toStdString();
        const TransferOverlay::Row& row = overlay.rows().front();
        EXPECT_TRUE(overlay.isVisible());
        EXPECT_EQ(row.bar->maximum(), c.barMaximum);
        if (c.barMaximum > 0) {
            EXPECT_EQ(row.bar->value(), c.barValue);
        }
        EXPECT_EQ(row.bar->accessibleName(), QString::fromUtf8(c.label));
        EXPECT_EQ(row.cancel->accessibleName(), QStringLiteral("Cancel"));
        EXPECT_TRUE(row.cancel->isVisible());

        row.cancel->click();
        ASSERT_TRUE(waitUntil([&] { return actions.transfers().empty(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(overlay.rows().empty());
        EXPECT_FALSE(overlay.isVisible());
    }
}

// Each copy waits on its question about "big", which its destination
// already holds, and the second waits its turn behind the first onto the
// same disk: both stay in progress for as long as the test looks.
TEST_F(TransferOverlayTest, ShowsEachTransferAndCancelStopsIt)
{
    EXPECT_FALSE(overlay.isVisible());
    addBigFile();
    tree.file("right1/big", "old");
    tree.file("right2/big", "old");
    const FileItemList two = items({"big", "a"});
    actions.requestTransfer(two, tree / "right1", TransferOperation::copy);
    actions.requestTransfer(two, tree / "right2", TransferOperation::copy);
    ASSERT_TRUE(waitUntil([&] { return overlay.visibleRowCount() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return test::openQuestion(*workspace.questions(), QuestionKind::conflict).has_value(); }));
    ASSERT_EQ(actions.transfers().size(), 2u);

    EXPECT_TRUE(overlay.isVisible());
    const TransferOverlay::Row& first = overlay.rows().front();
    EXPECT_EQ(first.bar->width(), 120);
    // Each row names the item it is at, the first after measuring its bytes,
    // the second, not started yet, by what it was given.
    ASSERT_TRUE(waitUntil([&] { return first.label->text().contains(QStringLiteral(" MB")); }));
    EXPECT_TRUE(first.label->text().startsWith(QStringLiteral("“big” · Transferring 0 / 2 · 0 bytes of 268.4 MB")))
        << first.label->text().toStdString();
    EXPECT_EQ(overlay.rows()[1].label->text(), QStringLiteral("“big” · Transferring 0 / 2"));
    EXPECT_EQ(first.bar->accessibleName(), first.label->text());
    EXPECT_EQ(first.cancel->accessibleName(), QStringLiteral("Cancel"));
    EXPECT_TRUE(overlay.geometry().bottom() <= area.height());

    // Cancel the first: it stops and leaves nothing behind; the second,
    // whose turn it is now, goes on to its own question.
    const std::uint64_t second = overlay.rows()[1].job;
    first.cancel->click();
    ASSERT_TRUE(waitUntil([&] { return actions.transfers() == std::vector<std::uint64_t>{second}; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay.rows().size(), 1u);
    EXPECT_EQ(test::readFile(tree / "right1" / "big"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(tree / "right1"), fs::directory_iterator()), 1);

    for (std::uint64_t job : actions.transfers())
        actions.cancelTransfer(job);
    ASSERT_TRUE(waitUntil([&] { return actions.transfers().empty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(overlay.rows().empty());
    EXPECT_FALSE(overlay.isVisible());
}

}  // namespace corvane
