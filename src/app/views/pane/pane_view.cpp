/*
 * Builds one pane: the header, the path bar, a stack of content pages and the status bar, and
 * keeps them all following the pane model's active tab. followActiveTab re-wires the tab's signals
 * and hands the tab to each child view, then updateContentPage picks the page from the tab's
 * folder and view mode and moves the focus proxy with it. commandContext collects what the
 * commands act on from whichever page is shown, and the list, column and search context menus all
 * pass through showContextMenu with it. An event filter on the pane and its descendants, including
 * ones added later, makes any click or focus arrival activate the pane.
 */
#include "app/views/pane/pane_view.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QChildEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include "app/models/actions/new_item_controller.h"
#include "app/models/actions/pane_actions.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/pane/pane_header.h"
#include "app/models/trash/trash_model.h"
#include "app/views/columns/column_browser_view.h"
#include "app/views/commands/command_actions.h"
#include "app/views/list/file_grid.h"
#include "app/views/list/file_list_view.h"
#include "app/views/palette/fuzzy_finder_palette.h"
#include "app/views/transfers/transfer_overlay.h"
#include "app/views/trash/trash_view.h"
#include "app/views/search/search_view.h"
#include "app/models/search/search_model.h"
#include "app/views/pane/status_bar_view.h"
#include "app/views/path_bar/path_bar_view.h"
#include "app/views/sheets/sheet_host.h"

namespace corvane {

namespace {

// A one-pixel strip in the theme's divider colour; autoFillBackground is what makes the Window
// colour set in its palette actually paint.
QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Theme::standardDark().divider);
    line->setPalette(colours);
    return line;
}

}  // namespace

// Members are built in the header's declaration order, which puts m_actions and m_newItems before
// m_header and m_content before m_list and m_columns; these take those pointers, so reordering the
// declarations would hand them unset values.
PaneView::PaneView(WorkspaceModel* workspace, PaneModel* pane, AppSettings* settings, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_pane(pane), m_settings(settings),
      m_actions(new PaneActions(workspace, pane, settings, this)),
      m_newItems(new NewItemController(pane, workspace->undo(), this, workspace->questions())),
      m_header(new PaneHeader(workspace, pane, settings, m_newItems, this)), m_pathBar(new PathBarView(this)),
      m_content(new QStackedWidget(this)), m_list(new FileListView(m_actions, m_content)),
      m_columns(new ColumnBrowserView(m_actions, m_content)),
      m_statusBar(new StatusBarView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_pathBar);
    layout->addWidget(divider(this));
    // Overlays (the palette, transfer progress) lie over the content as
    // siblings of the page stack, which shows only its current page to
    // accessibility tools.
    m_contentArea = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(m_contentArea);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(m_content);
    // The stack now belongs to the content area, so overlays parented there are its siblings
    // rather than pages.
    m_content->setParent(m_contentArea);
    // Stretch 1 gives the content area all spare height; the header, path bar, dividers and status
    // bar keep their own heights.
    layout->addWidget(m_contentArea, 1);
    layout->addWidget(divider(this));
    layout->addWidget(m_statusBar);
    m_content->addWidget(m_list);
    m_content->addWidget(m_columns);
    // The stack holds the list, columns and search pages from here on; the trash page is only
    // added by setTrash.
    m_searchView = new SearchView(m_content);
    m_content->addWidget(m_searchView);
    // Parented to the content area rather than the stack, so the overlay lies over whichever page
    // is current.
    m_transfers = new TransferOverlay(m_actions, m_contentArea);
    connect(m_transfers, &TransferOverlay::showTransfersRequested, this, &PaneView::showTransfersRequested);

    // After a path is opened or editing is cancelled, the keys go back to the content's item view.
    connect(m_pathBar, &PathBarView::pathOpened, this, &PaneView::focusContent);
    connect(m_pathBar, &PathBarView::editCancelled, this, &PaneView::focusContent);
    // The context is built through the lambda on each trigger, so it reflects the page and
    // selection at that moment. The shortcuts are attached to each item-view widget; the trash
    // view is attached later, in setTrash.
    m_commands = new CommandActions(ShortcutScope::itemView, [this] { return commandContext(); }, this);
    m_commands->attachTo(m_list->table());
    m_commands->attachTo(m_list->grid());
    m_commands->attachTo(m_columns);
    m_commands->attachTo(m_searchView->table());
    connectSearch();
    m_header->setCommands(m_commands);
    connect(m_list, &FileListView::contextMenuRequested, this, [this](const QPoint& globalPos) {
        if (m_tab)
            showContextMenu(globalPos, m_tab->selectedItems(), m_tab->currentDirectory());
    });
    // A click off any item passes an empty list, which showContextMenu turns into an empty-area
    // menu for that column's folder.
    connect(m_columns, &ColumnBrowserView::contextMenuRequested, this,
            [this](const QPoint& globalPos, const Path& directory, bool onItem) {
                showContextMenu(globalPos, onItem ? m_columns->contextMenuItems() : FileItemList{}, directory);
            });
    // The columns are told to reveal the new item here only when they are the page shown.
    connect(m_newItems, &NewItemController::created, this, [this](const Path& url) {
        if (m_content->currentWidget() == m_columns)
            m_columns->revealItem(url);
    });
    // The controller's own dialogs (rename, trash, info, new items...); its
    // questions and failures go to the window's presenter.
    m_sheetHost = new SheetHost(m_actions, this, this);
    m_sheetHost->setNewItems(m_newItems);

    // Both signals re-run followActiveTab, which returns early when the active tab has not
    // changed.
    connect(pane, &PaneModel::activeTabIDChanged, this, &PaneView::followActiveTab);
    connect(pane, &PaneModel::tabsChanged, this, &PaneView::followActiveTab);
    // paintEvent tints only the active pane, so each pane repaints when the active pane changes,
    // and the one that lost it drops its tint.
    connect(workspace, &WorkspaceModel::activePaneIDChanged, this, qOverload<>(&QWidget::update));
    connect(settings, &AppSettings::uiFontChanged, this, [this] { m_pathBar->setUiFont(m_settings->uiFont()); });
    m_pathBar->setUiFont(settings->uiFont());
    // Installs the click and focus filter on the widgets built so far; widgets added later are
    // caught through ChildAdded in eventFilter.
    watchClicks(this);

    // relabel calls m_commands, so it has to run after the command actions exist.
    followActiveTab();
    relabel();
}

