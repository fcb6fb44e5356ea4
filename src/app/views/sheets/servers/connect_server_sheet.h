#pragma once

#include <QStringList>

#include "app/views/sheets/common/sheet.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvane {

// Connect to Server: an address field and the recent addresses to pick
// from. Accepting hands the address back through address(); the caller
// connects. Connect is enabled once the field holds something.
class ConnectServerSheet : public Sheet {
    Q_OBJECT
public:
    ConnectServerSheet(const QStringList& recent, QWidget* parent);

    QString address() const;
    QLineEdit* field() const { return m_field; }
    QListWidget* recentList() const { return m_recent; }
    QPushButton* connectButton() const { return m_connect; }

protected:
    void relabel() override;

private:
    QLabel* m_title;
    QLabel* m_fieldLabel;
    QLabel* m_hint;
    QLineEdit* m_field;
    QLabel* m_recentLabel;
    QListWidget* m_recent;
    QPushButton* m_connect;
    QPushButton* m_cancel;
};

}  // namespace corvane
