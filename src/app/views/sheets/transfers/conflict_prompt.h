#pragma once

#include <optional>

#include "app/views/sheets/common/sheet.h"
#include "core/jobs/job.h"
#include "core/transfers/transfer_types.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace corvane {

// Asks what to do with items whose names are taken at the destination:
// Replace (destructive), Keep Both, or Skip (the cancel answer, also Escape);
// a question about one item also offers Cancel, which stops the whole job
// (or, asked before any work starts, does nothing).
// With the job's question it shows both versions (size and date, and for
// files of one size whether their bytes are the same) and, when more names
// clash, "apply to all" ticked: unticked, the job asks again at the next
// clash. Each button emits chosen().
class ConflictPrompt : public Sheet {
    Q_OBJECT
public:
    explicit ConflictPrompt(QWidget* parent, std::optional<ConflictQuestion> question = std::nullopt);

    QPushButton* replaceButton() const { return m_replace; }
    QPushButton* keepBothButton() const { return m_keepBoth; }
    QPushButton* skipButton() const { return m_skip; }
    // Shown only for a running job's question.
    QPushButton* cancelButton() const { return m_cancel; }
    QCheckBox* applyToAllBox() const { return m_applyToAll; }
    bool applyToAll() const;
    // The lines describing the two versions, as shown.
    QString details() const;

signals:
    void chosen(corvane::ConflictResolution resolution);
    void cancelled();

protected:
    void relabel() override;

private:
    static QString sideText(const Localization& loc, L10nKey format, const ConflictSide& side);

    std::optional<ConflictQuestion> m_question;
    QLabel* m_title;
    QLabel* m_message;
    QLabel* m_details;
    QCheckBox* m_applyToAll;
    QPushButton* m_replace;
    QPushButton* m_keepBoth;
    QPushButton* m_skip;
    QPushButton* m_cancel;
};

}  // namespace corvane
