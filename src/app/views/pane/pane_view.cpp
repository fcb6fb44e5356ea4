#include "app/views/pane/pane_view.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QKeyEvent>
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
#include "app/models/workspace/summaries.h"
#include "app/views/columns/column_browser_view.h"
#include "app/views/commands/command_table.h"
#include "app/views/commands/context_menu.h"
#include "app/views/list/file_list_view.h"
#include "app/views/palette/fuzzy_finder_palette.h"
#include "app/views/transfers/transfer_overlay.h"
#include "app/views/trash/trash_view.h"
#include "app/views/pane/status_bar_view.h"
#include "app/views/path_bar/path_bar_view.h"
#include "app/views/sheets/error_alert.h"
#include "app/views/sheets/new_item_sheet.h"
#include "app/views/sheets/sheet_host.h"

namespace corvane {

namespace {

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

PaneView::PaneView(WorkspaceModel* workspace, PaneModel* pane, AppSettings* settings, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_pane(pane), m_settings(settings),
      m_actions(new PaneActions(workspace, pane, settings, this)),
      m_newItems(new NewItemController(pane, workspace->undo(), this)),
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
    m_content->setParent(m_contentArea);
    layout->addWidget(m_contentArea, 1);
    layout->addWidget(divider(this));
    layout->addWidget(m_statusBar);
    m_content->addWidget(m_list);
    m_content->addWidget(m_columns);
    m_transfers = new TransferOverlay(m_actions, m_contentArea);
    connect(m_transfers, &TransferOverlay::showTransfersRequested, this, &PaneView::showTransfersRequested);

    connect(m_pathBar, &PathBarView::pathOpened, this, &PaneView::focusContent);
    connect(m_list, &FileListView::activated, this, &PaneView::activate);
    connect(m_columns, &ColumnBrowserView::activated, this, &PaneView::activate);
    connect(m_list, &FileListView::paletteRequested, this, &PaneView::openPalette);
    connect(m_columns, &ColumnBrowserView::paletteRequested, this, &PaneView::openPalette);
    connect(m_list, &FileListView::previewRequested, this, &PaneView::showPreviewOfSelection);
    connect(m_list, &FileListView::contextMenuRequested, this, [this](const QPoint& globalPos) {
        if (m_tab)
            showContextMenu(globalPos, m_tab->selectedItems(), m_tab->currentDirectory());
    });
    connect(m_columns, &ColumnBrowserView::contextMenuRequested, this,
            [this](const QPoint& globalPos, const Path& directory, bool onItem) {
                showContextMenu(globalPos, onItem ? m_columns->contextMenuItems() : FileItemList{}, directory);
            });
    connect(m_actions, &PaneActions::newFolderRequested, m_newItems,
            [this] { m_newItems->setNewFolderPresented(true); });
    connect(m_actions, &PaneActions::newFileRequested, m_newItems, [this] { m_newItems->setNewFilePresented(true); });
    connect(m_newItems, &NewItemController::newFolderPresentedChanged, this, [this] { showNewItemSheet(true); });
    connect(m_newItems, &NewItemController::newFilePresentedChanged, this, [this] { showNewItemSheet(false); });
    connect(m_newItems, &NewItemController::errorMessageChanged, this, &PaneView::showError);
    connect(m_newItems, &NewItemController::created, this, [this](const Path& url) {
        if (m_content->currentWidget() == m_columns)
            m_columns->revealItem(url);
    });
    // The controller's own dialogs (its error alert, rename, trash, info...).
    m_sheetHost = new SheetHost(m_actions, this, this);

    connect(pane, &PaneModel::activeTabIDChanged, this, &PaneView::followActiveTab);
    connect(pane, &PaneModel::tabsChanged, this, &PaneView::followActiveTab);
    connect(workspace, &WorkspaceModel::activePaneIDChanged, this, qOverload<>(&QWidget::update));
    connect(settings, &AppSettings::uiFontChanged, this, [this] { m_pathBar->setUiFont(m_settings->uiFont()); });
    m_pathBar->setUiFont(settings->uiFont());
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isAncestorOf(now))
            activate();
    });
    qApp->installEventFilter(this);

    followActiveTab();
    relabel();
}

PaneView::~PaneView() = default;

QWidget* PaneView::overlayArea() const { return m_contentArea; }

bool PaneView::isActivePane() const { return m_workspace->activePaneID() == m_pane->id(); }

void PaneView::activate() { m_workspace->setActivePaneID(m_pane->id()); }

void PaneView::editPath()
{
    activate();
    m_pathBar->editPath();
}

