/*
 * Tests the prompts that ask, at startup, what to do with jobs whose journals show they were
 * interrupted. Each test writes job journals into the temporary "journals" directory, then builds
 * a RecoveryModel over it whose recover callback only records the RecoveryChoice it is handed. The
 * model is started, and the test polls `prompts->openPrompt()` with waitUntil until the expected
 * prompt or alert is open. The tests check button order, texts and accessible names in both
 * languages, which answers each journal state allows, an error alert for an unreadable journal
 * ahead of the questions, and the transfers panel's line for a job waiting for its disk.
 */
#include <mutex>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/models/jobs/jobs_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/sheets/common/error_alert.h"
#include "app/views/sheets/transfers/recovery_prompts.h"
#include "app/views/transfers/transfers_panel.h"
#include "support/scoped_env.h"
#include "support/test_language.h"
#include "support/temp_tree.h"

namespace corvane {
namespace {

using test::waitUntil;
using Answer = RecoveryPrompt::Answer;

class RecoveryPromptsTest : public ::testing::Test {
protected:
    // The window is shown before the prompts are parented to it, and the spy is connected before
    // start() so the started signal cannot fire unobserved.
    void startModel()
    {
        model = std::make_unique<RecoveryModel>(&workspace, RecoveryModel::Options{tree / "journals", fake, 50});
        window.show();
        prompts = new RecoveryPrompts(model.get(), &window);
        QSignalSpy started(model.get(), &RecoveryModel::started);
        model->start();
        ASSERT_TRUE(started.wait());
    }
    // Null while nothing is open, and also while an ErrorAlert is the open prompt, since
    // qobject_cast yields null for any other type.
    RecoveryPrompt* prompt() { return qobject_cast<RecoveryPrompt*>(prompts->openPrompt()); }
    // The prompt's buttons left to right, each checked to carry its text as
    // its accessible name.
    std::vector<QString> buttons(RecoveryPrompt* shown)
    {
        std::vector<QString> names;
        for (QPushButton* button : shown->findChildren<QPushButton*>()) {
            EXPECT_FALSE(button->text().isEmpty());
            EXPECT_EQ(button->accessibleName(), button->text());
            names.push_back(button->text());
        }
        return names;
    }

    test::TestLanguage language;
    test::TempTree tree{"journals/", "Backup/", "photos"};
    test::TempTree home;
    // For the fixture's lifetime XDG_STATE_HOME points at a "state" directory under the temporary
    // home tree.
    test::ScopedEnv state{"XDG_STATE_HOME", (home / "state").native()};
    WorkspaceModel workspace{false};
    QWidget window;
    std::mutex mutex;
    std::vector<RecoveryChoice> chosen;
    // Stands in for the real recovery by only appending the choice; the mutex guards `chosen`
    // because the tests read it from their waitUntil predicates.
    RecoveryModel::Recover fake = [this](Job&, const JournalRecord&, RecoveryChoice choice) {
        std::lock_guard lock(mutex);
        chosen.push_back(choice);
    };
    std::unique_ptr<RecoveryModel> model;
    RecoveryPrompts* prompts = nullptr;
};

TEST_F(RecoveryPromptsTest, EachInterruptedJobIsAskedInTurnWithTheAnswersItAllows)
{
    {
        // Each journal is built in its own block, so its JobJournal is destroyed before startModel
        // reads the directory.
        JobJournal copy(JournalKind::copy, tree / "Backup", tree / "journals");
        copy.source(0, tree / "photos", 0);
    }
    {
        // The move journal has already placed its source and reached removing; the second prompt
        // offers only Later and Resume for this state, with no Roll Back button.
        JobJournal move(JournalKind::move, tree / "Backup", tree / "journals");
        move.source(0, tree / "photos", 0);
        move.placed(0, tree / "Backup" / "photos", 0, 0, 1);
        move.removing(0);
    }
    startModel();
    ASSERT_TRUE(waitUntil([&] { return prompt() != nullptr; }));
    RecoveryPrompt* first = prompt();
    EXPECT_EQ(first->accessibleName(), "Interrupted Work");
    EXPECT_EQ(buttons(first), (std::vector<QString>{"Later", "Discard", "Roll Back", "Resume"}));
    EXPECT_EQ(first->findChildren<QLabel*>()[1]->accessibleName(), "Copy of “photos” to “Backup”");
    // Switching the language retexts the prompt that is already open; it is not replaced.
    language.set(AppLanguage::japanese);
    EXPECT_EQ(buttons(first), (std::vector<QString>{"後で", "破棄", "元に戻す", "再開"}));
    EXPECT_EQ(first->findChildren<QLabel*>()[1]->accessibleName(), "「photos」 の「Backup」へのコピー");
    language.set(AppLanguage::english);
    // This is the only answer that reaches the recover callback, so `chosen` ends with exactly one
    // resume.
    first->button(Answer::resume)->click();

    ASSERT_TRUE(waitUntil([&] { return prompt() != nullptr && prompt() != first; }));
    RecoveryPrompt* second = prompt();
    EXPECT_EQ(buttons(second), (std::vector<QString>{"Later", "Resume"}));
    EXPECT_EQ(second->button(Answer::rollBack), nullptr);
    // Rejecting records no choice, so the count stays at one and the model's current question is
    // cleared.
    second->reject();  // Escape: asked again at the next start
    ASSERT_TRUE(waitUntil([&] { return prompts->openPrompt() == nullptr; }));
    EXPECT_FALSE(model->question().has_value());
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return chosen.size() == 1;
    }));
    EXPECT_EQ(chosen, std::vector{RecoveryChoice::resume});
}

