#pragma once

#include "app/views/sheets/common/sheet.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class PaneActions;

// The rename sheet: one field bound to PaneActions::renameText. Rename is the
// default button (Return) and is disabled while the name, without leading and
// trailing spaces and tabs, is empty. Rename emits confirmRequested(); the
// sheet stays open until the controller clears its target, so a failed rename
// leaves the typed name in place to be corrected.
class RenameSheet : public Sheet {
    Q_OBJECT
public:
    RenameSheet(PaneActions* actions, QWidget* parent);

    QLineEdit* nameField() const { return m_field; }
    QPushButton* renameButton() const { return m_rename; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void confirmRequested();

protected:
    void relabel() override;

private:
    void syncFromModel();

    PaneActions* m_actions;
    QLabel* m_title;
    QLineEdit* m_field;
    QPushButton* m_cancel;
    QPushButton* m_rename;
};

}  // namespace corvane
