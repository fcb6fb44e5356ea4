#pragma once

#include <QPointer>
#include <QWidget>

#include "core/listing/file_item.h"

#include "app/models/settings/localization.h"

class QKeyEvent;
class QStackedWidget;

namespace corvane {

class AppSettings;
class ErrorAlert;
class NewItemController;
class NewItemSheet;
class PaneActions;
class PaneHeader;
class PaneModel;
class PathBarView;
class ColumnBrowserView;
class FileListView;
class FuzzyFinderPalette;
class TransferOverlay;
class TrashModel;
class TrashView;
class SheetHost;
class StatusBarView;
class TabModel;
class WorkspaceModel;

// One pane of the main window: the header (navigation, tab strip, actions),
// the path bar, the active tab's content and the status bar, all following
// the pane's active tab. Owns the pane's action controller (with the host of
// its dialogs) and the new-item controller (with its sheets and the pane's own
// error alert). The active
// pane is drawn with the theme's tint; a click or focus anywhere in the pane
// makes it the active one. UI thread only; the models must outlive the view.
class PaneView : public QWidget {
    Q_OBJECT
public:
    PaneView(WorkspaceModel* workspace, PaneModel* pane, AppSettings* settings,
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
    FileListView* listContent() const { return m_list; }
    ColumnBrowserView* columnContent() const { return m_columns; }
    TrashView* trashContent() const { return m_trashView; }
    // The content page shown now: the list, the columns or the trash.
    QWidget* currentContent() const;
    // The palette of the active tab, once opened; null before.
    FuzzyFinderPalette* palette() const;

    // Shows the trash place in this pane when the tab is at
    // TrashModel::placeLocation(). The model must outlive the view.
    void setTrash(TrashModel* trash);
    // Opens the fuzzy finder over the content (Ctrl+P).
    void openPalette();
    // Gives the keyboard focus to the content page (list or columns).
    void focusContent();
    // Open only while the controller presents them; created on first use.
    NewItemSheet* newFolderSheet() const { return m_newFolderSheet; }
    NewItemSheet* newFileSheet() const { return m_newFileSheet; }
    ErrorAlert* errorAlert() const { return m_errorAlert; }
    // Opens the action controller's dialogs while their properties are present.
    SheetHost* sheetHost() const { return m_sheetHost; }

    // The path field of the active tab, focused (Ctrl+L, while this pane is active).
    void editPath();

signals:
    // The user asked for the window's transfers panel (from the overlay).
    void showTransfersRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followActiveTab();
    void relabel();
    void activate();
    void showNewItemSheet(bool folder);
    void showError();
    void updateContentPage();
    void showContextMenu(const QPoint& globalPos, FileItemList items, const Path& directory);
    void showPreviewOfSelection();
    void showRevealed(const Path& item);
    bool runCommanderKey(QObject* receiver, const QKeyEvent& key);

    WorkspaceModel* m_workspace;
    PaneModel* m_pane;
    AppSettings* m_settings;
    PaneActions* m_actions;
    NewItemController* m_newItems;
    QPointer<TabModel> m_tab;
    PaneHeader* m_header;
    PathBarView* m_pathBar;
    QWidget* m_contentArea = nullptr;
    QStackedWidget* m_content;
    FileListView* m_list;
    ColumnBrowserView* m_columns;
    TrashView* m_trashView = nullptr;
    TrashModel* m_trash = nullptr;
    QPointer<FuzzyFinderPalette> m_palette;
    TransferOverlay* m_transfers = nullptr;
    QList<QMetaObject::Connection> m_tabConnections;
    StatusBarView* m_statusBar;
    NewItemSheet* m_newFolderSheet = nullptr;
    NewItemSheet* m_newFileSheet = nullptr;
    ErrorAlert* m_errorAlert = nullptr;
    SheetHost* m_sheetHost = nullptr;
};

}  // namespace corvane
