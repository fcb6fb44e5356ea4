/*
 * Shows one tab's folder in a table and an icon grid that share one FileListModel and one
 * selection model, with a filter bar and a state overlay over whichever view is shown. setTab
 * drives the lifecycle: unbindTab cuts the tab's connections, detaches the grid, then drops and
 * deletes the table's model and selection model. bindTab then builds a fresh model, creates the
 * delegates and thumbnail feed when they are missing, and connects tab and model signals. Model
 * resets and row changes funnel into one resync that rebuilds the table's selection and current
 * row from the tab, and updateState then picks the overlay. Font, icon size and thumbnail rules
 * follow the settings' signals for the widget's lifetime.
 */
#include "app/views/list/file_list_view.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>

#include "app/models/actions/pane_actions.h"
#include "app/models/items/cut_marks.h"
#include "app/models/items/file_list_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/support/icon_cache.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/summaries.h"
#include "app/models/workspace/workspace_model.h"
#include "app/models/thumbnails/thumbnail_loader.h"
#include "app/views/commands/command_actions.h"
#include "app/views/list/file_grid.h"
#include "app/views/list/file_icon_delegate.h"
#include "app/views/list/file_table.h"
#include "app/views/list/grid_item_delegate.h"
#include "app/views/list/grid_thumbnail_feed.h"
#include "app/views/list/filter_bar.h"
#include "app/views/list/list_state_view.h"
#include "core/listing/layout_helpers.h"

namespace corvane {

namespace {

// Square size in pixels of the table's row icons, set once on the table in setUpTable.
constexpr int rowIconSize = 16;

// Maps the tab's first sort key to the header column that carries the indicator; any key other
// than size or modification date falls back to the name column.
int columnOf(SortComparator::Key key)
{
    switch (key) {
    case SortComparator::Key::size: return FileListModel::SizeColumn;
    case SortComparator::Key::modificationDate: return FileListModel::ModifiedColumn;
    default: return FileListModel::NameColumn;
    }
}

// Titles in the model's column order (name, size, modified), read from the current localization on
// each call so relabel picks up a language change.
QStringList headerTitles()
{
    const Localization loc = currentLocalization();
    return {loc.text(L10nKey::columnName), loc.text(L10nKey::columnSize), loc.text(L10nKey::columnModified)};
}

}  // namespace

// The filter bar, table, grid and cut marks are children of this widget and go with it; m_openFile
// opens a path through the pane's actions until setFileOpener replaces it.
FileListView::FileListView(PaneActions* actions, QWidget* parent)
    : QWidget(parent), m_actions(actions), m_icons(nullptr), m_filterBar(new FilterBar(this)),
      m_table(new FileTable(this)), m_grid(new FileGrid(this)), m_cutMarks(new CutMarks(actions->workspace(), this)),
      m_openFile([this](const Path& url) { m_actions->openFiles(m_actions->fileItems({url})); })
{
    // The overlay starts on the table's viewport; showViewMode moves it to the grid's viewport
    // when the grid is shown.
    m_stateView = new ListStateView(m_table->viewport());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_filterBar);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_grid, 1);
    // Only the table shows at first; setTab's showViewMode later picks the view from the tab's
    // mode.
    m_filterBar->hide();
    m_grid->hide();

    setUpTable();
    setUpGrid();
    connectInput();
    // The context is built lazily through keyContext at each use; attaching to both views lets the
    // list's commands fire whichever one has focus.
    m_keys = new CommandActions(ShortcutScope::view, [this] { return keyContext(); }, this);
    m_keys->attachTo(m_table);
    m_keys->attachTo(m_grid);
    // relabel runs last because it refreshes m_keys and calls updateState, which need the key
    // actions and the state view built above; with no tab it shows the plain rows state.
    followSettingsFont();
    relabel();
}

void FileListView::setUpTable()
{
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setIconSize(QSize(rowIconSize, rowIconSize));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The hidden vertical header still sets the row height, through its default section size in
    // applyUiFont.
    m_table->verticalHeader()->hide();
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    // The name column stretches instead (set in bindTab), so the last column keeps its fixed
    // width.
    header->setStretchLastSection(false);
}

void FileListView::setUpGrid()
{
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Zoom goes through the settings, whose iconSizeChanged signal then calls applyIconSize; with
    // no settings the zoom does nothing.
    m_grid->zoomHook = [this](int steps) {
        if (AppSettings* settings = m_actions->settings())
            settings->setIconSize(AppSettings::steppedIconSize(settings->iconSize(), steps));
    };
    if (AppSettings* settings = m_actions->settings())
        connect(settings, &AppSettings::iconSizeChanged, this, &FileListView::applyIconSize);
}

