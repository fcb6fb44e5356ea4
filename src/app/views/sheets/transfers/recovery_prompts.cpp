/*
 * RecoveryPrompt shows one RecoveryModel question with the buttons answersFor picks.
 * RecoveryPrompts keeps at most one dialog open for a model. sync() runs on construction and on
 * every question or notice change. It closes a shown question the model dropped and opens a notice
 * before any question. Answers go back through answer(), removeLeftovers() or postpone(). Each
 * handler clears m_prompt before calling the model, so a sync() triggered by the model sees no
 * prompt and can open the next one.
 */
#include "app/views/sheets/transfers/recovery_prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/views/sheets/common/error_alert.h"

namespace corvane {

namespace {

using Answer = RecoveryPrompt::Answer;

// With no job the question is about leftovers: Later (labelled Keep) and Remove. Otherwise Later
// comes first, then whichever of discard, rollBack and resume the model offers, in that order. For
// example, offered {resume, discard} gives later, discard, resume.
std::vector<Answer> answersFor(const RecoveryModel::Question& question)
{
    if (!question.job)
        return {Answer::later, Answer::remove};
    std::vector<Answer> answers{Answer::later};
    // Shown left to right, the main answer last.
    for (RecoveryChoice choice : {RecoveryChoice::discard, RecoveryChoice::rollBack, RecoveryChoice::resume}) {
        const std::vector<RecoveryChoice> offered = RecoveryModel::choices(question);
        if (std::find(offered.begin(), offered.end(), choice) != offered.end())
            answers.push_back(choice == RecoveryChoice::resume     ? Answer::resume
                              : choice == RecoveryChoice::rollBack ? Answer::rollBack
                                                                   : Answer::discard);
    }
    return answers;
}

}  // namespace

RecoveryPrompt::RecoveryPrompt(RecoveryModel::Question question, QWidget* parent)
    : Sheet(parent), m_question(std::move(question)), m_title(makeHeadline(this)), m_message(new QLabel(this)),
      m_onlyResume(new QLabel(this))
{
    for (QLabel* label : {m_message, m_onlyResume}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);  // names may contain markup characters
    }
    // The note appears only for a job that cannot be rolled back.
    m_onlyResume->setVisible(m_question.job && !m_question.job->canRollBack);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (Answer answer : answersFor(m_question)) {
        auto* button = new QPushButton(this);
        button->setAutoDefault(false);
        row->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, answer] { emit answered(answer); });
        m_buttons.emplace_back(answer, button);
    }
    // m_buttons is never empty because answersFor always includes Later. The last button becomes
    // the default: Resume when it is offered, or Remove for leftovers.
    QPushButton* main = m_buttons.back().second;
    main->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(m_onlyResume);
    layout->addLayout(row);
    relabel();
    main->setFocus();
}

QPushButton* RecoveryPrompt::button(Answer answer) const
{
    for (const auto& [a, button] : m_buttons)
        if (a == answer)
            return button;
    return nullptr;
}

void RecoveryPrompt::relabel()
{
    const Localization loc = currentLocalization();
    setWindowTitle(loc.text(L10nKey::recoveryTitle));
    setAccessibleName(loc.text(L10nKey::recoveryTitle));
    m_title->setText(loc.text(L10nKey::recoveryTitle));
    m_message->setText(RecoveryModel::describe(m_question, loc));
    m_message->setAccessibleName(m_message->text());
    m_onlyResume->setText(loc.text(L10nKey::recoveryOnlyResume));
    m_onlyResume->setAccessibleName(m_onlyResume->text());
    // For leftovers, the Later answer reads as Keep.
    const bool leftovers = !m_question.job;
    const std::pair<Answer, L10nKey> labels[] = {
        {Answer::resume, L10nKey::resume},
        {Answer::rollBack, L10nKey::recoveryRollBack},
        {Answer::discard, L10nKey::recoveryDiscard},
        {Answer::later, leftovers ? L10nKey::recoveryKeep : L10nKey::recoveryLater},
        {Answer::remove, L10nKey::recoveryRemove},
    };
    for (const auto& [answer, key] : labels) {
        // Answers this question does not offer have no button and are skipped.
        if (QPushButton* b = button(answer)) {
            b->setText(loc.text(key));
            b->setAccessibleName(loc.text(key));
        }
    }
}

// Parented to the window, so it is deleted with it.
RecoveryPrompts::RecoveryPrompts(RecoveryModel* model, QWidget* window)
    : QObject(window), m_model(model), m_window(window)
{
    connect(model, &RecoveryModel::questionChanged, this, &RecoveryPrompts::sync);
    connect(model, &RecoveryModel::noticeChanged, this, &RecoveryPrompts::sync);
    // Shows whatever the model already holds at construction.
    sync();
}

void RecoveryPrompts::sync()
{
    const std::optional<RecoveryModel::Question>& question = m_model->question();
    if (m_prompt) {
        // A question shown stays until answered; one the model dropped closes.
        if (m_shownQuestion.isNull() || (question && question->id == m_shownQuestion))
            return;
        // For a shown notice, m_shownQuestion is null and the check above returns. Only a question
        // whose id no longer matches reaches this point.
        Sheet* stale = m_prompt;
        m_prompt = nullptr;
        // Disconnecting first stops the finished handler from postponing a question the model
        // already dropped.
        disconnect(stale, &QDialog::finished, this, nullptr);
        stale->done(QDialog::Rejected);
        // Deletion is deferred, because sync() may be running inside a model signal.
        stale->deleteLater();
    }
    // A notice takes precedence over a question.
    if (m_model->notice())
        showNotice();
    else if (question)
        showQuestion();
}

void RecoveryPrompts::showNotice()
{
    auto* alert = new ErrorAlert(*m_model->notice(), m_window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_prompt = alert;
    // A null id marks a notice as shown, so sync() leaves it open until it is closed.
    m_shownQuestion = QUuid();
    connect(alert, &QDialog::finished, this, [this] {
        m_prompt = nullptr;
        // m_prompt is already null, so if dismissNotice() signals, sync() opens the next item. The
        // explicit sync() below then returns, because that question is already shown.
        m_model->dismissNotice();
        sync();
    });
    alert->open();
}

void RecoveryPrompts::showQuestion()
{
    auto* prompt = new RecoveryPrompt(*m_model->question(), m_window);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    m_prompt = prompt;
    // Remembered so sync() can tell the same question from a new one.
    m_shownQuestion = m_model->question()->id;
    // Each answer closes the prompt first, so that the model's next question
    // opens a prompt of its own.
    connect(prompt, &RecoveryPrompt::answered, this, [this, prompt](RecoveryPrompt::Answer answer) {
        // accept() emits finished; without this disconnect, that handler would also postpone.
        disconnect(prompt, &QDialog::finished, this, nullptr);
        m_prompt = nullptr;
        prompt->accept();
        switch (answer) {
        case Answer::resume:
            m_model->answer(RecoveryChoice::resume);
            break;
        case Answer::rollBack:
            m_model->answer(RecoveryChoice::rollBack);
            break;
        case Answer::discard:
            m_model->answer(RecoveryChoice::discard);
            break;
        case Answer::remove:
            // Offered only for leftovers.
            m_model->removeLeftovers();
            break;
        case Answer::later:
            m_model->postpone();
            break;
        }
    });
    // Escape or closing the window leaves the work for later.
    connect(prompt, &QDialog::finished, this, [this] {
        // Also runs when the window closes.
        m_prompt = nullptr;
        m_model->postpone();
    });
    // open() shows the dialog window-modal and returns at once, with no nested event loop.
    prompt->open();
}

}  // namespace corvane
