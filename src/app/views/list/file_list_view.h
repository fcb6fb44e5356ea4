#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "app/models/settings/localization.h"
#include "app/models/workspace/tab_model.h"
#include "app/views/commands/command_table.h"

class QAbstractItemView;
class QItemSelection;
class QMimeData;
class QModelIndex;
class QTableView;

namespace corvane {

class CommandActions;
class CutMarks;
class FileGrid;
class FileIconDelegate;
class FileListModel;
class FileTable;
class GridItemDelegate;
class GridThumbnailFeed;
class ThumbnailLoader;
class FilterBar;
class IconCache;
class ListStateView;
class PaneActions;

// One tab's folder as a sortable table (name, size, modified) or as a grid of
// icons and thumbnails (the tab's view mode), with its filter bar and its
// empty, loading and error states. Table and grid share the model and the
// selection model; the one shown takes the input. Clicks, drags and the
// navigation keys (arrows, Home/End, Page keys, type-ahead) act on the tab.
// Return (open the one selected row) and Backspace (the parent folder) are
// the list's own commands, on its table and grid; every other key is a
// command of the pane's command actions, which sit there too.
//
// The tab's selection is the only selection: the table's selection model
// mirrors it and writes back only what the user changed there (keyboard
// movement, type-ahead), so a reload never loses or prunes it. The view keeps
// only the anchor of shift-click ranges and the current row's path.
// UI thread only; `actions` must outlive the view.
class FileListView : public QWidget, public PageActions {
    Q_OBJECT
public:
    explicit FileListView(PaneActions* actions, QWidget* parent = nullptr);
    ~FileListView() override;

    // The pane's active tab; a new tab rebinds the table, filter and states.
    void setTab(TabModel* tab);
    TabModel* tab() const { return m_tab; }
    QTableView* table() const;
    FileGrid* grid() const { return m_grid; }
    // The item view the tab's view mode shows: the table or the grid.
    QAbstractItemView* itemView() const;
    // Opens the filter bar (when closed) and focuses its field.
    void focusFilter();
    // Selects every row shown.
    void selectAll();

    // The row icons' cache; by default the process-wide one. Call before setTab.
    void setIconCache(IconCache* cache);
    // The grid's thumbnails; by default the process-wide loader. Call before setTab.
    void setThumbnailLoader(ThumbnailLoader* loader);

    // What opens a file with its default application (tests replace it).
    void setFileOpener(std::function<void(const Path&)> open) { m_openFile = std::move(open); }

    // Internals exposed for tests.
    FilterBar* filterBar() const { return m_filterBar; }
    ListStateView* stateView() const { return m_stateView; }
    FileListModel* listModel() const { return m_model; }
    FileIconDelegate* iconDelegate() const { return m_delegate; }
    const std::optional<Path>& anchor() const { return m_anchor; }
    // The list's own key commands (Return, Backspace).
    CommandActions* keyCommands() const { return m_keys; }
    // The click rules for the row of `url` with the given modifiers.
    void selectItem(const Path& url, Qt::KeyboardModifiers modifiers);
    // The drag payload for a drag started on `url`.
    QMimeData* dragData(const Path& url) const;

    // Return opens the one selected row, where it is listed; Backspace goes
    // to the parent folder.
    bool hasCurrentItem() const override;
    void activateCurrentItem() override;
    bool canGoToParent() const override;
    void goToParent() override;

signals:
    void activated();
    void contextMenuRequested(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setUpTable();
    void setUpGrid();
    void hookInput(QAbstractItemView* view);
    void showViewMode();
    void attachGrid(bool attach);
    void applyIconSize();
    void followThumbnailSettings();
    void connectInput();
    void followSettingsFont();
    void applyUiFont();

    void bindTab();
    void unbindTab();
    void makeActive();
    void openItem(const FileItem& item);
    void closeFilter();
    CommandContext keyContext();
    void pressRow(const QModelIndex& index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void startDrag(const QModelIndex& index);
    Qt::DropAction dropAction(const QMimeData* mime, Qt::DropActions offered, Qt::KeyboardModifiers modifiers) const;
    void drop(const QMimeData* mime, const QModelIndex& target, Qt::DropAction action);

    void syncSelectionToTable();
    void tableSelectionEdited();
    void restoreCurrentRow();
    void syncSortIndicator();
    void updateFilterBar();
    void updateState();
    bool staleRowsTimedOut();
    void relabel();
    void placeStateView();

    PaneActions* m_actions;
    CommandActions* m_keys = nullptr;
    QPointer<TabModel> m_tab;
    IconCache* m_icons;
    FilterBar* m_filterBar;
    FileTable* m_table;
    FileGrid* m_grid;
    ThumbnailLoader* m_thumbnails = nullptr;
    GridItemDelegate* m_gridDelegate = nullptr;
    GridThumbnailFeed* m_feed = nullptr;
    ListStateView* m_stateView;
    CutMarks* m_cutMarks;
    // Set once the rows of the previous folder have stood for a moment while
    // the new one loads; then the busy state replaces them.
    bool m_staleRowsTimedOut = false;
    std::optional<Path> m_staleFor;  // the folder being waited for
    FileListModel* m_model = nullptr;
    FileIconDelegate* m_delegate = nullptr;
    QList<QMetaObject::Connection> m_tabConnections;
    std::function<void(const Path&)> m_openFile;

    std::optional<Path> m_anchor;
    // A plain press on a row of a larger selection selects it alone only on
    // release, so that dragging it carries the whole selection.
    std::optional<Path> m_deferredClick;
    std::optional<Path> m_currentUrl;  // the current row's item, to survive a model reset
    bool m_syncingSelection = false;
    bool m_resyncQueued = false;
};

}  // namespace corvane