void PaneView::followActiveTab()
{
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
    m_pathBar->setTab(tab);
    m_list->setTab(tab);
    m_columns->setTab(tab);
    m_statusBar->setTab(tab);
    if (tab) {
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
    m_trashView = new TrashView(trash, m_content);
    m_content->addWidget(m_trashView);
    m_statusBar->setTrash(trash);
    updateContentPage();
}

void PaneView::updateContentPage()
{
    QWidget* page = m_list;
    if (m_tab && m_trashView && m_tab->currentDirectory() == TrashModel::placeLocation())
        page = m_trashView;
    else if (m_tab && m_tab->viewMode() == ViewMode::column)
        page = m_columns;
    if (m_content->currentWidget() == page)
        return;
    const bool hadFocus = m_content->isAncestorOf(QApplication::focusWidget());
    m_content->setCurrentWidget(page);
    setFocusProxy(page == m_list ? static_cast<QWidget*>(m_list->table()) : page);
    if (hadFocus)
        focusContent();
}

void PaneView::focusContent()
{
    QWidget* page = m_content->currentWidget();
    if (page == m_list)
        m_list->table()->setFocus(Qt::OtherFocusReason);
    else if (page)
        page->setFocus(Qt::OtherFocusReason);
}

void PaneView::openPalette()
{
    if (!m_tab || m_content->currentWidget() == m_trashView)
        return;
    activate();
    if (!m_palette) {
        m_palette = new FuzzyFinderPalette(m_tab, m_settings, m_contentArea);
        connect(m_palette, &FuzzyFinderPalette::chosen, this, &PaneView::activate);
        connect(m_palette, &FuzzyFinderPalette::revealed, this, [this](const Path& url) {
            if (m_content->currentWidget() == m_columns) {
                m_columns->revealItem(url);
                return;
            }
            showRevealed(url);
            m_list->table()->setFocus(Qt::OtherFocusReason);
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
        QTableView* table = m_list->table();
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            table->scrollTo(rows.front(), QAbstractItemView::PositionAtCenter);
    });
}

void PaneView::showContextMenu(const QPoint& globalPos, FileItemList items, const Path& directory)
{
    activate();
    CommandContext context =
        CommandTable::contextFor(m_actions, m_tab, std::move(items), directory, currentLocalization());
    popUpContextMenu(context, this, globalPos);
}

void PaneView::showPreviewOfSelection()
{
    if (!m_tab)
        return;
    if (const auto url = QuickLookSelection::previewURL(m_tab->selection(), m_tab->visibleItems()))
        m_actions->setPreview(PreviewItem{QUuid::createUuid(), *url});
}

// The commander keys (F2 to F8, Shift+F6, Tab) act on the view's selection
// through the command table; the views' own key maps leave these keys alone.
bool PaneView::runCommanderKey(QObject* receiver, const QKeyEvent& key)
{
    static const QList<QKeyCombination> commanderKeys = {
        QKeyCombination(Qt::Key_F2), QKeyCombination(Qt::Key_F3), QKeyCombination(Qt::Key_F4),
        QKeyCombination(Qt::Key_F5), QKeyCombination(Qt::Key_F6), QKeyCombination(Qt::SHIFT | Qt::Key_F6),
        QKeyCombination(Qt::Key_F7), QKeyCombination(Qt::Key_F8), QKeyCombination(Qt::Key_Tab)};
    const QKeyCombination combination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key()));
    if (!commanderKeys.contains(combination) || !m_tab)
        return false;
    // Only from the item views: Tab in a text field keeps moving the focus.
    auto* widget = qobject_cast<QWidget*>(receiver);
    const bool inList = widget && (widget == m_list->table() || m_list->table()->isAncestorOf(widget));
    const bool inColumns = widget && (widget == m_columns || m_columns->isAncestorOf(widget));
    if (!inList && !inColumns)
        return false;
    auto id = CommandTable::commandForKey(combination, ShortcutScope::itemView);
    if (!id)
        return false;
    FileItemList items;
    Path directory = m_tab->currentDirectory();
    if (inColumns) {
        const std::vector<Path> urls = m_columns->activeColumnSelection();
        items = m_actions->fileItems(urls);
        if (!items.empty())
            directory = items.front().url.parent_path();
    } else {
        items = m_tab->selectedItems();
    }
    CommandContext context = CommandTable::contextFor(m_actions, m_tab, std::move(items), directory,
                                                      currentLocalization());
    context.target = MenuTarget::items;
    // The rename keys on several items rename them together.
    if (*id == CommandId::rename && context.items.size() > 1)
        id = CommandId::bulkRename;
    if (!CommandTable::isPresent(*id, context))
        return true;
    CommandTable::command(*id).run(context);
    return true;
}

void PaneView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

void PaneView::relabel()
{
    const bool left = !m_workspace->panes().empty() && m_workspace->panes().front() == m_pane;
    setAccessibleName(currentLocalization().text(left ? L10nKey::leftPane : L10nKey::rightPane));
}

void PaneView::showNewItemSheet(bool folder)
{
    NewItemSheet*& sheet = folder ? m_newFolderSheet : m_newFileSheet;
    const bool presented = folder ? m_newItems->newFolderPresented() : m_newItems->newFilePresented();
    if (sheet || !presented)
        return;  // an existing sheet follows the controller by itself
    sheet = new NewItemSheet(m_newItems, folder ? NewItemSheet::Kind::folder : NewItemSheet::Kind::file, this);
}

void PaneView::showError()
{
    // A new message replaces the open alert rather than changing its text.
    if (m_errorAlert) {
        ErrorAlert* old = m_errorAlert;
        m_errorAlert = nullptr;
        old->hide();
        old->deleteLater();
    }
    const auto& message = m_newItems->errorMessage();
    if (!message)
        return;
    m_errorAlert = new ErrorAlert(*message, this);
    connect(m_errorAlert, &QDialog::finished, m_newItems, [this, alert = m_errorAlert] {
        if (alert == m_errorAlert)
            m_newItems->setErrorMessage(std::nullopt);
    });
    m_errorAlert->open();
}

void PaneView::paintEvent(QPaintEvent*)
{
    if (!isActivePane())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Theme::standardDark().activePaneTint);
}

bool PaneView::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // A click anywhere in the pane, even on a control that takes no focus,
    // makes it the active pane.
    if (event->type() == QEvent::MouseButtonPress && (widget == this || isAncestorOf(widget)))
        activate();
    // Ctrl+L belongs to the active pane wherever the focus is in its window.
    // Both panes would hold the same key as a QShortcut, which Qt treats as
    // ambiguous even while one of them is disabled.
    if (event->type() == QEvent::KeyPress && isActivePane() && widget->window() == window()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (runCommanderKey(watched, *key))
            return true;
        if (key->key() == Qt::Key_L && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            editPath();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
