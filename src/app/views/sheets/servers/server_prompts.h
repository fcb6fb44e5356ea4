#pragma once

#include <QObject>
#include <QPointer>

#include "app/views/sheets/servers/connect_server_sheet.h"
#include "core/listing/file_item.h"

class QWidget;

namespace corvane {

class MountQuestions;
class QuestionBoard;
class ServerMounts;
class TabModel;
class VolumeMonitor;

// Servers and drives for the window: it opens Connect to Server, and passes
// the questions GIO asks while mounting (password, host key, ...) and the
// failures to the window's questions, whose presenter shows them. UI thread
// only.
class ServerPrompts : public QObject {
    Q_OBJECT
public:
    ServerPrompts(ServerMounts* servers, QuestionBoard* questions, QWidget* window);

    // Opens Connect to Server; the address chosen opens in `tab`.
    void connectToServer(TabModel* tab);
    // Connects when needed and navigates `tab` to the URI's folder.
    void openUri(const QString& uri, TabModel* tab);

    // Passes the drives' questions and failures on too.
    void follow(VolumeMonitor* devices);

    ConnectServerSheet* connectSheet() const { return m_connect; }

private:
    void ask(MountQuestions* questions);
    void showError(const QString& message);

    ServerMounts* m_servers;
    QuestionBoard* m_questions;
    QWidget* m_window;
    QPointer<ConnectServerSheet> m_connect;
};

}  // namespace corvane