PaneView::~PaneView() = default;

QWidget* PaneView::overlayArea() const { return m_contentArea; }

bool PaneView::isActivePane() const { return m_workspace->activePaneID() == m_pane->id(); }

void PaneView::activate() { m_workspace->setActivePaneID(m_pane->id()); }

void PaneView::editPath()
{
    // The pane is made active first, so the path field opened is this pane's.
    activate();
    m_pathBar->editPath();
}

void PaneView::followActiveTab()
{
    // m_tab is a QPointer, so a tab that has been deleted reads as null here and a new active tab
    // still gets wired.
    TabModel* tab = m_pane->activeTab();
    if (tab == m_tab)
        return;
    m_tab = tab;
    for (const auto& connection : m_tabConnections)
        disconnect(connection);
    m_tabConnections.clear();
    // The palette searches one tab; another tab gets its own.
    if (m_palette) {
        m_palette->dismiss();
        m_palette->deleteLater();
        m_palette = nullptr;
    }
    // A null tab is passed through as well; the views are cleared, no signals are connected and
    // updateContentPage falls back to the list page.
    m_pathBar->setTab(tab);
    m_list->setTab(tab);
    m_columns->setTab(tab);
    m_statusBar->setTab(tab);
    if (tab) {
        // historyChanged re-picks the page because navigating can move the tab into or out of the
        // search and trash places.
        m_tabConnections << connect(tab, &TabModel::viewModeChanged, this, &PaneView::updateContentPage)
                         << connect(tab, &TabModel::historyChanged, this, &PaneView::updateContentPage)
                         << connect(tab, &TabModel::revealed, this, &PaneView::showRevealed);
    }
    updateContentPage();
}

QWidget* PaneView::currentContent() const { return m_content->currentWidget(); }

FuzzyFinderPalette* PaneView::palette() const { return m_palette; }

void PaneView::setTrash(TrashModel* trash)
{
    m_trash = trash;
    // Adds the trash page to the stack, and updateContentPage runs again so that a tab already at
    // the trash place switches to it.
    m_trashView = new TrashView(trash, m_content);
    m_content->addWidget(m_trashView);
    // The whole place: while the trash is empty its table is hidden and the
    // focus rests in its filter field.
    m_commands->attachTo(m_trashView);
    m_statusBar->setTrash(trash);
    updateContentPage();
}

