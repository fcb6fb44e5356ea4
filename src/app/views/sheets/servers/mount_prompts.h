#pragma once

#include <QStringList>

#include "app/models/gio/mount_questions.h"
#include "app/views/sheets/common/sheet.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace corvane {

// A server's password question: the user name and domain when the server
// needs them, the password, and how long to remember it when a keyring can.
class PasswordPrompt : public Sheet {
    Q_OBJECT
public:
    PasswordPrompt(const MountQuestions::PasswordRequest& request, QWidget* parent);

    QLineEdit* userField() const { return m_user; }
    QLineEdit* domainField() const { return m_domain; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* connectButton() const { return m_connect; }
    QPushButton* anonymousButton() const { return m_anonymous; }
    MountQuestions::Remember remember() const;
    bool anonymousChosen() const { return m_anonymousChosen; }

protected:
    void relabel() override;

private:
    MountQuestions::PasswordRequest m_request;
    QLabel* m_title;
    QLabel* m_message;
    QLabel* m_userLabel;
    QLabel* m_domainLabel;
    QLabel* m_passwordLabel;
    QLineEdit* m_user;
    QLineEdit* m_domain;
    QLineEdit* m_password;
    QRadioButton* m_never;
    QRadioButton* m_session;
    QRadioButton* m_permanently;
    QPushButton* m_connect;
    QPushButton* m_anonymous;
    QPushButton* m_cancel;
    bool m_anonymousChosen = false;
};

// Any other question GIO asks (an unknown host key, ...): its message and
// one button per choice, in GIO's order. chosen() is the index, or -1.
class QuestionPrompt : public Sheet {
    Q_OBJECT
public:
    QuestionPrompt(const QString& message, const QStringList& choices, QWidget* parent);

    int chosen() const { return m_chosen; }
    const QList<QPushButton*>& choiceButtons() const { return m_buttons; }

protected:
    void relabel() override;

private:
    QLabel* m_title;
    QLabel* m_message;
    QList<QPushButton*> m_buttons;
    int m_chosen = -1;
};

}  // namespace corvane
