#pragma once

#include "app/views/sheets/common/sheet.h"

class QLabel;
class QPushButton;

namespace corvane {

// Asks before something that cannot be undone: a headline, a line saying
// what it costs, the destructive button and Cancel, which is the default
// (Return never confirms). The destructive button accepts; Cancel, Escape
// and closing the window reject.
class ConfirmationSheet : public Sheet {
    Q_OBJECT
public:
    ConfirmationSheet(QString title, QString message, QString detail, QString confirmText, QWidget* parent);

    QLabel* messageLabel() const { return m_message; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void relabel() override;

private:
    QString m_titleText;
    QLabel* m_title;
    QLabel* m_message;
    QLabel* m_detail;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

}  // namespace corvane
