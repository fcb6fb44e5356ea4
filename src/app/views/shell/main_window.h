#pragma once

#include <QMainWindow>
#include <QPointer>

#include "app/views/commands/command_table.h"

class QLabel;
class QToolBar;
class QToolButton;

namespace corvane {

class AppSettings;
class CommandActions;
class FavoritesStore;
class MenuBar;
class PaneView;
class RecoveryModel;
class RecoveryPrompts;
class QuestionPresenter;
class ServerPrompts;
class SettingsWindow;
class SidebarView;
class TabModel;
class TrashModel;
class WorkspaceModel;
class WorkspaceView;
class WindowTitleModel;

// The main window: the sidebar beside the two panes, a toolbar with the
// title text and the right-pane button, and the menu bar built from the
// command table. The window title follows the active tab's selection; the
// window floats above others while the setting asks for it. Re-labels itself
// live when the language changes. UI thread only.
class TransfersPanel;

class MainWindow : public QMainWindow, public ShellActions {
    Q_OBJECT
public:
    MainWindow(WorkspaceModel* workspace, AppSettings* settings, FavoritesStore* favorites, QWidget* parent = nullptr);
    ~MainWindow() override;

    PaneView* leftPane() const { return m_left; }
    PaneView* rightPane() const { return m_right; }
    PaneView* activePaneView() const;
    SidebarView* sidebar() const { return m_sidebar; }
    WorkspaceView* workspaceView() const { return m_workspaceView; }
    MenuBar* menus() const { return m_menus; }
    // The window's own commands (undo, settings, pane focus...), window shortcuts.
    CommandActions* commands() const { return m_commands; }
    TrashModel* trash() const { return m_trash; }
    QLabel* titleLabel() const { return m_title; }
    QToolButton* rightPaneButton() const { return m_rightPaneButton; }
    SettingsWindow* settingsWindow() const;

    // What the window's commands act on now: the active pane and its tab's selection.
    CommandContext commandContext();

    void openSettings() override;
    void showAbout() override;
    void quit() override;
    void focusActivePane() override;
    void editPath() override;
    void showTransfers() override;
    void connectToServer() override;
    // Servers' dialogs; null without servers.
    ServerPrompts* serverPrompts() const { return m_serverPrompts; }
    // Shows every question the window's models ask.
    QuestionPresenter* questions() const { return m_questions; }
    TransfersPanel* transfersPanel() const { return m_transfers; }
    // Asks the model's questions in this window; recovery jobs ask theirs
    // through the active pane, and waiting ones are listed in the transfers
    // panel, which opens for them.
    void setRecovery(RecoveryModel* recovery);
    RecoveryPrompts* recoveryPrompts() const { return m_recoveryPrompts; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void relabel();
    void updateTitle();
    void showTitle(const QString& text);
    void followActiveTab();
    void applyFloatOnTop();
    void followActivePaneWithFocus();
    void bindButton(QToolButton* button, CommandId id);

    WorkspaceModel* m_workspace;
    AppSettings* m_settings;
    PaneView* m_left;
    PaneView* m_right;
    SidebarView* m_sidebar;
    WorkspaceView* m_workspaceView;
    QLabel* m_title;
    QToolButton* m_rightPaneButton;
    QToolBar* m_toolbar;
    CommandActions* m_commands;
    MenuBar* m_menus;
    TrashModel* m_trash;
    TransfersPanel* m_transfers = nullptr;
    ServerPrompts* m_serverPrompts = nullptr;
    QuestionPresenter* m_questions = nullptr;
    RecoveryPrompts* m_recoveryPrompts = nullptr;
    QPointer<SettingsWindow> m_settingsWindow;
    QPointer<TabModel> m_titleTab;
    std::vector<QMetaObject::Connection> m_titleConnections;
    WindowTitleModel* m_titleModel;
};

// Applies the dark palette through the Fusion style.
void applyDarkTheme();

}  // namespace corvane