void FileListView::hookInput(QAbstractItemView* view)
{
    // A generic lambda, because FileTable and FileGrid are distinct types with hooks of the same
    // names; one body serves both after the casts below.
    auto hook = [this](auto* hooked) {
        hooked->pressHook = [this](const QModelIndex& index, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
            pressRow(index, button, mods);
        };
        hooked->dragHook = [this](const QModelIndex& index) { startDrag(index); };
        hooked->canDropHook = [this](const QMimeData* mime, const QModelIndex&, Qt::DropActions offered,
                                     Qt::KeyboardModifiers mods) { return dropAction(mime, offered, mods); };
        hooked->dropHook = [this](const QMimeData* mime, const QModelIndex& target, Qt::DropAction action) {
            drop(mime, target, action);
        };
    };
    // A view of neither type gets no hooks but still gets the event filters and connections below.
    if (auto* table = qobject_cast<FileTable*>(view))
        hook(table);
    else if (auto* grid = qobject_cast<FileGrid*>(view))
        hook(grid);
    // Both are filtered because a scroll area delivers mouse events to its viewport and key and
    // focus events to the view itself.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    // With no model bound, or no item at the clicked row, nothing opens.
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const FileItem* item = m_model ? m_model->itemAt(index.row()) : nullptr)
            openItem(*item);
    });
    // Qt reports the position in viewport coordinates; it is mapped to global for the signal.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
        emit contextMenuRequested(view->viewport()->mapToGlobal(pos));
    });
}

void FileListView::connectInput()
{
    hookInput(m_table);
    hookInput(m_grid);
    // A click on a header section sorts the model; syncSortIndicator sets the indicator with the
    // header's signals blocked, so mirroring the tab's order never lands here.
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) {
                if (m_model)
                    m_model->sort(section, order);
            });

    // The typed text becomes the bound tab's query; with no tab the edit is dropped.
    connect(m_filterBar, &FilterBar::textEdited, this, [this](const QString& text) {
        if (m_tab)
            m_tab->setFilterQuery(text);
    });
    // Submitting only moves the keyboard to the rows; the filter stays active.
    connect(m_filterBar, &FilterBar::submitted, this, [this] { itemView()->setFocus(Qt::OtherFocusReason); });
    connect(m_filterBar, &FilterBar::closeRequested, this, &FileListView::closeFilter);

    connect(m_actions->workspace(), &WorkspaceModel::activePaneIDChanged, this, [this] {
        // Only the pane this view belongs to reacts.
        if (m_actions->workspace()->activePaneID() != m_actions->pane()->id())
            return;
        // Follow the active pane, but never take focus from a field the user
        // is typing in (the path bar, a filter).
        QWidget* focus = QApplication::focusWidget();
        // No focus widget at all also counts as free to take.
        if (focus == nullptr || qobject_cast<FileTable*>(focus) != nullptr || qobject_cast<FileGrid*>(focus) != nullptr)
            itemView()->setFocus(Qt::OtherFocusReason);
    });
}

FileListView::~FileListView()
{
    // Detaches the grid, deletes the model and the table's selection model, and cuts the tab's
    // connections before the children go.
    unbindTab();
}

QTableView* FileListView::table() const
{
    return m_table;
}

QAbstractItemView* FileListView::itemView() const
{
    // With no tab, or any mode but icons, the table is the shown view.
    if (m_tab && m_tab->viewMode() == ViewMode::icons)
        return m_grid;
    return m_table;
}

void FileListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

// The grid's delegate keeps the cache it was built with; only the table's delegate is rebuilt
// here.
void FileListView::setIconCache(IconCache* cache)
{
    m_icons = cache;
    if (m_delegate != nullptr) {
        // The delegate is unset before it is deleted, so the table never holds a dangling
        // delegate; a null cache leaves the table on its default delegate until bindTab installs
        // one.
        m_table->setItemDelegate(nullptr);
        delete m_delegate;
        m_delegate = nullptr;
    }
    if (m_icons != nullptr) {
        // Every cell: a cut item fades across the whole row.
        m_delegate = new FileIconDelegate(m_icons, m_table, FileListModel::NameColumn);
        m_table->setItemDelegate(m_delegate);
        // A new delegate has no name font yet; applyUiFont hands it the current one.
        applyUiFont();
    }
}

