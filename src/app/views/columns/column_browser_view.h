#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/models/items/column_browser_model.h"
#include "app/models/settings/localization.h"
#include "app/views/commands/command_table.h"
#include "app/views/support/type_ahead.h"

class QLabel;
class QListView;
class QMimeData;
class QScrollArea;

namespace corvane {

class ColumnWidget;
class CommandActions;
class CutMarks;
class PaneActions;
class TabModel;

// A tab shown as columns: the chain of a ColumnBrowserModel side by side in a
// horizontally scrolling strip (each column 240 wide, the last one kept in
// view as the chain grows), followed by a 260-wide preview panel while exactly
// one file is selected in the deepest column with a selection.
//
// The browser owns its ColumnBrowserModel. It builds one when it is given a
// tab in column mode, rebuilds it whenever the tab's folder changes, and drops
// it when the tab switches to the list view. Any other reload of the tab (a
// file operation, the watcher) reloads every column in place, keeping the
// chain and the selections. It keeps the tab's columnSelection and
// columnFocusDirectory in step with the model.
//
// Keys, while the browser has the focus (auto-repeat ignored): Up/Down, Home/
// End and the Page keys move the selection in the active column (Shift
// extends), Left/Right change the active column (scrolled into view), and
// typing a name selects the first row it starts in the active column. Return
// (open the active column's selection) is the browser's own command, on the
// browser; every other key is a command of the pane's command actions, which
// act on the active column's selection and the deepest folder. UI thread only.
//
// For accessibility tools, each column's list reports the column's selection
// as its rows' SELECTED state and the row the keys act on as FOCUSED, and a
// move of that row while the browser has the focus is announced as a focus
// change, as the list view does. They follow the model at the next event-loop
// turn.
class ColumnBrowserView : public QWidget, public PageActions {
    Q_OBJECT
public:
    static constexpr int columnWidth = 240;
    static constexpr int previewWidth = 260;

    // `actions` is the pane's controller; it must outlive the browser.
    explicit ColumnBrowserView(PaneActions* actions, QWidget* parent = nullptr);
    ~ColumnBrowserView() override;

    // Shows `tab` (null shows nothing). A tab not in column mode gets no model
    // until it switches to columns.
    void setTab(TabModel* tab);
    TabModel* tab() const { return m_tab; }
    ColumnBrowserModel* model() const { return m_model; }
    // Opening a file; by default the system's default application.
    void setOpenFileHandler(std::function<void(const Path&)> handler);

    int columnCount() const { return static_cast<int>(m_columns.size()); }
    ColumnWidget* columnWidget(int index) const;
    QWidget* previewPanel() const { return m_preview; }
    QScrollArea* strip() const { return m_scroll; }
    // The row keyboard moves start from; view state only.
    const std::optional<Path>& cursor() const { return m_cursor; }
    // The URLs of the active column's selected items, in listing order.
    FileItemList activeColumnSelection() const;
    // The items the last contextMenuRequested was for (empty for an empty area).
    const FileItemList& contextMenuItems() const { return m_contextItems; }
    // What dragging the row carries: the row alone when it is not selected,
    // otherwise the column's whole selection. Records them as the workspace's
    // dragging URLs. The caller owns the result.
    QMimeData* dragData(int column, int row);
    // The browser's own key commands (Return).
    CommandActions* keyCommands() const { return m_keys; }

    // Return opens the active column's first selected item.
    bool hasCurrentItem() const override;
    void activateCurrentItem() override;

public slots:
    // Selects `url` alone in the first column once that column has loaded
    // (after the fuzzy finder chose a file here), then takes the focus. For
    // the browser's own folder it only takes the focus.
    void revealItem(const Path& url);

signals:
    // A click made this pane active and gave the browser the focus.
    void activated();
    // A context menu was asked for at `globalPos`. On a row (`onItem`): the
    // items are contextMenuItems() (the column's selection in listing order
    // when the row is selected, otherwise the row alone) and `directory` is
    // the items' parent folder, i.e. the folder that column lists. On the
    // empty part of a column: no items, `directory` is that column's folder.
    // Beyond the last column: no items, the deepest column's folder.
    void contextMenuRequested(const QPoint& globalPos, const Path& directory, bool onItem);

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rebuild();
    void discard();
    void followTabFolder();
    void syncColumns();
    void syncTab();
    void updatePreview();
    void relabel();
    void applyUiFont();
    void keepLastColumnInView();
    void tryReveal();
    bool handleKey(const QKeyEvent& event);
    CommandContext keyContext();
    void selectByName(const QString& typed);
    bool isMapKey(const QKeyEvent& event) const;
    void moveSelection(int column, int delta, bool extend);
    int pageRows(int column) const;  // how many rows Page Up and Page Down move
    void scrollToCursor(int column);
    void activate();
    void startDrag(int column, int row);
    void scheduleAccessibleSync();
    void syncAccessibleSelection();
    void announceCurrentRow();

    // Viewport events of column `column`.
    bool columnMouseEvent(int column, QEvent* event);
    bool columnDropEvent(int column, QEvent* event);
    // Accepts a drop of files with the action it would take, or refuses it.
    void acceptDrop(QDropEvent* event);
    int columnOfViewport(QObject* viewport) const;
    int rowAt(int column, const QPoint& pos) const;

    PaneActions* m_actions;
    QPointer<TabModel> m_tab;
    ColumnBrowserModel* m_model = nullptr;  // a child; replaced on navigation
    bool m_skipNextReload = false;  // the reload that follows a navigation
    std::function<void(const Path&)> m_openFile;
    CutMarks* m_cutMarks;  // shared by the columns' rows
    CommandActions* m_keys = nullptr;

    QScrollArea* m_scroll;
    QWidget* m_stripContent;
    std::vector<ColumnWidget*> m_columns;
    QWidget* m_preview;
    QLabel* m_previewIcon;
    QLabel* m_previewName;
    QLabel* m_previewSize;
    QLabel* m_previewDate;
    std::optional<Path> m_previewUrl;

    std::optional<Path> m_cursor;
    TypeAhead m_typeAhead;
    bool m_accessibleSyncPending = false;
    std::optional<Path> m_pendingReveal;
    FileItemList m_contextItems;
    // A press on a row of a multi-selection selects it alone only at release,
    // so the whole selection can be dragged.
    struct Press {
        int column = -1;
        int row = -1;
        QPoint pos;
        bool deferredSingle = false;
    };
    std::optional<Press> m_press;
};

}  // namespace corvane
