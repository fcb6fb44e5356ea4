#include "app/models/gio/gio_support.h"
#include "app/models/gio/mount_questions.h"

#include <QFile>
#include <QPointer>

#include "app/models/questions/question_board.h"

namespace corvane {

namespace {

QStringList choiceList(const char** choices)
{
    QStringList list;
    for (int i = 0; choices != nullptr && choices[i] != nullptr; ++i)
        list << QString::fromUtf8(choices[i]);
    return list;
}

QString programName(GPid pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    // /proc is memory, not a user's file: reading it cannot stall.
    if (!comm.open(QIODevice::ReadOnly))
        return QString::number(pid);
    return QString::fromUtf8(comm.readAll()).trimmed();
}

}  // namespace

struct MountQuestions::Native {
    gio::Ref<GMountOperation> operation;
    bool waiting = false;  // a question is out and not yet answered

    void reply(GMountOperationResult result)
    {
        if (!std::exchange(waiting, false))
            return;
        g_mount_operation_reply(operation.get(), result);
    }

    // GMountOperation's own handler answers "unhandled" once idle, which
    // would cancel the mount while our dialog is still open: each handler
    // here stops the emission before it gets there.
    static void askPassword(GMountOperation* operation, const char* message, const char* user, const char* domain,
                            GAskPasswordFlags flags, MountQuestions* self)
    {
        g_signal_stop_emission_by_name(operation, "ask-password");
        PasswordRequest request;
        request.message = QString::fromUtf8(message);
        request.user = QString::fromUtf8(user);
        request.domain = QString::fromUtf8(domain);
        request.needsUser = flags & G_ASK_PASSWORD_NEED_USERNAME;
        request.needsDomain = flags & G_ASK_PASSWORD_NEED_DOMAIN;
        request.needsPassword = flags & G_ASK_PASSWORD_NEED_PASSWORD;
        request.anonymousAllowed = flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED;
        request.canRemember = flags & G_ASK_PASSWORD_SAVING_SUPPORTED;
        self->m_native->waiting = true;
        emit self->passwordAsked(request);
    }

    static void askQuestion(GMountOperation* operation, const char* message, const char** choices,
                            MountQuestions* self)
    {
        g_signal_stop_emission_by_name(operation, "ask-question");
        self->m_native->waiting = true;
        emit self->questionAsked(QString::fromUtf8(message), choiceList(choices));
    }

    // A busy unmount: GIO names the processes and offers to go on anyway.
    // Corvane does not force it; it records who holds the volume and declines,
    // so the unmount fails as busy and the message can name them.
    static void showProcesses(GMountOperation* operation, const char*, GArray* pids, const char**, MountQuestions* self)
    {
        g_signal_stop_emission_by_name(operation, "show-processes");
        self->m_busyPrograms.clear();
        for (guint i = 0; pids != nullptr && i < pids->len; ++i) {
            const QString name = programName(g_array_index(pids, GPid, i));
            if (!self->m_busyPrograms.contains(name))
                self->m_busyPrograms << name;
        }
        g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
    }
};

MountQuestions::MountQuestions(QObject* parent) : QObject(parent), m_native(new Native)
{
    m_native->operation = gio::Ref<GMountOperation>::adopt(g_mount_operation_new());
    GMountOperation* operation = m_native->operation.get();
    g_signal_connect(operation, "ask-password", G_CALLBACK(Native::askPassword), this);
    g_signal_connect(operation, "ask-question", G_CALLBACK(Native::askQuestion), this);
    g_signal_connect(operation, "show-processes", G_CALLBACK(Native::showProcesses), this);
}

MountQuestions::~MountQuestions()
{
    GMountOperation* operation = m_native->operation.get();
    g_signal_handlers_disconnect_by_data(operation, this);
    // A mount still waiting for an answer must not wait forever.
    m_native->reply(G_MOUNT_OPERATION_ABORTED);
    delete m_native;
}

void* MountQuestions::nativeOperation() const { return m_native->operation.get(); }

void MountQuestions::answerPassword(const QString& user, const QString& domain, const QString& password,
                                    Remember remember)
{
    GMountOperation* operation = m_native->operation.get();
    if (!user.isEmpty())
        g_mount_operation_set_username(operation, user.toUtf8().constData());
    if (!domain.isEmpty())
        g_mount_operation_set_domain(operation, domain.toUtf8().constData());
    g_mount_operation_set_password(operation, password.toUtf8().constData());
    g_mount_operation_set_anonymous(operation, FALSE);
    const GPasswordSave save = remember == Remember::permanently   ? G_PASSWORD_SAVE_PERMANENTLY
                               : remember == Remember::session ? G_PASSWORD_SAVE_FOR_SESSION
                                                               : G_PASSWORD_SAVE_NEVER;
    g_mount_operation_set_password_save(operation, save);
    m_native->reply(G_MOUNT_OPERATION_HANDLED);
}

void MountQuestions::answerAnonymously()
{
    g_mount_operation_set_anonymous(m_native->operation.get(), TRUE);
    m_native->reply(G_MOUNT_OPERATION_HANDLED);
}

void MountQuestions::answerChoice(int choice)
{
    g_mount_operation_set_choice(m_native->operation.get(), choice);
    m_native->reply(G_MOUNT_OPERATION_HANDLED);
}

void MountQuestions::decline()
{
    m_native->reply(G_MOUNT_OPERATION_ABORTED);
}

}  // namespace corvane

namespace corvane {

void MountQuestions::askThrough(QuestionBoard* board)
{
    const QPointer<QuestionBoard> target(board);
    connect(this, &MountQuestions::passwordAsked, this, [this, target](const PasswordRequest& request) {
        if (!target)
            return decline();
        Question question;
        question.kind = QuestionKind::password;
        question.message = request.message;
        question.password = request;
        target->ask(question, this, [this](const QuestionAnswer& answer) {
            if (!answer.accepted)
                decline();
            else if (answer.anonymous)
                answerAnonymously();
            else
                answerPassword(answer.user, answer.domain, answer.secret, answer.remember);
        });
    });
    connect(this, &MountQuestions::questionAsked, this, [this, target](const QString& message, const QStringList& choices) {
        if (!target)
            return decline();
        Question question;
        question.kind = QuestionKind::choice;
        question.message = message;
        question.choices = choices;
        target->ask(question, this, [this](const QuestionAnswer& answer) {
            if (answer.accepted && answer.choice >= 0)
                answerChoice(answer.choice);
            else
                decline();
        });
    });
}

}  // namespace corvane