void PaneView::connectSearch()
{
    connect(m_searchView, &SearchView::revealRequested, this, [this](const Path& item) {
        if (m_tab)
            m_tab->reveal(item);
        focusContent();
    });
    connect(m_searchView, &SearchView::openRequested, this, [this](const FileItem& item) {
        // Folders navigate the tab, which leaves the search place; files, and folders when there
        // is no tab, are opened through the pane's actions.
        if (item.isDirectory && m_tab)
            m_tab->navigate(item.url());
        else
            m_actions->openFiles({item});
    });
    connect(m_searchView, &SearchView::contextMenuRequested, this, [this](const QPoint& globalPos) {
        if (SearchModel* search = m_searchView->search())
            showContextMenu(globalPos, search->selectedItems(), SearchModel::placeLocation());
    });
}

void PaneView::openSearch(const Path& root)
{
    if (!m_tab)
        return;
    activate();
    SearchModel* search = SearchModel::of(m_tab);
    // The root is set and the tab moved only when the tab is not yet at the search; otherwise the
    // search keeps its root and only the focus moves.
    if (!SearchModel::isPlace(m_tab->currentDirectory())) {
        search->setRoot(root);
        m_tab->navigate(SearchModel::placeLocation());
    }
    // Called directly so the search page is current before its bar takes the focus.
    updateContentPage();
    m_searchView->focusSearchBar();
}

void PaneView::updateContentPage()
{
    // Precedence: the search place, then the trash place (only once setTrash has run), then column
    // mode; anything else shows the list.
    QWidget* page = m_list;
    const bool atSearch = m_tab && SearchModel::isPlace(m_tab->currentDirectory());
    m_searchView->setSearch(atSearch ? SearchModel::of(m_tab) : nullptr);
    m_statusBar->setSearch(atSearch ? SearchModel::of(m_tab) : nullptr);
    if (atSearch)
        page = m_searchView;
    else if (m_tab && m_trashView && m_tab->currentDirectory() == TrashModel::placeLocation())
        page = m_trashView;
    else if (m_tab && m_tab->viewMode() == ViewMode::column)
        page = m_columns;
    // Same page: only the focus proxy is refreshed, because the list page can switch between its
    // table and its grid.
    if (m_content->currentWidget() == page) {
        setFocusProxy(itemView());  // the list page shows its table or its grid
        return;
    }
    // Focus inside the stack is remembered before the switch and handed to the new page's item
    // view; focus elsewhere, for example in the path bar, stays where it is.
    const bool hadFocus = m_content->isAncestorOf(QApplication::focusWidget());
    m_content->setCurrentWidget(page);
    setFocusProxy(itemView());
    if (hadFocus)
        focusContent();
}

// Returns the widget that should take the keys: the list's table or grid, the search table, the
// trash table while it is visible, or else the page itself (the columns, or an empty trash).
QWidget* PaneView::itemView() const
{
    QWidget* page = m_content->currentWidget();
    if (page == m_list)
        return m_list->itemView();
    if (page == m_searchView)
        return m_searchView->table();
    // An empty trash hides its table; the place itself takes the keys then.
    if (page != nullptr && page == m_trashView && m_trashView->table()->isVisibleTo(m_trashView))
        return m_trashView->table();
    return page;
}

void PaneView::focusContent()
{
    if (QWidget* view = itemView())
        view->setFocus(Qt::OtherFocusReason);
}

void PaneView::openPalette()
{
    // There is no palette over the trash page or without a tab.
    if (!m_tab || m_content->currentWidget() == m_trashView)
        return;
    activate();
    if (!m_palette) {
        m_palette = new FuzzyFinderPalette(m_tab, m_settings, m_contentArea);
        // Choosing an entry makes this pane active.
        connect(m_palette, &FuzzyFinderPalette::chosen, this, &PaneView::activate);
        connect(m_palette, &FuzzyFinderPalette::revealed, this, [this](const Path& url) {
            // The columns reveal the item themselves; the list page scrolls through showRevealed
            // and gets the focus.
            if (m_content->currentWidget() == m_columns) {
                m_columns->revealItem(url);
                return;
            }
            showRevealed(url);
            m_list->itemView()->setFocus(Qt::OtherFocusReason);
        });
        // The palette stays for the pane's life: a chosen file is revealed
        // after it closes, once the folder is listed. Every opening starts a
        // fresh search with nothing remembered.
    }
    m_palette->open();
}

