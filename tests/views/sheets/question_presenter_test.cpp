/*
 * Tests QuestionPresenter, which turns questions asked on a QuestionBoard into sheets shown over a
 * window. Each question kind maps to its own sheet class. The first test opens one sheet per case
 * and checks it is window-modal, parented to the window and visible before any answer arrives. It
 * then answers through a button, a key or a close, and checks the single answer passed to the
 * asker's callback; afterwards the sheet and the board's pending entry must be gone. Further tests
 * check that with two questions open each answer reaches only its own question, and that
 * destroying the asker withdraws its question.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/models/questions/question_board.h"
#include "app/views/sheets/common/confirmation_sheet.h"
#include "app/views/sheets/transfers/conflict_prompt.h"
#include "app/views/sheets/common/error_alert.h"
#include "app/views/sheets/transfers/job_error_prompt.h"
#include "app/views/sheets/servers/mount_prompts.h"
#include "app/views/sheets/question_presenter.h"
#include "support/temp_tree.h"

namespace corvane {

using test::waitUntil;

namespace {

// One Question with fields filled for every kind, so any sheet has text to show; only a conflict
// question gets a ConflictQuestion.
Question question(QuestionKind kind)
{
    Question q;
    q.kind = kind;
    q.title = "Delete Permanently";
    q.message = "“a.txt” could not be copied";
    q.confirmText = "Delete Permanently";
    q.choices = {"Log In Anyway", "Cancel"};
    q.password.message = "Password for server";
    if (kind == QuestionKind::conflict) {
        q.conflict = ConflictQuestion{};
        q.conflict->source.url = "/tmp/a.txt";
        q.conflict->existing.url = "/tmp/b/a.txt";
        // More than one clash is left, and the first conflict case unchecks the apply-to-all box
        // so that the answer carries false.
        q.conflict->clashesLeft = 2;
    }
    return q;
}

class QuestionPresenterTest : public ::testing::Test {
protected:
    // The window is shown in the constructor so that sheets parented to it can become visible.
    QuestionPresenterTest() { window.show(); }

    // Asks `q` and records the answer it gets.
    std::uint64_t ask(const Question& q)
    {
        // Asks on the board with `asker` as the owner and returns the question's id. The callback
        // appends each answer, so the tests can count how many arrive.
        return board.ask(q, &asker, [this](const QuestionAnswer& answer) { answers.push_back(answer); });
    }

    QuestionBoard board;
    QWidget window;
    // Declared after the board and the window, so both already exist when the presenter is
    // constructed.
    QuestionPresenter presenter{&board, &window};
    QObject asker;
    std::vector<QuestionAnswer> answers;
};

}  // namespace

// Each kind opens its sheet, window-modal and without a nested event loop
// (the call that asks has returned while the sheet shows), and the way it is
// answered comes back to the asker.
TEST_F(QuestionPresenterTest, EachKindOpensItsSheetAndItsAnswerComesBack)
{
    struct Case {
        QuestionKind kind;
        const char* sheetClass;
        std::function<void(Sheet*)> answer;
        std::function<bool(const QuestionAnswer&)> expected;
    };
    // How each way of answering comes back. For a conflict, Cancel gives no resolution, Escape
    // gives skip with apply-to-all set, and closing the window gives no resolution with
    // closedByWindow set. Closing an item-error prompt answers cancel.
    const Case cases[] = {
        {QuestionKind::conflict, "corvane::ConflictPrompt",
         [](Sheet* s) {
             auto* prompt = static_cast<ConflictPrompt*>(s);
             prompt->applyToAllBox()->setChecked(false);
             prompt->keepBothButton()->click();
         },
         [](const QuestionAnswer& a) {
             return a.conflict == ConflictAnswer{ConflictResolution::keepBoth, false};
         }},
        {QuestionKind::conflict, "corvane::ConflictPrompt",
         [](Sheet* s) { static_cast<ConflictPrompt*>(s)->cancelButton()->click(); },
         [](const QuestionAnswer& a) { return !a.conflict.has_value() && !a.closedByWindow; }},
        {QuestionKind::conflict, "corvane::ConflictPrompt", [](Sheet* s) { QTest::keyClick(s, Qt::Key_Escape); },
         [](const QuestionAnswer& a) { return a.conflict == ConflictAnswer{ConflictResolution::skip, true}; }},
        {QuestionKind::conflict, "corvane::ConflictPrompt", [](Sheet* s) { s->close(); },
         [](const QuestionAnswer& a) { return !a.conflict.has_value() && a.closedByWindow; }},
        {QuestionKind::itemError, "corvane::JobErrorPrompt",
         [](Sheet* s) { static_cast<JobErrorPrompt*>(s)->button(ErrorAnswer::skipAll)->click(); },
         [](const QuestionAnswer& a) { return a.error == ErrorAnswer::skipAll; }},
        {QuestionKind::itemError, "corvane::JobErrorPrompt", [](Sheet* s) { s->close(); },
         [](const QuestionAnswer& a) { return a.error == ErrorAnswer::cancel; }},
        {QuestionKind::confirmation, "corvane::ConfirmationSheet",
         [](Sheet* s) { static_cast<ConfirmationSheet*>(s)->confirmButton()->click(); },
         [](const QuestionAnswer& a) { return a.accepted; }},
        {QuestionKind::confirmation, "corvane::ConfirmationSheet", [](Sheet* s) { QTest::keyClick(s, Qt::Key_Return); },
         [](const QuestionAnswer& a) { return !a.accepted; }},
        {QuestionKind::alert, "corvane::ErrorAlert",
         [](Sheet* s) { static_cast<ErrorAlert*>(s)->okButton()->click(); },
         [](const QuestionAnswer& a) { return !a.accepted; }},
        {QuestionKind::choice, "corvane::QuestionPrompt",
         [](Sheet* s) { static_cast<QuestionPrompt*>(s)->choiceButtons()[1]->click(); },
         [](const QuestionAnswer& a) { return a.accepted && a.choice == 1; }},
        {QuestionKind::password, "corvane::PasswordPrompt",
         [](Sheet* s) {
             auto* prompt = static_cast<PasswordPrompt*>(s);
             prompt->passwordField()->setText("secret");
             prompt->connectButton()->click();
         },
         [](const QuestionAnswer& a) { return a.accepted && !a.anonymous && a.secret == "secret"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheetClass);
        // Cleared for each case so the size check counts only this case's answer.
        answers.clear();
        const std::uint64_t id = ask(question(c.kind));
        Sheet* sheet = presenter.sheet(id);
        ASSERT_NE(sheet, nullptr);
        EXPECT_STREQ(sheet->metaObject()->className(), c.sheetClass);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget(), &window);
        // The callback has not run yet, which shows that ask returned while the sheet was still
        // open.
        EXPECT_TRUE(answers.empty()) << "asking returns before the answer";
        c.answer(sheet);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(c.expected(answers.front()));
        // Once answered, the presenter no longer maps the id to a sheet and the board has nothing
        // pending.
        EXPECT_EQ(presenter.sheet(id), nullptr);
        EXPECT_TRUE(board.pending().empty());
    }
}

// Two open questions: the answer to one goes to that one only.
TEST_F(QuestionPresenterTest, AnAnswerReachesTheQuestionItNames)
{
    std::vector<std::pair<int, bool>> got;
    const std::uint64_t first = board.ask(question(QuestionKind::confirmation), &asker,
                                          [&](const QuestionAnswer& a) { got.emplace_back(1, a.accepted); });
    const std::uint64_t second = board.ask(question(QuestionKind::confirmation), &asker,
                                           [&](const QuestionAnswer& a) { got.emplace_back(2, a.accepted); });
    // The second question is answered first: only its callback fires, and the first sheet stays
    // open.
    static_cast<ConfirmationSheet*>(presenter.sheet(second))->confirmButton()->click();
    EXPECT_EQ(got, (std::vector<std::pair<int, bool>>{{2, true}}));
    ASSERT_NE(presenter.sheet(first), nullptr);
    EXPECT_TRUE(presenter.sheet(first)->isVisible());
    static_cast<ConfirmationSheet*>(presenter.sheet(first))->cancelButton()->click();
    EXPECT_EQ(got, (std::vector<std::pair<int, bool>>{{2, true}, {1, false}}));
}

// The asker went (a tab closed) while its question was open: the sheet
// closes, and what the user does with it afterwards reaches nobody.
TEST_F(QuestionPresenterTest, AWithdrawnQuestionClosesItsSheetAndItsLateAnswerIsDropped)
{
    // The asker is a separate heap object so it can be destroyed while its question is open.
    auto gone = std::make_unique<QObject>();
    bool replied = false;
    const std::uint64_t id =
        board.ask(question(QuestionKind::conflict), gone.get(), [&](const QuestionAnswer&) { replied = true; });
    // A QPointer becomes null once the sheet is deleted, so it can still be checked after deferred
    // deletion.
    QPointer<Sheet> sheet = presenter.sheet(id);
    ASSERT_NE(sheet, nullptr);
    // Destroying the asker withdraws the question. The presenter drops the sheet at once, and the
    // sheet is either already deleted or hidden.
    gone.reset();
    EXPECT_EQ(presenter.sheet(id), nullptr);
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
    // If the sheet still exists, neither a click on it nor a direct answer to the id may reach the
    // callback.
    if (sheet)
        static_cast<ConflictPrompt*>(sheet.data())->replaceButton()->click();
    board.answer(id, QuestionAnswer{});
    // Processes pending deferred deletions so that the sheet must have been destroyed by now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_FALSE(replied);
    EXPECT_TRUE(board.pending().empty());
}

}  // namespace corvane
