#pragma once

#include <QDialog>

#include "app/models/settings/localization_provider.h"

class QLabel;

namespace corvane {

// A window-modal dialog of a pane's window, opened with open() and closed by
// the window's QuestionPresenter or a pane's SheetHost. Escape rejects (the cancel role); closing the
// window also rejects but is remembered, for dialogs whose cancel answer
// differs from a plain dismissal.
class Sheet : public QDialog {
    Q_OBJECT
public:
    explicit Sheet(QWidget* parent);

    bool closedByWindow() const { return m_closedByWindow; }

protected:
    // Reads every text from currentLocalization(): each sheet calls it once
    // built, and the base calls it again on every language change.
    virtual void relabel() = 0;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A label in the headline font, for a sheet's title.
    static QLabel* makeHeadline(QWidget* parent);

private:
    bool m_closedByWindow = false;
};

}  // namespace corvane
