#pragma once

#include "app/views/sheets/common/sheet.h"

class QLabel;
class QPushButton;

namespace corvane {

// Asks before an application that takes one file per start is started for
// many files at once. Open All emits confirmed(); Cancel and Escape reject.
class LaunchConfirmation : public Sheet {
    Q_OBJECT
public:
    LaunchConfirmation(qsizetype files, QString appName, QWidget* parent);

    QLabel* detailLabel() const { return m_detail; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void confirmed();

protected:
    void relabel() override;

private:
    qsizetype m_files;
    QString m_appName;
    QLabel* m_title;
    QLabel* m_detail;
    QPushButton* m_open;
    QPushButton* m_cancel;
};

}  // namespace corvane