void PaneView::showRevealed(const Path&)
{
    // The table mirrors the tab's selection on the next turn of the event
    // loop; then its first row is brought into view.
    QTimer::singleShot(0, this, [this] {
        if (m_content->currentWidget() != m_list)
            return;
        QAbstractItemView* view = m_list->itemView();
        const QItemSelection selected = view->selectionModel()->selection();
        if (!selected.isEmpty())
            view->scrollTo(selected.front().topLeft(), QAbstractItemView::PositionAtCenter);
    });
}

void PaneView::showContextMenu(const QPoint& globalPos, FileItemList items, const Path& directory)
{
    activate();
    // Starts from the current context (page kind, view, localization), then replaces the target,
    // items and folder with the ones from the click.
    CommandContext context = commandContext();
    context.target = items.empty() ? MenuTarget::emptyArea : MenuTarget::items;
    context.items = std::move(items);
    context.directory = directory;
    popUpContextMenu(*m_commands, context, this, globalPos);
}

CommandContext PaneView::commandContext() const
{
    FileItemList items;
    // Without a tab the folder is an empty Path and, further down, the content kind is none.
    Path directory = m_tab ? m_tab->currentDirectory() : Path();
    PaneContent content = PaneContent::list;
    QWidget* page = m_content->currentWidget();
    if (page == m_trashView) {
        // The trash page contributes no items to the context.
        content = PaneContent::trash;
    } else if (page == m_searchView) {
        content = PaneContent::search;
        if (SearchModel* search = m_searchView->search())
            items = search->selectedItems();
    } else if (page == m_columns) {
        content = PaneContent::columns;
        items = m_columns->activeColumnSelection();
        // Paste and new items go into the deepest folder open.
        if (m_columns->model() != nullptr)
            directory = m_columns->model()->deepestDirectory();
    } else if (m_tab) {
        items = m_tab->selectedItems();
    }
    // context.view takes a non-const pointer, hence the const_cast in this const method.
    CommandContext context = CommandTable::contextFor(m_actions, m_tab, std::move(items), std::move(directory),
                                                      currentLocalization());
    context.view = const_cast<PaneView*>(this);
    context.content = m_tab ? content : PaneContent::none;
    return context;
}

void PaneView::selectAll()
{
    m_list->selectAll();
}

void PaneView::showFilter()
{
    m_list->focusFilter();
}

void PaneView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

void PaneView::relabel()
{
    // Only the first pane in the workspace is named left; every other pane is named right. The
    // commands are refreshed so their texts follow the language too.
    const bool left = !m_workspace->panes().empty() && m_workspace->panes().front() == m_pane;
    setAccessibleName(currentLocalization().text(left ? L10nKey::leftPane : L10nKey::rightPane));
    m_commands->refresh();
}

NewItemSheet* PaneView::newFolderSheet() const { return m_sheetHost->newFolderSheet(); }

NewItemSheet* PaneView::newFileSheet() const { return m_sheetHost->newFileSheet(); }

void PaneView::paintEvent(QPaintEvent*)
{
    // An inactive pane paints nothing of its own; the active one fills its whole rect with the
    // tint behind its children.
    if (!isActivePane())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Theme::standardDark().activePaneTint);
}

void PaneView::watchClicks(QWidget* widget)
{
    widget->installEventFilter(this);
    // findChildren searches recursively, so every existing descendant gets the filter, not only
    // direct children.
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool PaneView::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // Widgets made later (columns, sheets, the palette) are watched as they come.
    if (event->type() == QEvent::ChildAdded) {
        // ChildAdded arrives as soon as the child is parented, so the child's own widgets are
        // caught through their own ChildAdded events.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watchClicks(static_cast<QWidget*>(child));
    }
    // The one way a pane becomes the active one: a click anywhere in it, even
    // on a control that takes no focus, or the focus arriving in it.
    const bool reached = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn;
    // The ancestry check means a widget that has been moved out of the pane no longer activates
    // it.
    if (reached && (widget == this || isAncestorOf(widget)))
        activate();
    // The filter never consumes an event; the click or focus still reaches its widget.
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