TEST_F(RecoveryPromptsTest, AnUnreadableJournalIsReportedBeforeTheQuestions)
{
    // A damaged journal next to a valid copy journal; its file name must appear in the alert's
    // second label.
    tree.file("journals/0123456789abcdef.journal", "damaged\n");
    {
        JobJournal copy(JournalKind::copy, tree / "Backup", tree / "journals");
        copy.source(0, tree / "photos", 0);
    }
    startModel();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ErrorAlert*>(prompts->openPrompt()) != nullptr; }));
    auto* alert = qobject_cast<ErrorAlert*>(prompts->openPrompt());
    EXPECT_TRUE(alert->findChildren<QLabel*>()[1]->text().contains("0123456789abcdef.journal"));
    // The question for the valid journal opens only once the alert is dismissed, and by then the
    // model's notice is cleared.
    alert->okButton()->click();
    ASSERT_TRUE(waitUntil([&] { return prompt() != nullptr; }));
    EXPECT_FALSE(model->notice().has_value());
}

TEST_F(RecoveryPromptsTest, AJobWaitingForItsDiskIsListedInTheTransfersPanel)
{
    {
        // The destination's "disk" directory is not part of the temp tree, so the recovered job
        // waits for its disk rather than being asked about; its 2'000'000-byte source is shown as
        // "2 MB".
        JobJournal copy(JournalKind::copy, tree / "disk" / "Backup", tree / "journals");
        copy.source(0, tree / "photos", 2'000'000);
    }
    TransfersPanel panel(workspace.jobs(), &window);
    model = std::make_unique<RecoveryModel>(&workspace, RecoveryModel::Options{tree / "journals", fake, 50});
    // The panel is wired to the model before start(), so the label is seen changing from hidden to
    // shown.
    panel.setRecovery(model.get());
    EXPECT_TRUE(panel.waitingLabel()->isHidden());
    QSignalSpy started(model.get(), &RecoveryModel::started);
    model->start();
    ASSERT_TRUE(started.wait());
    EXPECT_FALSE(panel.waitingLabel()->isHidden());
    EXPECT_EQ(panel.waitingLabel()->text(), "Copy of “photos” to “Backup”: 0 bytes of 2 MB done (waiting for its disk)");
    EXPECT_EQ(panel.waitingLabel()->accessibleName(), panel.waitingLabel()->text());
}

}  // namespace
}  // namespace corvane