void FileListView::setThumbnailLoader(ThumbnailLoader* loader)
{
    m_thumbnails = loader;
}

void FileListView::followSettingsFont()
{
    if (AppSettings* settings = m_actions->settings())
        connect(settings, &AppSettings::uiFontChanged, this, &FileListView::applyUiFont);
    applyUiFont();
}

void FileListView::applyUiFont()
{
    const AppSettings* settings = m_actions->settings();
    // Without settings the table's own font stands in.
    const QFont font = settings != nullptr ? settings->uiFont() : m_table->font();
    m_filterBar->field()->setFont(font);
    if (m_delegate != nullptr)
        m_delegate->setNameFont(font);
    if (m_gridDelegate != nullptr)
        m_gridDelegate->setNameFont(font);
    // Grid cells size their text from this font, so the icon size is reapplied with it.
    applyIconSize();
    // Rows tall enough for the larger of the names' font and the table's own.
    const int text = std::max(QFontMetrics(font).height(), m_table->fontMetrics().height());
    // A 13-pixel font gives max(22, 19) = 22; a 20-pixel one gives 26, so rows keep at least 22
    // pixels and 3 pixels around the text.
    m_table->verticalHeader()->setDefaultSectionSize(std::max(22, text + 6));
    m_table->viewport()->update();
}

void FileListView::relabel()
{
    m_table->setAccessibleName(currentLocalization().text(L10nKey::fileListAccessibleName));
    m_grid->setAccessibleName(currentLocalization().text(L10nKey::fileGridAccessibleName));
    if (m_model)
        m_model->setHeaderTitles(headerTitles());
    if (m_keys)
        m_keys->refresh();  // the page's own commands speak the new language too
    // updateState reads the localization again, so the overlay's messages change language too.
    updateState();
}

// --- Binding to the tab.

void FileListView::setTab(TabModel* tab)
{
    // (A destroyed tab already reads as null here, and must still unbind.)
    if (tab != nullptr && tab == m_tab && m_model != nullptr)
        return;
    // Any other case tears the whole binding down and rebuilds it, so the tab's connections never
    // pile up.
    unbindTab();
    m_tab = tab;
    if (m_tab)
        bindTab();
    // The view mode is applied after binding, so the grid attaches to the new model.
    showViewMode();
    updateFilterBar();
    updateState();
}

void FileListView::attachGrid(bool attach)
{
    // Only a shown grid holds the model: a hidden one would still lay the
    // rows out and list them to accessibility tools beside the table's.
    QAbstractItemModel* wanted = attach ? m_model : nullptr;
    // Nothing to do when the grid already holds the current model and should, or should not and
    // does not.
    if ((m_grid->model() == m_model && attach) || (!attach && m_grid->model() != m_model))
        return;
    // A view never deletes a selection model it replaces; the grid's own go here.
    QItemSelectionModel* placeholder = m_grid->selectionModel();
    // True when the grid holds a selection model of its own rather than the table's; only such a
    // one is deleted here, since unbindTab deletes the table's.
    const bool own = placeholder != m_table->selectionModel();
    m_grid->setModel(wanted);
    if (attach) {
        // setModel gave the grid a fresh selection model; it is swapped for the table's so both
        // views show and edit one selection, and the fresh one is deleted.
        QItemSelectionModel* made = m_grid->selectionModel();
        m_grid->setSelectionModel(m_table->selectionModel());
        delete made;
    }
    if (own)
        delete placeholder;
}

void FileListView::showViewMode()
{
    const bool icons = m_tab && m_tab->viewMode() == ViewMode::icons;
    // Read before the swap, so focus follows to the view that is shown next.
    const bool hadFocus = m_table->hasFocus() || m_grid->hasFocus();
    // The grid holds the model only while shown and a model exists.
    attachGrid(icons && m_model != nullptr);
    m_grid->setVisible(icons);
    m_table->setVisible(!icons);
    if (m_feed != nullptr)
        m_feed->setActive(icons);
    // The states show over whichever view is shown.
    QAbstractItemView* view = itemView();
    // The overlay is moved only when the shown view changes, then sized to its viewport and
    // refreshed.
    if (m_stateView->parentWidget() != view->viewport()) {
        m_stateView->setParent(view->viewport());
        placeStateView();
        updateState();
    }
    if (hadFocus)
        view->setFocus(Qt::OtherFocusReason);
    if (icons) {
        // The grid shares the table's selection model, so the table's current row is the grid's;
        // it is scrolled into view.
        const QModelIndex current = m_table->selectionModel() ? m_table->selectionModel()->currentIndex() : QModelIndex();
        if (current.isValid())
            m_grid->scrollTo(current);
    }
}

