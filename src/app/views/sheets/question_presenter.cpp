/*
 * Turns questions posted on a QuestionBoard into sheets on the window and sends each answer back.
 * present() makes a sheet for an id not yet shown and records it in m_shown, together with a
 * shared slot that the sheet's own signals may fill. When the sheet finishes, finished() answers
 * the board with that slot's value or with fallbackAnswer(). It then drops the entry and schedules
 * the sheet for deletion. closeQuietly() handles a withdrawn question: it closes the sheet without
 * answering. m_shown is keyed by question id, so a question has at most one sheet.
 */
#include "app/views/sheets/question_presenter.h"

#include <QLineEdit>
#include <QWidget>

#include "app/models/questions/question_board.h"
#include "app/views/sheets/common/confirmation_sheet.h"
#include "app/views/sheets/transfers/conflict_prompt.h"
#include "app/views/sheets/common/error_alert.h"
#include "app/views/sheets/transfers/job_error_prompt.h"
#include "app/views/sheets/servers/mount_prompts.h"

namespace corvane {

namespace {

using Given = std::shared_ptr<std::optional<QuestionAnswer>>;

// What a sheet closed without one of its own answers stands for.
QuestionAnswer fallbackAnswer(QuestionKind kind, Sheet* sheet, int result)
{
    // Starts from a default answer; a kind that sets nothing, such as alert, returns it unchanged.
    QuestionAnswer answer;
    answer.closedByWindow = sheet->closedByWindow();
    switch (kind) {
    case QuestionKind::conflict:
        // Escape is the Skip answer (for the rest too when "apply to all" is
        // ticked); closing the window answers nothing, which stops the job.
        if (!answer.closedByWindow)
            answer.conflict = ConflictAnswer{ConflictResolution::skip, static_cast<ConflictPrompt*>(sheet)->applyToAll()};
        break;
    case QuestionKind::itemError:
        // Escape skips the item; closing the window stops the job.
        answer.error = answer.closedByWindow ? ErrorAnswer::cancel : ErrorAnswer::skip;
        break;
    case QuestionKind::confirmation:
        // Escape or Cancel on a confirmation gives accepted false, the same as closing the window.
        answer.accepted = result == QDialog::Accepted;
        break;
    case QuestionKind::password: {
        const auto* prompt = static_cast<PasswordPrompt*>(sheet);
        // The fields are read even on rejection; accepted tells the receiver whether to use them.
        answer.accepted = result == QDialog::Accepted;
        answer.anonymous = prompt->anonymousChosen();
        answer.user = prompt->userField()->text();
        answer.domain = prompt->domainField()->text();
        answer.secret = prompt->passwordField()->text();
        answer.remember = prompt->remember();
        break;
    }
    case QuestionKind::choice:
        answer.choice = static_cast<QuestionPrompt*>(sheet)->chosen();
        // A negative index from chosen() means nothing was picked and gives accepted false.
        answer.accepted = answer.choice >= 0;
        break;
    case QuestionKind::alert:
        break;
    }
    return answer;
}

}  // namespace

QuestionPresenter::QuestionPresenter(QuestionBoard* board, QWidget* window)
    : QObject(window), m_board(board), m_window(window)
{
    connect(board, &QuestionBoard::asked, this, &QuestionPresenter::present);
    connect(board, &QuestionBoard::withdrawn, this, &QuestionPresenter::closeQuietly);
    // Questions asked before the window was up.
    for (const Question& question : board->pending())
        present(question);
}

QuestionPresenter::~QuestionPresenter()
{
    // Every live sheet is cut off from this presenter, so a sheet finishing during teardown cannot
    // call finished() on a destroyed object.
    for (auto& [id, shown] : m_shown) {
        if (shown.sheet)
            disconnect(shown.sheet, nullptr, this, nullptr);
    }
}

Sheet* QuestionPresenter::sheet(std::uint64_t id) const
{
    const auto it = m_shown.find(id);
    // The QPointer reads null once its sheet has been destroyed, even while the entry remains.
    return it != m_shown.end() ? it->second.sheet.data() : nullptr;
}

Sheet* QuestionPresenter::openSheet() const
{
    // m_shown is ordered by id, so walking from the back checks the highest id first.
    for (auto it = m_shown.rbegin(); it != m_shown.rend(); ++it) {
        if (it->second.sheet && it->second.sheet->isVisible())
            return it->second.sheet;
    }
    return nullptr;
}

void QuestionPresenter::present(const Question& question)
{
    // A question already shown is not shown twice, for example one listed in pending() and then
    // announced again by asked.
    if (m_shown.count(question.id) != 0)
        return;
    // The slot is shared between the sheet's signal lambdas and m_shown, so an answer stored by
    // the sheet is still readable in finished().
    auto given = std::make_shared<std::optional<QuestionAnswer>>();
    Sheet* sheet = create(question, given);
    m_shown[question.id] = {sheet, given};
    // The lambda captures id, kind and sheet by value so finished() can check that the entry still
    // belongs to this sheet.
    connect(sheet, &QDialog::finished, this, [this, id = question.id, kind = question.kind, sheet](int result) {
        finished(id, kind, sheet, result);
    });
    // open() shows the sheet modally and returns at once, so several questions can be presented
    // one after another.
    sheet->open();
}

Sheet* QuestionPresenter::create(const Question& question, const Given& given)
{
    switch (question.kind) {
    case QuestionKind::conflict: {
        auto* prompt = new ConflictPrompt(m_window, question.conflict);
        // The prompt itself is the connection's context, so the connection ends with the prompt.
        connect(prompt, &ConflictPrompt::chosen, prompt, [prompt, given](ConflictResolution resolution) {
            QuestionAnswer answer;
            answer.conflict = ConflictAnswer{resolution, prompt->applyToAll()};
            *given = answer;
            // accept() raises finished, where the stored answer takes precedence over the
            // fallback.
            prompt->accept();
        });
        connect(prompt, &ConflictPrompt::cancelled, prompt, [prompt, given] {
            *given = QuestionAnswer{};  // no conflict answer: nothing more happens
            prompt->accept();
        });
        return prompt;
    }
    case QuestionKind::itemError: {
        auto* prompt = new JobErrorPrompt(question.message, m_window);
        connect(prompt, &JobErrorPrompt::answered, prompt, [prompt, given](ErrorAnswer error) {
            QuestionAnswer answer;
            answer.error = error;
            *given = answer;
            prompt->accept();
        });
        return prompt;
    }
    // The kinds below fill no slot, so their answer comes entirely from fallbackAnswer().
    case QuestionKind::confirmation:
        return new ConfirmationSheet(question.title, question.message, question.detail, question.confirmText, m_window);
    case QuestionKind::alert:
        return new ErrorAlert(question.message, m_window);
    case QuestionKind::password:
        return new PasswordPrompt(question.password, m_window);
    case QuestionKind::choice:
        return new QuestionPrompt(question.message, question.choices, m_window);
    }
    // Reached only for a kind outside the switch's cases; the message is still shown as an alert.
    return new ErrorAlert(question.message, m_window);
}

void QuestionPresenter::finished(std::uint64_t id, QuestionKind kind, Sheet* sheet, int result)
{
    const auto it = m_shown.find(id);
    // A sheet whose entry was removed by closeQuietly, or replaced, sends no answer.
    if (it == m_shown.end() || it->second.sheet != sheet)
        return;
    // The fallback is computed before the entry is erased and the sheet deleted, while the sheet's
    // fields can still be read.
    const QuestionAnswer answer = it->second.given->value_or(fallbackAnswer(kind, sheet, result));
    m_shown.erase(it);
    sheet->deleteLater();
    // The board is answered last, after the entry is gone, so a withdrawn signal for this id finds
    // nothing left to close.
    m_board->answer(id, answer);
}

void QuestionPresenter::closeQuietly(std::uint64_t id)
{
    const auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    // The pointer is copied out because erasing the entry destroys the stored one.
    const QPointer<Sheet> sheet = it->second.sheet;
    m_shown.erase(it);
    if (!sheet)
        return;
    // The finished connection is cut first, so the finished signal raised by done() never reaches
    // finished() and the board gets no answer.
    disconnect(sheet, &QDialog::finished, this, nullptr);
    // done(Rejected) hides the sheet; deleteLater waits until control returns to the event loop.
    sheet->done(QDialog::Rejected);
    sheet->deleteLater();
}

}  // namespace corvane
