#pragma once

#include "app/views/sheets/sheet.h"
#include "core/transfers/transfer_types.h"

class QLabel;
class QPushButton;

namespace corvane {

// Asks what to do with items whose names are taken at the destination:
// Replace (destructive), Keep Both, or Skip (the cancel answer, also Escape).
// Each button emits chosen().
class ConflictPrompt : public Sheet {
    Q_OBJECT
public:
    explicit ConflictPrompt(QWidget* parent);

    QPushButton* replaceButton() const { return m_replace; }
    QPushButton* keepBothButton() const { return m_keepBoth; }
    QPushButton* skipButton() const { return m_skip; }

signals:
    void chosen(corvane::ConflictResolution resolution);

protected:
    void relabel() override;

private:
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_replace;
    QPushButton* m_keepBoth;
    QPushButton* m_skip;
};

}  // namespace corvane
