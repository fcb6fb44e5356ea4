#pragma once

#include <QMainWindow>

namespace corvane {

class AppSettings;
class LocalizationProvider;
class SimplePaneView;
class WorkspaceModel;

// The main window: the workspace's two panes side by side (left on the home
// folder, right on the Documents folder), each showing its active tab.
// Re-labels itself when the language setting changes.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(WorkspaceModel* workspace, AppSettings* settings, LocalizationProvider* localization,
               QWidget* parent = nullptr);

    SimplePaneView* leftPane() const { return m_left; }
    SimplePaneView* rightPane() const { return m_right; }

private:
    void relabel();

    WorkspaceModel* m_workspace;
    LocalizationProvider* m_localization;
    SimplePaneView* m_left;
    SimplePaneView* m_right;
};

// Applies the dark palette through the Fusion style.
void applyDarkTheme();

}  // namespace corvane
