#pragma once

#include "app/models/items/pattern_selection.h"
#include "app/views/sheets/common/sheet.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// The select- or deselect-by-pattern sheet: one field for globs ("*.jpg",
// several separated by ";"), matched without regard to case. The main button
// (Return) emits applied() with the text; Escape closes without a change.
class PatternSheet : public Sheet {
    Q_OBJECT
public:
    PatternSheet(PatternSelection::Change change, QWidget* parent);

    QLineEdit* patternField() const { return m_field; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void applied(const QString& pattern);

protected:
    void relabel() override;

private:
    PatternSelection::Change m_change;
    QLabel* m_title;
    QLineEdit* m_field;
    QPushButton* m_cancel;
    QPushButton* m_apply;
};

}  // namespace corvane
