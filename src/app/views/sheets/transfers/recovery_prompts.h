#pragma once

#include <vector>

#include <QObject>
#include <QPointer>

#include "app/models/actions/recovery_model.h"
#include "app/views/sheets/common/sheet.h"

class QLabel;
class QPushButton;

namespace corvane {

// One question about interrupted work: what the job was and how far it got,
// and Resume, Roll Back, Discard (only those it allows) and Later; or the
// leftovers of one folder, with Remove and Keep. Each button emits its
// answer; Escape is Later (or Keep).
class RecoveryPrompt : public Sheet {
    Q_OBJECT
public:
    enum class Answer { resume, rollBack, discard, later, remove };

    RecoveryPrompt(RecoveryModel::Question question, QWidget* parent);

    // Null for an answer this question does not offer.
    QPushButton* button(Answer answer) const;

signals:
    void answered(corvane::RecoveryPrompt::Answer answer);

protected:
    void relabel() override;

private:
    RecoveryModel::Question m_question;
    QLabel* m_title;
    QLabel* m_message;
    QLabel* m_onlyResume;
    std::vector<std::pair<Answer, QPushButton*>> m_buttons;
};

// The window's presenter of a RecoveryModel: opens its question and its
// notices window-modal, one at a time (a notice first), never through a
// nested event loop, and hands the answer back. UI thread only.
class RecoveryPrompts : public QObject {
    Q_OBJECT
public:
    RecoveryPrompts(RecoveryModel* model, QWidget* window);

    // The dialog shown now, if any (tests read it).
    QWidget* openPrompt() const { return m_prompt; }

private:
    void sync();
    void showNotice();
    void showQuestion();

    RecoveryModel* m_model;
    QWidget* m_window;
    QPointer<Sheet> m_prompt;
    QUuid m_shownQuestion;  // null while a notice or nothing is shown
};

}  // namespace corvane
