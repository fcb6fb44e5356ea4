/*
 * Turns mount operations from the server list and, after follow(), the volume monitor into
 * window-modal dialogs: Connect to Server, a password prompt, a choice prompt or an error alert.
 * Each dialog deletes itself on close and hands its answer to the MountQuestions object from its
 * finished signal, so nothing waits in a nested event loop. m_prompt holds whichever dialog opened
 * last. When a questions object is destroyed, that dialog is closed if it is a question prompt,
 * while Connect to Server and alerts stay.
 */
#include "app/views/sheets/server_prompts.h"

#include <QLineEdit>
#include <QPointer>

#include "app/models/gio/server_mounts.h"
#include "app/models/gio/volume_monitor.h"
#include "app/models/workspace/tab_model.h"
#include "app/views/sheets/connect_server_sheet.h"
#include "app/views/sheets/error_alert.h"
#include "app/views/sheets/mount_prompts.h"

namespace corvane {

ServerPrompts::ServerPrompts(ServerMounts* servers, QWidget* window)
    : QObject(window), m_servers(servers), m_window(window)
{
    // Each mount that needs answers hands its MountQuestions object here, and any mount failure
    // becomes an alert.
    connect(m_servers, &ServerMounts::questionsStarted, this, &ServerPrompts::ask);
    connect(m_servers, &ServerMounts::failed, this, &ServerPrompts::showError);
}

void ServerPrompts::follow(VolumeMonitor* devices)
{
    // These are the same connections for drives, so call this once per monitor, or each question
    // opens two dialogs.
    connect(devices, &VolumeMonitor::questionsStarted, this, &ServerPrompts::ask);
    connect(devices, &VolumeMonitor::failed, this, &ServerPrompts::showError);
}

QWidget* ServerPrompts::openPrompt() const { return m_prompt; }

void ServerPrompts::connectToServer(TabModel* tab)
{
    auto* sheet = new ConnectServerSheet(m_servers->recentServers(), m_window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The QPointer lets the accept handler skip opening when the tab was deleted while the sheet
    // was up.
    QPointer<TabModel> target(tab);
    connect(sheet, &QDialog::accepted, this, [this, sheet, target] {
        if (target)
            openUri(sheet->address(), target);
    });
    m_prompt = sheet;
    sheet->open();
}

void ServerPrompts::openUri(const QString& uri, TabModel* tab)
{
    // The callback runs once the location is reachable and navigates the tab it was given.
    m_servers->open(uri, tab, [tab](const Path& folder) { tab->navigate(folder); });
}

void ServerPrompts::ask(MountQuestions* questions)
{
    // The operation may end before the user closes a prompt, and the guard then turns its finished
    // handler into a no-op.
    QPointer<MountQuestions> guard(questions);
    connect(questions, &MountQuestions::passwordAsked, this, [this, guard](const MountQuestions::PasswordRequest& request) {
        auto* prompt = new PasswordPrompt(request, m_window);
        prompt->setAttribute(Qt::WA_DeleteOnClose);
        // finished fires however the dialog closes, Escape included, so while the operation lives
        // every close sends exactly one answer or a decline.
        connect(prompt, &QDialog::finished, this, [prompt, guard](int result) {
            if (!guard)
                return;
            // The anonymous button also accepts, so anonymousChosen() is checked before the fields
            // are read.
            if (result != QDialog::Accepted)
                guard->decline();
            else if (prompt->anonymousChosen())
                guard->answerAnonymously();
            else
                guard->answerPassword(prompt->userField()->text(), prompt->domainField()->text(),
                                      prompt->passwordField()->text(), prompt->remember());
        });
        m_prompt = prompt;
        prompt->open();
    });
    connect(questions, &MountQuestions::questionAsked, this,
            [this, guard](const QString& message, const QStringList& choices) {
                auto* prompt = new QuestionPrompt(message, choices, m_window);
                prompt->setAttribute(Qt::WA_DeleteOnClose);
                connect(prompt, &QDialog::finished, this, [prompt, guard](int) {
                    if (!guard)
                        return;
                    // chosen() stays -1 unless a choice button was clicked, so Escape or closing
                    // the window declines.
                    if (prompt->chosen() >= 0)
                        guard->answerChoice(prompt->chosen());
                    else
                        guard->decline();
                });
                // m_prompt now names the newest dialog, and an earlier one still open is no longer
                // tracked.
                m_prompt = prompt;
                prompt->open();
            });
    // The operation ended (answered elsewhere, or failed): its dialog goes.
    connect(questions, &QObject::destroyed, this, [this] {
        // m_prompt is the last dialog opened, whichever operation asked it. Connect to Server and
        // error alerts outlive the operation and are left open.
        if (m_prompt && !qobject_cast<ConnectServerSheet*>(m_prompt.data()) && !qobject_cast<ErrorAlert*>(m_prompt.data()))
            m_prompt->close();
    });
}

void ServerPrompts::showError(const QString& message)
{
    // An alert carries no answer back; it only closes and deletes itself.
    auto* alert = new ErrorAlert(message, m_window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_prompt = alert;
    alert->open();
}

}  // namespace corvane
