#pragma once

#include "app/views/sheets/common/sheet.h"

class QLabel;
class QPushButton;

namespace corvane {

// The error alert: the message and one OK button, which only dismisses.
class ErrorAlert : public Sheet {
    Q_OBJECT
public:
    ErrorAlert(const QString& message, QWidget* parent);
    QPushButton* okButton() const { return m_ok; }

protected:
    void relabel() override;

private:
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_ok;
};

}  // namespace corvane
