#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace corvane {

// The questions GIO asks while it mounts or unmounts something (a password,
// a host key to accept, which programs hold a busy drive), as Qt signals. A
// presenter shows each as a dialog and answers with one of the answer
// methods; until then the mount waits. One object serves one operation and
// lives on the UI thread; destroying it unanswered declines the question.
class MountQuestions : public QObject {
    Q_OBJECT
public:
    enum class Remember { never, session, permanently };

    struct PasswordRequest {
        QString message;        // GIO's own text, naming the server
        QString user;           // proposed user name
        QString domain;         // proposed domain
        bool needsUser = false;
        bool needsDomain = false;
        bool needsPassword = true;
        bool anonymousAllowed = false;
        bool canRemember = false;  // whether a keyring can keep the password
    };

    explicit MountQuestions(QObject* parent = nullptr);
    ~MountQuestions() override;

    // The GMountOperation behind this object, for the files of the gio folder only.
    void* nativeOperation() const;

    void answerPassword(const QString& user, const QString& domain, const QString& password, Remember remember);
    void answerAnonymously();
    void answerChoice(int choice);
    void decline();

    // Programs GIO named as holding the volume busy, by name, when it told.
    const QStringList& busyPrograms() const { return m_busyPrograms; }

signals:
    void passwordAsked(const corvane::MountQuestions::PasswordRequest& request);
    // `choices` in GIO's order; answerChoice takes an index into them.
    void questionAsked(const QString& message, const QStringList& choices);

private:
    struct Native;
    Native* m_native;
    QStringList m_busyPrograms;
    friend struct Native;
};

}  // namespace corvane
