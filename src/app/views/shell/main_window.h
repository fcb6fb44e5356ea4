#pragma once

#include <QMainWindow>

namespace corvane {

class AppSettings;
class LocalizationProvider;
class PaneView;
class WorkspaceModel;

// The main window: the workspace's two panes side by side (left on the home
// folder, right on the Documents folder), each showing its active tab.
// The panes re-label themselves when the language setting changes.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(WorkspaceModel* workspace, AppSettings* settings, LocalizationProvider* localization,
               QWidget* parent = nullptr);

    PaneView* leftPane() const { return m_left; }
    PaneView* rightPane() const { return m_right; }

private:
    WorkspaceModel* m_workspace;
    LocalizationProvider* m_localization;
    PaneView* m_left;
    PaneView* m_right;
};

// Applies the dark palette through the Fusion style.
void applyDarkTheme();

}  // namespace corvane