void FileListView::followThumbnailSettings()
{
    AppSettings* settings = m_actions->settings();
    // Settings may be absent; then the loader keeps its own rules.
    if (settings == nullptr || m_thumbnails == nullptr)
        return;
    auto apply = [this, settings] {
        // Widened to 64 bits before multiplying: 4096 MB gives 4294967296 bytes rather than
        // overflowing an int.
        m_thumbnails->setMaxFileSize(std::int64_t(settings->thumbnailMaxFileMB()) * 1024 * 1024);
        m_thumbnails->setRemoteFiles(settings->thumbnailRemoteFiles());
        if (m_feed != nullptr)
            m_feed->update();
    };
    // Connected once, since bindTab calls this only while no grid delegate exists.
    connect(settings, &AppSettings::thumbnailRulesChanged, this, apply);
    apply();
}

void FileListView::applyIconSize()
{
    const AppSettings* settings = m_actions->settings();
    // Without settings the default icon size and the grid's own font are used.
    const int pixels = settings != nullptr ? settings->iconSize() : AppSettings::defaultIconSize;
    const QFont font = settings != nullptr ? settings->uiFont() : m_grid->font();
    m_grid->setIconPixels(pixels, QFontMetrics(font).height());
    m_grid->viewport()->update();
}

void FileListView::unbindTab()
{
    // Connections go first, so nothing from the old tab or model runs during the teardown below.
    for (const auto& connection : m_tabConnections)
        disconnect(connection);
    m_tabConnections.clear();
    // Taken before setModel(nullptr) replaces it, as the view never deletes a replaced selection
    // model.
    QItemSelectionModel* oldSelection = m_table->selectionModel();
    // The grid shares the table's selection model; it lets go of it first.
    attachGrid(false);
    m_table->setModel(nullptr);
    delete oldSelection;
    // The feed lets go of the model before the model is deleted.
    if (m_feed != nullptr)
        m_feed->setModel(nullptr, {});
    delete m_model;
    m_model = nullptr;
    // Cleared so a later tab never restores a row by the old tab's path.
    m_currentUrl.reset();
}

