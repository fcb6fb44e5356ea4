#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "app/models/questions/question.h"

namespace corvane {

class QuestionBoard;

// The questions GIO asks while it mounts or unmounts something (a password,
// a host key to accept, which programs hold a busy drive), as Qt signals. A
// presenter shows each as a dialog and answers with one of the answer
// methods; until then the mount waits. One object serves one operation and
// lives on the UI thread; destroying it unanswered declines the question.
class MountQuestions : public QObject {
    Q_OBJECT
public:
    using Remember = RememberPassword;
    using PasswordRequest = PasswordQuestion;

    explicit MountQuestions(QObject* parent = nullptr);
    ~MountQuestions() override;

    // The GMountOperation behind this object, for the files of the gio folder only.
    void* nativeOperation() const;

    void answerPassword(const QString& user, const QString& domain, const QString& password, Remember remember);
    void answerAnonymously();
    void answerChoice(int choice);
    void decline();

    // Asks this operation's questions through `board` from now on, answering
    // with what the user gives; the questions are withdrawn when it goes.
    void askThrough(QuestionBoard* board);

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
