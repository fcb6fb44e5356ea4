#pragma once

#include "app/views/sheets/sheet.h"

class QLabel;
class QPushButton;

namespace corvane {

// The error alert: the message and one OK button, which only dismisses.
class ErrorAlert : public Sheet {
    Q_OBJECT
public:
    ErrorAlert(const QString& message, const Localization& loc, QWidget* parent);
    void relabel(const Localization& loc) override;
    QPushButton* okButton() const { return m_ok; }

private:
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_ok;
};

}  // namespace corvane