void FileListView::bindTab()
{
    // The first bind without a delegate installs the given cache or the shared one.
    if (m_delegate == nullptr)
        setIconCache(m_icons != nullptr ? m_icons : &IconCache::shared());
    m_model = new FileListModel(m_tab, this);
    m_model->setCutMarks(m_cutMarks);
    m_model->setHeaderTitles(headerTitles());
    // The table never deletes a selection model it replaces.
    QItemSelectionModel* placeholderSelection = m_table->selectionModel();
    m_table->setModel(m_model);
    delete placeholderSelection;
    // The grid delegate, loader and feed are made on the first bind and kept across later tabs.
    if (m_gridDelegate == nullptr) {
        if (m_thumbnails == nullptr)
            m_thumbnails = &ThumbnailLoader::shared();
        followThumbnailSettings();
        m_gridDelegate = new GridItemDelegate(m_icons, m_thumbnails, m_grid);
        m_grid->setItemDelegate(m_gridDelegate);
        m_feed = new GridThumbnailFeed(m_grid, m_thumbnails, this);
        // Hands the new grid delegate the name font and sizes its icons.
        applyUiFont();
    }
    // The feed starts on the current directory; after itemsChanged it follows the listed
    // directory.
    m_feed->setModel(m_model, m_tab->currentDirectory());
    QHeaderView* header = m_table->horizontalHeader();
    // Name stretches; size and modified get 90 and 170 pixels on each bind.
    header->setSectionResizeMode(FileListModel::NameColumn, QHeaderView::Stretch);
    header->resizeSection(FileListModel::SizeColumn, 90);
    header->resizeSection(FileListModel::ModifiedColumn, 170);
    syncSortIndicator();

    TabModel* tab = m_tab;
    // Each connection is stored so unbindTab can cut it.
    auto& c = m_tabConnections;
    c << connect(tab, &TabModel::selectionChanged, this, &FileListView::syncSelectionToTable);
    c << connect(tab, &TabModel::sortOrderChanged, this, &FileListView::syncSortIndicator);
    // Opening the filter focuses its field; closing it returns focus to the rows only when focus
    // was in the bar or nowhere, so a field elsewhere keeps it.
    c << connect(tab, &TabModel::filterActiveChanged, this, [this] {
        updateFilterBar();
        if (m_tab && m_tab->filterActive())
            m_filterBar->field()->setFocus(Qt::OtherFocusReason);
        else if (m_filterBar->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == nullptr)
            itemView()->setFocus(Qt::OtherFocusReason);
        updateState();
    });
    c << connect(tab, &TabModel::filterQueryChanged, this, [this] {
        m_filterBar->setText(m_tab ? m_tab->filterQuery() : QString());
        updateState();
    });
    // Any change to the listing, its order, the error or loading re-evaluates the overlay.
    for (auto signal : {&TabModel::itemsChanged, &TabModel::visibleOrderChanged, &TabModel::loadErrorChanged,
                        &TabModel::isLoadingChanged})
        c << connect(tab, signal, this, &FileListView::updateState);
    c << connect(tab, &QObject::destroyed, this, [this] { setTab(nullptr); });
    c << connect(tab, &TabModel::viewModeChanged, this, &FileListView::showViewMode);
    c << connect(tab, &TabModel::itemsChanged, this, [this] {
        if (m_feed != nullptr && m_tab)
            m_feed->setModel(m_model, m_tab->listedDirectory());
    });

    // Whatever way the adapter reports a change, the table's selection and
    // current row are rebuilt from the tab afterwards.
    auto resync = [this] {
        syncSelectionToTable();
        restoreCurrentRow();
        updateState();
    };
    c << connect(m_model, &QAbstractItemModel::modelReset, this, resync);
    c << connect(m_model, &QAbstractItemModel::layoutChanged, this, resync);
    // A busy folder may report many small inserts and removals in one turn;
    // each rebuild walks every row, so they are gathered into one.
    auto queueResync = [this, resync] {
        // Only the first change in a turn schedules work: 50 inserts and 3 removals in one turn
        // give one resync.
        if (m_resyncQueued)
            return;
        m_resyncQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this, resync] {
                // The flag drops before running so a change during the resync can queue another;
                // the model check skips the work when the tab was unbound meanwhile.
                m_resyncQueued = false;
                if (m_model)
                    resync();
            },
            Qt::QueuedConnection);
    };
    c << connect(m_model, &QAbstractItemModel::rowsInserted, this, queueResync);
    c << connect(m_model, &QAbstractItemModel::rowsRemoved, this, queueResync);
    c << connect(m_model, &QAbstractItemModel::rowsMoved, this, queueResync);
    // The selection model made by setModel above; connecting it earlier would catch the deleted
    // placeholder.
    QItemSelectionModel* selection = m_table->selectionModel();
    c << connect(selection, &QItemSelectionModel::selectionChanged, this, &FileListView::tableSelectionEdited);
    // The current row is kept by path so it can be found again after the rows change; an index
    // with no item keeps the last path.
    c << connect(selection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        const FileItem* item = m_model ? m_model->itemAt(current.row()) : nullptr;
        if (item != nullptr)
            m_currentUrl = item->url();
    });
    // Mirrors the tab's selection into the new table once before any change arrives.
    syncSelectionToTable();
}

