/*
 * Connects server and drive mounts to the window. Connect to Server is opened here, while mount
 * questions and failures are passed to the QuestionBoard, whose presenter shows them, instead of
 * opening dialogs of its own. Each questions object is handed to the board through askThrough().
 */
#include "app/views/sheets/servers/server_prompts.h"

#include "app/models/gio/mount_questions.h"
#include "app/models/gio/server_mounts.h"
#include "app/models/gio/volume_monitor.h"
#include "app/models/questions/question_board.h"
#include "app/models/workspace/tab_model.h"
#include "app/views/sheets/servers/connect_server_sheet.h"

namespace corvane {

ServerPrompts::ServerPrompts(ServerMounts* servers, QuestionBoard* questions, QWidget* window)
    : QObject(window), m_servers(servers), m_questions(questions), m_window(window)
{
    // Every mount that needs answers arrives as a MountQuestions object, and every failure becomes
    // an alert on the board.
    connect(m_servers, &ServerMounts::questionsStarted, this, &ServerPrompts::ask);
    connect(m_servers, &ServerMounts::failed, this, &ServerPrompts::showError);
}

void ServerPrompts::follow(VolumeMonitor* devices)
{
    connect(devices, &VolumeMonitor::questionsStarted, this, &ServerPrompts::ask);
    connect(devices, &VolumeMonitor::failed, this, &ServerPrompts::showError);
}

void ServerPrompts::connectToServer(TabModel* tab)
{
    auto* sheet = new ConnectServerSheet(m_servers->recentServers(), m_window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The QPointer makes the accept handler do nothing if the tab closed while the sheet was open.
    QPointer<TabModel> target(tab);
    connect(sheet, &QDialog::accepted, this, [this, sheet, target] {
        if (target)
            openUri(sheet->address(), target);
    });
    // m_connect is a QPointer, so it clears when the sheet deletes itself on close.
    m_connect = sheet;
    sheet->open();
}

void ServerPrompts::openUri(const QString& uri, TabModel* tab)
{
    m_servers->open(uri, tab, [tab](const Path& folder) { tab->navigate(folder); });
}

// The operation's questions go when it ends (answered elsewhere, or failed).
void ServerPrompts::ask(MountQuestions* questions) { questions->askThrough(m_questions); }

void ServerPrompts::showError(const QString& message)
{
    // A failure becomes a board question of kind alert that carries only its message.
    Question alert;
    alert.kind = QuestionKind::alert;
    alert.message = message;
    m_questions->ask(alert, nullptr, {});
}

}  // namespace corvane
