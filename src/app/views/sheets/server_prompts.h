#pragma once

#include <QObject>
#include <QPointer>

#include "core/listing/file_item.h"

class QWidget;

namespace corvane {

class ConnectServerSheet;
class MountQuestions;
class ServerMounts;
class TabModel;
class VolumeMonitor;

// The window's one presenter for servers and drives: it opens Connect to
// Server, shows the questions GIO asks while mounting (password, host key,
// ...) as our own dialogs and answers them, and shows failures in an error
// alert. Every dialog is opened window-modal and answered when it closes,
// never through a nested event loop. UI thread only.
class ServerPrompts : public QObject {
    Q_OBJECT
public:
    ServerPrompts(ServerMounts* servers, QWidget* window);

    // Opens Connect to Server; the address chosen opens in `tab`.
    void connectToServer(TabModel* tab);
    // Connects when needed and navigates `tab` to the URI's folder.
    void openUri(const QString& uri, TabModel* tab);

    // Shows the drives' questions and failures too.
    void follow(VolumeMonitor* devices);

    QWidget* openPrompt() const;  // the prompt shown now, if any (tests read it)

private:
    void ask(MountQuestions* questions);
    void showError(const QString& message);

    ServerMounts* m_servers;
    QWidget* m_window;
    QPointer<QWidget> m_prompt;
};

}  // namespace corvane