void FileListView::syncSortIndicator()
{
    if (!m_tab)
        return;
    const SortOrder& order = m_tab->sortOrder();
    // An empty sort order shows ascending on the name column.
    const int column = order.empty() ? FileListModel::NameColumn : columnOf(order.front().key);
    const bool reverse = !order.empty() && order.front().order == SortDirection::reverse;
    // Blocking the header stops sortIndicatorChanged from reaching the handler that calls the
    // model's sort.
    const QSignalBlocker blocker(m_table->horizontalHeader());
    m_table->horizontalHeader()->setSortIndicator(column, reverse ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void FileListView::updateFilterBar()
{
    const bool active = m_tab && m_tab->filterActive();
    // The text is refreshed even while hidden, so reopening shows the tab's query.
    m_filterBar->setText(m_tab ? m_tab->filterQuery() : QString());
    m_filterBar->setVisible(active);
}

void FileListView::updateState()
{
    // With no tab or model the bare rows show, with no message.
    if (!m_tab || !m_model) {
        m_stateView->show(ListState::rows, {});
        return;
    }
    const Localization loc = currentLocalization();
    // Checked in priority order; a reload of the listed folder keeps its rows, since only a wait
    // on another folder can time out.
    if (const auto& error = m_tab->loadError())
        m_stateView->show(ListState::error, loc.text(L10nKey::cannotOpen), *error);
    else if (m_tab->isLoading() && (m_tab->items().empty() || staleRowsTimedOut()))
        m_stateView->show(ListState::loading, loc.text(L10nKey::loadingFolder));
    else if (m_model->rowCount() == 0 && m_tab->filterActive())
        m_stateView->show(ListState::noMatches, loc.text(L10nKey::noMatches));
    else if (m_model->rowCount() == 0)
        m_stateView->show(ListState::empty, loc.text(L10nKey::emptyFolder));
    else
        m_stateView->show(ListState::rows, {});
    placeStateView();
}

bool FileListView::staleRowsTimedOut()
{
    // The previous folder's rows stay while the next one loads, as a listing
    // mostly takes a blink; one that takes longer (a slow or stalled mount)
    // gets the busy state.
    constexpr int kGraceMs = 400;
    // Stale only while loading a directory other than the one listed.
    const bool stale = m_tab->isLoading() && m_tab->listedDirectory() != m_tab->currentDirectory();
    if (!stale) {
        m_staleFor.reset();
        m_staleRowsTimedOut = false;
        return false;
    }
    // A new target restarts the grace; opening A then B within 400 ms lets A's timer find B
    // awaited and do nothing, and B's fires 400 ms after B.
    if (m_staleFor != m_tab->currentDirectory()) {
        m_staleFor = m_tab->currentDirectory();
        m_staleRowsTimedOut = false;
        QTimer::singleShot(kGraceMs, this, [this, folder = *m_staleFor] {
            if (!m_tab || m_staleFor != folder)
                return;
            m_staleRowsTimedOut = true;
            updateState();
        });
    }
    return m_staleRowsTimedOut;
}

void FileListView::placeStateView()
{
    // The overlay covers the shown view's viewport exactly.
    m_stateView->setGeometry(itemView()->viewport()->rect());
}

void FileListView::showEvent(QShowEvent* event)
{
    // Focus is taken only when nothing in the application has it.
    QWidget::showEvent(event);
    // Shown as the active pane: the keyboard goes to its rows.
    if (m_actions->workspace()->activePaneID() == m_actions->pane()->id() && QApplication::focusWidget() == nullptr)
        itemView()->setFocus(Qt::OtherFocusReason);
}

void FileListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the overlay matched to the viewport's new size.
    placeStateView();
}

// --- Commands.

void FileListView::openItem(const FileItem& item)
{
    if (!m_tab)
        return;
    makeActive();
    itemView()->setFocus(Qt::OtherFocusReason);
    // Folders open in the tab; files go to m_openFile.
    if (item.isDirectory) {
        m_tab->navigate(item.url());
        return;
    }
    m_openFile(item.url());
}

bool FileListView::hasCurrentItem() const
{
    if (!m_tab || !m_model)
        return false;
    const FileItemList selected = m_tab->selectedItems();
    // A selection of one whose row the model does not list (rowOf below zero) does not count.
    return selected.size() == 1 && m_model->rowOf(selected.front().url()) >= 0;
}

void FileListView::activateCurrentItem()
{
    if (hasCurrentItem())
        openItem(m_tab->selectedItems().front());
}

bool FileListView::canGoToParent() const
{
    // Any bound tab can go up; goToParent handles the root.
    return m_tab && m_model;
}

void FileListView::goToParent()
{
    if (!canGoToParent())
        return;
    const Path& current = m_tab->currentDirectory();
    // The root has no parent: stay there.
    m_tab->navigate(current.has_relative_path() ? current.parent_path() : current);
}

void FileListView::closeFilter()
{
    if (!m_tab)
        return;
    // The query is cleared before the filter closes, so the rows are no longer filtered once the
    // bar hides.
    m_tab->setFilterQuery(QString());
    m_tab->setFilterActive(false);
    itemView()->setFocus(Qt::OtherFocusReason);
}

void FileListView::focusFilter()
{
    if (!m_tab)
        return;
    if (!m_tab->filterActive())
        m_tab->setFilterActive(true);  // which focuses the field
    else
        m_filterBar->field()->setFocus(Qt::ShortcutFocusReason);
}

CommandContext FileListView::keyContext()
{
    // Built fresh on each use, so the commands read the current language.
    CommandContext context;
    context.loc = currentLocalization();
    context.page = this;
    return context;
}

}  // namespace corvane
