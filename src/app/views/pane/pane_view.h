#pragma once

#include <QPointer>
#include <QWidget>

#include "app/models/settings/localization.h"

class QMessageBox;
class QStackedWidget;

namespace corvane {

class AppSettings;
class LocalizationProvider;
class NewItemController;
class NewItemSheet;
class PaneActions;
class PaneHeader;
class PaneModel;
class PathBarView;
class PlaceholderListView;
class StatusBarView;
class TabModel;
class WorkspaceModel;

// One pane of the main window: the header (navigation, tab strip, actions),
// the path bar, the active tab's content and the status bar, all following
// the pane's active tab. Owns the pane's action controller and new-item
// controller (with their sheets and the pane's own error alert). The active
// pane is drawn with the theme's tint; a click or focus anywhere in the pane
// makes it the active one. UI thread only; the models must outlive the view.
class PaneView : public QWidget {
    Q_OBJECT
public:
    PaneView(WorkspaceModel* workspace, PaneModel* pane, AppSettings* settings, LocalizationProvider* localization,
             QWidget* parent = nullptr);
    ~PaneView() override;

    PaneModel* pane() const { return m_pane; }
    PaneActions* actions() const { return m_actions; }
    NewItemController* newItems() const { return m_newItems; }
    // The widget over which overlays (transfer progress, the palette) are laid.
    QWidget* overlayArea() const;
    bool isActivePane() const;

    PaneHeader* header() const { return m_header; }
    PathBarView* pathBar() const { return m_pathBar; }
    StatusBarView* statusBar() const { return m_statusBar; }
    PlaceholderListView* listContent() const { return m_list; }
    // Open only while the controller presents them; created on first use.
    NewItemSheet* newFolderSheet() const { return m_newFolderSheet; }
    NewItemSheet* newFileSheet() const { return m_newFileSheet; }
    QMessageBox* errorAlert() const { return m_errorAlert; }

    // The path field of the active tab, focused (Ctrl+L, while this pane is active).
    void editPath();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followActiveTab();
    void relabel();
    void activate();
    void showNewItemSheet(bool folder);
    void showError();

    WorkspaceModel* m_workspace;
    PaneModel* m_pane;
    AppSettings* m_settings;
    LocalizationProvider* m_localization;
    PaneActions* m_actions;
    NewItemController* m_newItems;
    QPointer<TabModel> m_tab;
    PaneHeader* m_header;
    PathBarView* m_pathBar;
    QStackedWidget* m_content;
    PlaceholderListView* m_list;
    StatusBarView* m_statusBar;
    NewItemSheet* m_newFolderSheet = nullptr;
    NewItemSheet* m_newFileSheet = nullptr;
    QMessageBox* m_errorAlert = nullptr;
};

}  // namespace corvane
