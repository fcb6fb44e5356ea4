/*
 * Drives the transfers panel over a JobsModel and checks that each job's row follows that job as
 * it runs, pauses, waits, finishes or is cancelled. Each test starts jobs on the model with a work
 * function, finds their rows by job id, presses the row's buttons, and polls with waitUntil until
 * the panel catches up. The jobs' loops never return until the job is cancelled, so they are not
 * run on the test's thread. The helper copy never ends by itself, so every test that starts one
 * cancels it and waits for the panel to drop all rows.
 */
#include <gtest/gtest.h>

#include <thread>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include "app/models/jobs/jobs_model.h"
#include "app/views/transfers/transfers_panel.h"
#include "core/filesystem/errors.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

class TransfersPanelTest : public ::testing::Test {
protected:
    // A copy that has measured 4 GB, done 1 GB, and then waits for Cancel,
    // passing the pause points a real copy passes between chunks.
    std::uint64_t startEndlessCopy()
    {
        // Measures 2 items and 4 GB, then marks 1 GB done before looping. The sources are "big"
        // and "small", copied into "dst"; other tests reuse that destination, which puts them
        // behind this copy.
        return jobs.start(JobKind::copy, [](Job& job) {
                   job.setTotals(2, 4'000'000'000);
                   job.setBytesDone(1'000'000'000);
                   // The loop has no exit of its own, so Cancel is the only thing that ends this
                   // job. The test's pause is honoured inside checkpoint, and the sleep keeps the
                   // loop from spinning.
                   for (;;) {
                       job.checkpoint("big");
                       std::this_thread::sleep_for(std::chrono::milliseconds(2));
                   }
               }, {tree / "big", tree / "small"}, tree / "dst", nullptr)->id();
    }
    // Searches the panel's current rows on every call and returns nullptr when the id has none, as
    // after a Dismiss.
    const TransfersPanel::Row* row(std::uint64_t job)
    {
        for (const TransfersPanel::Row& r : panel.rows())
            if (r.job == job)
                return &r;
        return nullptr;
    }
    // Reads the model's snapshot, so it assumes find has a record for this id.
    JobState state(std::uint64_t job) { return jobs.find(job)->snapshot.state; }

    // Members are built in this order and destroyed in reverse, so the panel is built after the
    // model it is handed and destroyed before it.
    TempTree tree{"dst/"};
    test::TestLanguage language;
    JobsModel jobs;
    TransfersPanel panel{&jobs};
};

TEST_F(TransfersPanelTest, ARunningJobShowsItsProgressAndPausesResumesAndCancels)
{
    panel.show();
    const std::uint64_t job = startEndlessCopy();
    ASSERT_NE(row(job), nullptr);
    // The status is filled in after the job sets its totals, hence the wait; the counts come from
    // setTotals (0 of 2 items) and setBytesDone (1 of 4 GB).
    ASSERT_TRUE(waitUntil([&] { return row(job)->status->text().startsWith(QStringLiteral("Transferring 0 / 2 · 1 GB of 4 GB")); }))
        << row(job)->status->text().toStdString();
    EXPECT_EQ(row(job)->title->text(), QStringLiteral("Copying 2 items to “dst”"));
    // 1 GB done of 4 GB measured is a quarter, and the test expects the bar to stand at 250.
    EXPECT_EQ(row(job)->bar->value(), 250);
    EXPECT_EQ(row(job)->pause->text(), QStringLiteral("Pause"));
    EXPECT_EQ(row(job)->pause->accessibleName(), QStringLiteral("Pause: Copying 2 items to “dst”"));
    // A job that is already running does not show Run Now.
    EXPECT_FALSE(row(job)->runNow->isVisibleTo(&panel));

    // One button both pauses and resumes: after a pause it reads Resume, and a second click brings
    // the job back to running.
    row(job)->pause->click();
    ASSERT_TRUE(waitUntil([&] { return row(job)->status->text() == QStringLiteral("Paused"); }));
    EXPECT_EQ(state(job), JobState::paused);
    EXPECT_EQ(row(job)->pause->text(), QStringLiteral("Resume"));
    row(job)->pause->click();
    ASSERT_TRUE(waitUntil([&] { return state(job) == JobState::running; }));
    EXPECT_EQ(row(job)->pause->text(), QStringLiteral("Pause"));

    // Switching the language relabels rows that already exist without a wait. It is switched back
    // so later text checks read English.
    language.set(AppLanguage::japanese);
    EXPECT_EQ(row(job)->title->text(), QStringLiteral("2 項目 を「dst」にコピー"));
    EXPECT_EQ(row(job)->pause->text(), QStringLiteral("一時停止"));
    EXPECT_EQ(row(job)->cancel->text(), QStringLiteral("キャンセル"));
    language.set(AppLanguage::english);

    // A cancelled job's row leaves the panel, so an empty row list means the endless copy has
    // ended.
    row(job)->cancel->click();
    ASSERT_TRUE(waitUntil([&] { return panel.rows().empty(); }));
}

TEST_F(TransfersPanelTest, AQueuedJobRunsNowAndAJobThatSkippedItemsStaysUntilDismissed)
{
    const std::uint64_t first = startEndlessCopy();
    // Copies one item into the same "dst" as the endless copy, skipping it with a
    // permission_denied error and reaching the end without copying anything.
    const std::uint64_t second = jobs.start(JobKind::copy, [&](Job& job) {
        job.setTotals(1, 0);
        job.addSkipped({tree / "locked.txt", std::make_exception_ptr(std::filesystem::filesystem_error(
                                                  "cannot open", tree / "locked.txt",
                                                  std::make_error_code(std::errc::permission_denied)))});
        job.itemDone();
    }, {tree / "locked.txt"}, tree / "dst", nullptr)->id();
    // The endless copy ahead never finishes, so the second job waits, and only a waiting job shows
    // Run Now.
    ASSERT_TRUE(waitUntil([&] { return jobs.find(second)->waitingForDisk; }));
    EXPECT_TRUE(row(second)->runNow->isVisibleTo(&panel));
    EXPECT_EQ(row(second)->status->text(), QStringLiteral("Waiting for the transfer ahead onto this disk"));

    // Run Now starts the waiting job without stopping the job ahead of it.
    row(second)->runNow->click();
    ASSERT_TRUE(waitUntil([&] { return isOver(state(second)); }));
    EXPECT_EQ(state(first), JobState::running);
    ASSERT_NE(row(second), nullptr);
    // A job that skipped items stays listed after it ends, naming each skipped file with the
    // reason taken from its error code.
    EXPECT_EQ(row(second)->status->text(), QStringLiteral("Done; 1 skipped:"));
    EXPECT_EQ(row(second)->skipped->text(), QStringLiteral("“locked.txt”: Permission denied"));
    EXPECT_EQ(row(second)->cancel->text(), QStringLiteral("Dismiss"));
    // Dismiss takes the row away at once, so no wait is needed before checking it is gone.
    row(second)->cancel->click();
    EXPECT_EQ(row(second), nullptr);
    jobs.cancel(first);
    ASSERT_TRUE(waitUntil([&] { return panel.rows().empty(); }));
}

// A copy or move, queued or running, carries a Verify box that reaches the
// job itself; other jobs have none.
TEST_F(TransfersPanelTest, CopiesAndMovesCanBeToldToVerifyWhileTheyWaitOrRun)
{
    panel.show();
    const std::uint64_t running = startEndlessCopy();
    const auto waitForCancel = [](Job& job) {
        for (;;) {
            job.checkpoint("x");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    // Same destination as the running copy, so this move is held in the queue; the trash job has
    // no destination and runs at once.
    const std::uint64_t queued = jobs.start(JobKind::move, waitForCancel, {tree / "m"}, tree / "dst", nullptr)->id();
    const std::uint64_t trashing = jobs.start(JobKind::trash, waitForCancel, {tree / "t"}, {}, nullptr)->id();
    ASSERT_TRUE(waitUntil([&] { return state(running) == JobState::running && state(trashing) == JobState::running; }));
    ASSERT_EQ(state(queued), JobState::queued);

    // The box writes the job's own verifyCopies flag directly, for a queued job as well as for a
    // running one.
    for (const std::uint64_t job : {running, queued}) {
        QCheckBox* verify = row(job)->verify;
        EXPECT_TRUE(verify->isVisibleTo(&panel));
        EXPECT_FALSE(verify->isChecked());
        EXPECT_EQ(verify->accessibleName(), QStringLiteral("Verify: ") + row(job)->title->text());
        verify->click();
        EXPECT_TRUE(jobs.find(job)->job->verifyCopies());
        verify->click();
        EXPECT_FALSE(jobs.find(job)->job->verifyCopies());
    }
    EXPECT_FALSE(row(trashing)->verify->isVisibleTo(&panel));
    // The job's own choice shows, whoever made it.
    jobs.setVerifyCopies(queued, true);
    EXPECT_TRUE(row(queued)->verify->isChecked());

    language.set(AppLanguage::japanese);
    EXPECT_EQ(row(running)->verify->text(), QStringLiteral("照合"));
    language.set(AppLanguage::english);
    for (const std::uint64_t job : {running, queued, trashing})
        jobs.cancel(job);
    ASSERT_TRUE(waitUntil([&] { return panel.rows().empty(); }));
}

}  // namespace corvane
