#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

#include "core/jobs/job.h"

namespace corvane {

// What a model asks the user. The kind picks the sheet a presenter shows;
// only the fields of that kind are read.
enum class QuestionKind {
    conflict,      // a name already taken: `conflict`
    itemError,     // a job failed on one item: `message`; retry, skip, skip all, cancel
    confirmation,  // `title`, `message`, `detail`; `confirmText` on the destructive button
    alert,         // an error: `message`
    password,      // a server wants credentials: `password`
    choice,        // `message` and `choices` (a host key to accept, busy programs)
};

// How long a keyring keeps a password given to a server.
enum class RememberPassword { never, session, permanently };

// A server's request for credentials, as GIO asked it.
struct PasswordQuestion {
    QString message;  // GIO's own text, naming the server
    QString user;     // proposed user name
    QString domain;   // proposed domain
    bool needsUser = false;
    bool needsDomain = false;
    bool needsPassword = true;
    bool anonymousAllowed = false;
    bool canRemember = false;  // whether a keyring can keep the password
};

struct Question {
    std::uint64_t id = 0;  // given by the board; never 0 once asked
    QuestionKind kind = QuestionKind::alert;
    // The job that waits for the answer (conflict, itemError); 0 for none.
    std::uint64_t jobId = 0;
    QString title;
    QString message;
    QString detail;
    QString confirmText;
    std::optional<ConflictQuestion> conflict;
    PasswordQuestion password;
    QStringList choices;
};

// The user's answer; which fields count depends on the question's kind.
struct QuestionAnswer {
    // confirmation: confirmed; choice: `choice` holds the index; password:
    // credentials given. False for Cancel, Escape or closing the sheet.
    bool accepted = false;
    // The sheet was closed by its window's close button rather than answered:
    // for a conflict that stops the job, unlike Escape (skip).
    bool closedByWindow = false;
    // conflict: absent when the question was cancelled (nothing more happens).
    std::optional<ConflictAnswer> conflict;
    ErrorAnswer error = ErrorAnswer::cancel;
    int choice = -1;
    QString user;
    QString domain;
    QString secret;
    bool anonymous = false;
    RememberPassword remember = RememberPassword::never;
};

}  // namespace corvane
