#pragma once

#include "app/views/sheets/common/sheet.h"
#include "core/jobs/job.h"

class QLabel;
class QPushButton;

namespace corvane {

// A running job failed on one item: the message names it and the reason,
// and the job waits for Retry, Skip (the cancel answer, also Escape), Skip
// All or Cancel. Each button emits answered().
class JobErrorPrompt : public Sheet {
    Q_OBJECT
public:
    JobErrorPrompt(const QString& message, QWidget* parent);

    QPushButton* button(ErrorAnswer answer) const;

signals:
    void answered(corvane::ErrorAnswer answer);

protected:
    void relabel() override;

private:
    QLabel* m_title;
    QLabel* m_message;
    std::vector<std::pair<ErrorAnswer, QPushButton*>> m_buttons;
};

}  // namespace corvane
