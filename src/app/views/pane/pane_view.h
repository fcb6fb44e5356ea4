#pragma once

#include <QPointer>
#include <QWidget>

#include "core/listing/file_item.h"

#include "app/models/settings/localization.h"
#include "app/views/commands/command_table.h"

class QKeyEvent;
class QStackedWidget;

namespace corvane {

class AppSettings;
class CommandActions;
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
class SearchView;
class SheetHost;
class StatusBarView;
class TabModel;
class WorkspaceModel;

// One pane of the main window: the header (navigation, tab strip, actions),
// the path bar, the active tab's content and the status bar, all following
// the pane's active tab. Owns the pane's action controller (with the host of
// its dialogs, the new-item sheets among them) and the new-item controller
// and the pane's command actions, which act on the selection of
// the page shown (list, columns or trash) and whose keys work while one of
// those pages has the focus. The active pane is drawn with the theme's tint;
// a click or focus anywhere in the pane makes it the active one. UI thread
// only; the models must outlive the view.
class PaneView : public QWidget, public PaneViewActions {
    Q_OBJECT
public:
    PaneView(WorkspaceModel* workspace, PaneModel* pane, AppSettings* settings,
             QWidget* parent = nullptr);
    ~PaneView() override;

    PaneModel* pane() const { return m_pane; }
    PaneActions* actions() const { return m_actions; }
    NewItemController* newItems() const { return m_newItems; }
    // The pane's commands; menus, buttons and keys trigger these actions.
    CommandActions* commands() const { return m_commands; }
    // What the pane's commands act on now: the selection of the page shown
    // (the active column's in the columns), in the tab's folder.
    CommandContext commandContext() const;
    // The widget over which overlays (transfer progress, the palette) are laid.
    QWidget* overlayArea() const;
    bool isActivePane() const;

    PaneHeader* header() const { return m_header; }
    PathBarView* pathBar() const { return m_pathBar; }
    StatusBarView* statusBar() const { return m_statusBar; }
    FileListView* listContent() const { return m_list; }
    ColumnBrowserView* columnContent() const { return m_columns; }
    TrashView* trashContent() const { return m_trashView; }
    SearchView* searchContent() const { return m_searchView; }
    // The content page shown now: the list, the columns or the trash.
    QWidget* currentContent() const;
    // The palette of the active tab, once opened; null before.
    FuzzyFinderPalette* palette() const;

    // Shows the trash place in this pane when the tab is at
    // TrashModel::placeLocation(). The model must outlive the view.
    void setTrash(TrashModel* trash);
    // Opens the fuzzy finder over the content (Ctrl+P).
    void openPalette() override;
    void selectAll() override;
    // Shows the tab's file search (made on first use) searching below
    // `root`, with the focus in its search bar; at the search already, only
    // the focus moves there.
    void openSearch(const Path& root) override;
    void showFilter() override;
    // Gives the keyboard focus to the item view of the content page: the
    // list's table, the columns or the trash's table.
    void focusContent();
    // Open only while the controller presents them; created on first use.
    NewItemSheet* newFolderSheet() const;
    NewItemSheet* newFileSheet() const;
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
    void updateContentPage();
    void showContextMenu(const QPoint& globalPos, FileItemList items, const Path& directory);
    void showRevealed(const Path& item);
    void connectSearch();
    void watchClicks(QWidget* widget);
    QWidget* itemView() const;

    WorkspaceModel* m_workspace;
    PaneModel* m_pane;
    AppSettings* m_settings;
    PaneActions* m_actions;
    NewItemController* m_newItems;
    CommandActions* m_commands = nullptr;
    QPointer<TabModel> m_tab;
    PaneHeader* m_header;
    PathBarView* m_pathBar;
    QWidget* m_contentArea = nullptr;
    QStackedWidget* m_content;
    FileListView* m_list;
    ColumnBrowserView* m_columns;
    TrashView* m_trashView = nullptr;
    SearchView* m_searchView = nullptr;
    TrashModel* m_trash = nullptr;
    QPointer<FuzzyFinderPalette> m_palette;
    TransferOverlay* m_transfers = nullptr;
    QList<QMetaObject::Connection> m_tabConnections;
    StatusBarView* m_statusBar;
    SheetHost* m_sheetHost = nullptr;
};

}  // namespace corvane
