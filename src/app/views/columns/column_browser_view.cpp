#include "app/views/columns/column_browser_view.h"

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/models/actions/pane_actions.h"
#include "app/models/items/cut_marks.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/support/icon_cache.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/columns/column_widget.h"
#include "core/paths/file_uri.h"
#include "core/text/display_name.h"
#include "core/listing/layout_helpers.h"
#include "core/text/text_format.h"

namespace corvane {

namespace {

using SelectMode = ColumnBrowserModel::SelectMode;

QByteArray uriList(const std::vector<Path>& urls)
{
    QByteArray list;
    for (const Path& url : urls)
        list += FileUri::encode(url) + "\r\n";
    return list;
}

}  // namespace

ColumnBrowserView::ColumnBrowserView(PaneActions* actions, QWidget* parent)
    : QWidget(parent), m_actions(actions), m_openFile([this](const Path& url) { m_actions->openFiles(m_actions->fileItems({url})); }),
      m_cutMarks(new CutMarks(actions->workspace(), this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);

    m_stripContent = new QWidget;
    auto* strip = new QHBoxLayout(m_stripContent);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    m_preview = new QWidget(m_stripContent);
    m_preview->setFixedWidth(previewWidth);
    auto* previewLayout = new QVBoxLayout(m_preview);
    previewLayout->setContentsMargins(12, 16, 12, 16);
    m_previewIcon = new QLabel(m_preview);
    m_previewIcon->setFixedSize(64, 64);
    m_previewName = new QLabel(m_preview);
    m_previewName->setWordWrap(true);
    m_previewName->setTextFormat(Qt::PlainText);  // names may contain markup characters
    m_previewName->setAlignment(Qt::AlignHCenter);
    m_previewSize = new QLabel(m_preview);
    m_previewDate = new QLabel(m_preview);
    QPalette secondary = m_previewSize->palette();
    secondary.setColor(QPalette::WindowText, Theme::standardDark().secondaryForeground);
    m_previewSize->setPalette(secondary);
    m_previewDate->setPalette(secondary);
    previewLayout->addWidget(m_previewIcon, 0, Qt::AlignHCenter);
    previewLayout->addWidget(m_previewName);
    previewLayout->addWidget(m_previewSize, 0, Qt::AlignHCenter);
    previewLayout->addWidget(m_previewDate, 0, Qt::AlignHCenter);
    previewLayout->addStretch(1);
    m_preview->hide();
    strip->addWidget(m_preview);
    strip->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_stripContent);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // A growing chain changes the range after the layout has run; that is the
    // moment the new last column has its place.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &ColumnBrowserView::keepLastColumnInView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    WorkspaceModel* workspace = m_actions->workspace();
    connect(workspace, &WorkspaceModel::activePaneIDChanged, this, [this] {
        if (m_actions->pane() && m_actions->workspace()->activePaneID() == m_actions->pane()->id() && isVisible())
            setFocus(Qt::OtherFocusReason);
    });
    if (AppSettings* settings = m_actions->settings())
        connect(settings, &AppSettings::uiFontChanged, this, &ColumnBrowserView::applyUiFont);
    relabel();
}

ColumnBrowserView::~ColumnBrowserView() = default;

void ColumnBrowserView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

void ColumnBrowserView::setOpenFileHandler(std::function<void(const Path&)> handler)
{
    m_openFile = std::move(handler);
}

void ColumnBrowserView::setTab(TabModel* tab)
{
    if (m_tab == tab)
        return;
    if (m_tab)
        m_tab->disconnect(this);
    discard();
    m_tab = tab;
    if (!tab)
        return;
    connect(tab, &TabModel::historyChanged, this, &ColumnBrowserView::followTabFolder);
    connect(tab, &TabModel::reloadCountChanged, this, [this] {
        if (m_skipNextReload) {
            m_skipNextReload = false;
            return;
        }
        if (m_model && m_model->rootURL() == m_tab->currentDirectory())
            m_model->reload();
        else
            followTabFolder();
    });
    // What the tab reveals (the folder left by Up or Back, a new item) gets
    // the selection and the keyboard here too.
    connect(tab, &TabModel::revealed, this, [this](const Path& url) {
        if (m_tab->viewMode() == ViewMode::column && isVisible())
            revealItem(url);
    });
    connect(tab, &TabModel::showHiddenChanged, this, [this] {
        if (m_model)
            m_model->setShowHidden(m_tab->showHidden());
    });
    connect(tab, &TabModel::viewModeChanged, this, [this] {
        if (m_tab->viewMode() == ViewMode::column)
            rebuild();
        else
            discard();
    });
    connect(tab, &QObject::destroyed, this, [this] { discard(); });
    if (tab->viewMode() == ViewMode::column)
        rebuild();
}

void ColumnBrowserView::followTabFolder()
{
    if (!m_tab || m_tab->viewMode() != ViewMode::column)
        return;
    if (m_model && m_model->rootURL() == m_tab->currentDirectory())
        return;
    rebuild();
    // The tab's own reload follows its history change; the new model has
    // just listed the folder.
    m_skipNextReload = true;
    QTimer::singleShot(0, this, [this] { m_skipNextReload = false; });
}

void ColumnBrowserView::rebuild()
{
    discard();
    if (!m_tab || m_tab->viewMode() != ViewMode::column)
        return;
    m_model = new ColumnBrowserModel(m_tab->currentDirectory(), m_tab->showHidden(), this);
    QPointer<TabModel> tab = m_tab;
    m_model->setOnNavigate([tab](const Path& url) {
        if (tab)
            tab->navigate(url);
    });
    m_model->setOnOpenFile([this](const Path& url) {
        if (m_openFile)
            m_openFile(url);
    });
    connect(m_model, &ColumnBrowserModel::chainChanged, this, &ColumnBrowserView::syncColumns);
    connect(m_model, &ColumnBrowserModel::columnLoadingChanged, this, [this](int index) {
        if (auto* column = columnWidget(index))
            column->updateState();
        if (index == 0)
            tryReveal();
    });
    connect(m_model, &ColumnBrowserModel::columnItemsChanged, this, [this](int index) {
        if (auto* column = columnWidget(index))
            column->updateState();
        scheduleAccessibleSync();
    });
    connect(m_model, &ColumnBrowserModel::columnsChanged, this, [this] {
        syncTab();
        updatePreview();
        scheduleAccessibleSync();
    });
    connect(m_model, &ColumnBrowserModel::columnSelectionChanged, this, &ColumnBrowserView::scheduleAccessibleSync);
    connect(m_model, &ColumnBrowserModel::activeColumnIndexChanged, this,
            &ColumnBrowserView::scheduleAccessibleSync);
    m_model->start();
    syncColumns();
    syncTab();
    updatePreview();
}

void ColumnBrowserView::discard()
{
    m_cursor.reset();
    m_press.reset();
    if (m_model) {
        // The model may be running one of its own callbacks (opening a folder
        // navigates the tab, which rebuilds us), so it goes at the next turn.
        m_model->disconnect(this);
        m_model->deleteLater();
        m_model = nullptr;
        if (m_tab) {
            m_tab->setColumnSelection({});
            m_tab->setColumnFocusDirectory(std::nullopt);
        }
    }
    syncColumns();
    updatePreview();
}

ColumnWidget* ColumnBrowserView::columnWidget(int index) const
{
    if (index < 0 || index >= columnCount())
        return nullptr;
    return m_columns[static_cast<std::size_t>(index)];
}

void ColumnBrowserView::syncColumns()
{
    const int wanted = m_model ? m_model->columnCount() : 0;
    auto* layout = static_cast<QHBoxLayout*>(m_stripContent->layout());
    bool grew = false;
    // Widgets follow chain positions. A column whose widget goes may be in the
    // middle of delivering an event to us, hence deleteLater.
    while (columnCount() > wanted || (!m_columns.empty() && !m_model)) {
        ColumnWidget* column = m_columns.back();
        m_columns.pop_back();
        layout->removeWidget(column);
        column->hide();
        column->deleteLater();
    }
    while (columnCount() < wanted) {
        const int index = columnCount();
        auto* column = new ColumnWidget(m_model, index, m_stripContent);
        column->rows()->setCutMarks(m_cutMarks);
        column->setFixedWidth(columnWidth);
        column->list()->viewport()->installEventFilter(this);
        layout->insertWidget(index, column);
        column->show();
        m_columns.push_back(column);
        grew = true;
    }
    for (ColumnWidget* column : m_columns)
        column->updateState();
    if (grew) {
        // The columns kept may show other folders in the grown chain.
        for (ColumnWidget* column : m_columns)
            column->relabel();
        applyUiFont();
        scheduleAccessibleSync();
    }
    if (grew || wanted > 0) {
        m_stripContent->layout()->activate();
        keepLastColumnInView();
    }
}

void ColumnBrowserView::keepLastColumnInView()
{
    if (m_columns.empty())
        return;
    const QWidget* last = m_columns.back();
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    const int trailing = last->geometry().right() + 1;
    const int width = m_scroll->viewport()->width();
    if (trailing > bar->value() + width)
        bar->setValue(std::min(bar->maximum(), trailing - width));
}

void ColumnBrowserView::syncTab()
{
    if (!m_tab || !m_model)
        return;
    m_tab->setColumnSelection(m_model->deepestSelection());
    m_tab->setColumnFocusDirectory(m_model->deepestDirectory());
}

void ColumnBrowserView::updatePreview()
{
    const std::optional<FileItem> file = m_model ? m_model->deepestSelectedFile() : std::nullopt;
    if (!file) {
        m_previewUrl.reset();
        m_preview->hide();
        return;
    }
    m_previewName->setText(file->displayName());
    m_previewSize->setText(formatFileSize(file->size));
    m_previewDate->setText(formatMediumDateTime(file->modificationDate));
    if (m_previewUrl != file->url()) {
        m_previewUrl = file->url();
        m_previewIcon->setPixmap(IconCache::placeholder().pixmap(64, 64));
        IconCache::shared().icon(file->url(), m_previewIcon, [this, url = file->url()](const QIcon& icon) {
            if (m_previewUrl == url)
                m_previewIcon->setPixmap(icon.pixmap(64, 64));
        });
    }
    m_preview->show();
}

void ColumnBrowserView::relabel()
{
    const Localization loc = currentLocalization();
    setAccessibleName(loc.text(L10nKey::columnBrowserName));
    m_preview->setAccessibleName(loc.text(L10nKey::columnPreviewPanel));
}

void ColumnBrowserView::applyUiFont()
{
    const QFont font = m_actions->settings() ? m_actions->settings()->uiFont() : QFont();
    for (ColumnWidget* column : m_columns)
        column->setRowFont(font);
    m_previewName->setFont(font);
}

FileItemList ColumnBrowserView::activeColumnSelection() const
{
    if (!m_model)
        return {};
    return m_model->selectedItems(m_model->activeColumnIndex());
}

void ColumnBrowserView::revealItem(const Path& url)
{
    m_pendingReveal = url;
    tryReveal();
}

void ColumnBrowserView::tryReveal()
{
    if (!m_pendingReveal || !m_model)
        return;
    const Path url = *m_pendingReveal;
    if (url == m_model->rootURL()) {
        m_pendingReveal.reset();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    if (url.parent_path() != m_model->rootURL()) {
        // The tab has moved on (or not yet arrived); wait for the next model.
        if (m_tab && m_tab->currentDirectory() != url.parent_path())
            m_pendingReveal.reset();
        return;
    }
    const auto* first = m_model->column(0);
    if (first == nullptr || first->isLoading)
        return;
    m_pendingReveal.reset();
    m_model->select(url, 0, SelectMode::single);
    m_cursor = url;
    scrollToCursor(0);
    setFocus(Qt::OtherFocusReason);
}

void ColumnBrowserView::scheduleAccessibleSync()
{
    // Deferred: the cursor is set only after the model has announced the
    // selection, and one turn may bring several announcements.
    if (std::exchange(m_accessibleSyncPending, true))
        return;
    QTimer::singleShot(0, this, &ColumnBrowserView::syncAccessibleSelection);
}

void ColumnBrowserView::syncAccessibleSelection()
{
    m_accessibleSyncPending = false;
    const int active = m_model ? m_model->activeColumnIndex() : -1;
    for (ColumnWidget* column : m_columns) {
        int current = -1;
        if (column->index() == active) {
            current = m_cursor ? column->rows()->rowOf(*m_cursor) : -1;
            const auto* state = m_model->column(active);
            if (current < 0 && state != nullptr && !state->selection.empty())
                current = column->rows()->rowOf(*state->selection.begin());
        }
        if (column->mirrorSelection(current) && current >= 0 && hasFocus())
            announceCurrentRow();
    }
}

void ColumnBrowserView::announceCurrentRow()
{
    ColumnWidget* column = m_model ? columnWidget(m_model->activeColumnIndex()) : nullptr;
    const int row = column ? column->list()->selectionModel()->currentIndex().row() : -1;
    if (row < 0 || !QAccessible::isActive())
        return;
    QAccessibleEvent event(column->list(), QAccessible::Focus);
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

// --- Keys.

bool ColumnBrowserView::isMapKey(const QKeyEvent& event) const
{
    // Combinations with Ctrl, Alt or Meta belong to the window's commands
    // (Ctrl+Up for the parent folder, Ctrl+Left/Right for pane focus, ...).
    const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

bool ColumnBrowserView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The map's keys move in the columns whatever a window binds them to,
        // and Space belongs to a name being typed.
        if (m_model && (isMapKey(*key) || (key->key() == Qt::Key_Space && m_typeAhead.accepts(*key)))) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        // After Qt has announced the browser itself taking the focus.
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                announceCurrentRow();
        });
    }
    return QWidget::event(event);
}

void ColumnBrowserView::keyPressEvent(QKeyEvent* event)
{
    // Holding a key moves one step only: repeats are not part of the map.
    if (!event->isAutoRepeat() && isMapKey(*event) && handleKey(*event)) {
        m_typeAhead.reset();
        event->accept();
        return;
    }
    if (m_model && m_typeAhead.accepts(*event)) {
        selectByName(m_typeAhead.add(*event));
        event->accept();
        return;
    }
    event->ignore();
}

// Selects the first row of the active column whose name starts with the
// typed text, ignoring case, as the list's type-ahead does.
void ColumnBrowserView::selectByName(const QString& typed)
{
    const int i = m_model->activeColumnIndex();
    const auto* column = m_model->column(i);
    if (column == nullptr)
        return;
    const auto match = std::find_if(column->items.begin(), column->items.end(), [&](const FileItem& item) {
        return displayName(item.name).startsWith(typed, Qt::CaseInsensitive);
    });
    if (match == column->items.end())
        return;
    const Path url = match->url();
    m_model->select(url, i, SelectMode::single);
    m_cursor = url;
    scrollToCursor(i);
}

bool ColumnBrowserView::handleKey(const QKeyEvent& event)
{
    if (!m_model)
        return false;
    const int i = m_model->activeColumnIndex();
    const auto* column = m_model->column(i);
    if (column == nullptr)
        return false;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    switch (event.key()) {
    case Qt::Key_Up:
        moveSelection(i, -1, shift);
        return true;
    case Qt::Key_Down:
        moveSelection(i, 1, shift);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End: {
        const int all = static_cast<int>(column->items.size());
        moveSelection(i, event.key() == Qt::Key_Home ? -all : all, shift);
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        moveSelection(i, event.key() == Qt::Key_PageUp ? -pageRows(i) : pageRows(i), shift);
        return true;
    case Qt::Key_Left:
        if (i > 0) {
            m_model->setActiveColumnIndex(i - 1);
            // The strip may have scrolled the first columns out of view.
            if (ColumnWidget* widget = columnWidget(i - 1))
                m_scroll->ensureWidgetVisible(widget, 0, 0);
        }
        return true;
    case Qt::Key_Right:
        if (const auto* next = m_model->column(i + 1)) {
            m_model->setActiveColumnIndex(i + 1);
            if (ColumnWidget* widget = columnWidget(i + 1))
                m_scroll->ensureWidgetVisible(widget, 0, 0);
            if (next->selection.empty() && !next->items.empty()) {
                const Path first = next->items.front().url();
                m_model->select(first, i + 1, SelectMode::single);
                m_cursor = first;
                scrollToCursor(i + 1);
            }
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!column->selection.empty()) {
            const FileItemList selected = m_model->selectedItems(i);
            m_model->open(selected.empty() ? *column->selection.begin() : selected.front().url(), i);
        }
        return true;
    default:
        return false;
    }
}

void ColumnBrowserView::moveSelection(int c, int delta, bool extend)
{
    const auto* column = m_model ? m_model->column(c) : nullptr;
    if (column == nullptr || column->items.empty())
        return;
    const FileItemList& items = column->items;
    const int count = static_cast<int>(items.size());
    int current = -1;
    if (m_cursor) {
        for (int k = 0; k < count && current < 0; ++k)
            if (items[static_cast<std::size_t>(k)].isAt(*m_cursor))
                current = k;
    }
    if (current < 0) {
        for (int k = 0; k < count && current < 0; ++k)
            if (column->selection.count(items[static_cast<std::size_t>(k)].url()))
                current = k;
    }
    const int next = std::clamp(current + delta, 0, count - 1);
    const Path url = items[static_cast<std::size_t>(next)].url();
    m_model->select(url, c, extend ? SelectMode::extend : SelectMode::single);
    m_cursor = url;
    scrollToCursor(c);
}

int ColumnBrowserView::pageRows(int column) const
{
    const ColumnWidget* widget = columnWidget(column);
    const int rowHeight = widget != nullptr ? widget->list()->sizeHintForRow(0) : 0;
    if (rowHeight <= 0)
        return 1;
    // One row of the old page stays in view, as in the list.
    return std::max(1, widget->list()->viewport()->height() / rowHeight - 1);
}

void ColumnBrowserView::scrollToCursor(int column)
{
    ColumnWidget* widget = columnWidget(column);
    if (widget == nullptr || !m_cursor)
        return;
    const int row = widget->rows()->rowOf(*m_cursor);
    if (row >= 0)
        widget->list()->scrollTo(widget->rows()->index(row));
}

// --- Mouse, drag and drop.

void ColumnBrowserView::activate()
{
    if (m_actions->pane())
        m_actions->workspace()->setActivePaneID(m_actions->pane()->id());
    setFocus(Qt::MouseFocusReason);
    emit activated();
}

int ColumnBrowserView::columnOfViewport(QObject* viewport) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (m_columns[static_cast<std::size_t>(i)]->list()->viewport() == viewport)
            return i;
    return -1;
}

int ColumnBrowserView::rowAt(int column, const QPoint& pos) const
{
    ColumnWidget* widget = columnWidget(column);
    if (widget == nullptr)
        return -1;
    const QModelIndex index = widget->list()->indexAt(pos);
    return index.isValid() && widget->rows()->itemAt(index.row()) ? index.row() : -1;
}

bool ColumnBrowserView::eventFilter(QObject* watched, QEvent* event)
{
    const int column = columnOfViewport(watched);
    if (column < 0 || !m_model)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return columnMouseEvent(column, event);
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return columnDropEvent(column, event);
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        activate();
        const int row = rowAt(column, menu->pos());
        const auto* state = m_model->column(column);
        m_contextItems.clear();
        if (row >= 0) {
            const FileItem& item = *columnWidget(column)->rows()->itemAt(row);
            if (state->selection.count(item.url()))
                m_contextItems = m_model->selectedItems(column);
            else
                m_contextItems = {item};
        }
        emit contextMenuRequested(menu->globalPos(), state->url, row >= 0);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

bool ColumnBrowserView::columnMouseEvent(int column, QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    const int row = rowAt(column, pos);
    const FileItem* item = row >= 0 ? columnWidget(column)->rows()->itemAt(row) : nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        activate();
        m_press.reset();
        m_typeAhead.reset();  // a click ends the name being typed
        if (item == nullptr || (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton))
            return true;
        const Qt::KeyboardModifiers mods = mouse->modifiers();
        const auto* state = m_model->column(column);
        const bool selected = state->selection.count(item->url()) > 0;
        if (mouse->button() == Qt::RightButton) {
            // A right click on an unselected row shows that row's menu
            // without changing the selection.
            return true;
        }
        Press press{column, row, pos, false};
        if (mods & Qt::ControlModifier) {
            m_model->select(item->url(), column, SelectMode::toggle);
        } else if (mods & Qt::ShiftModifier) {
            m_model->select(item->url(), column, SelectMode::extend);
        } else if (selected && state->selection.size() > 1) {
            press.deferredSingle = true;
        } else {
            m_model->select(item->url(), column, SelectMode::single);
        }
        m_cursor = item->url();
        m_press = press;
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_press && m_press->deferredSingle && m_model) {
            if (const FileItem* pressed = columnWidget(m_press->column)->rows()->itemAt(m_press->row))
                m_model->select(pressed->url(), m_press->column, SelectMode::single);
        }
        m_press.reset();
        return true;
    case QEvent::MouseButtonDblClick:
        m_press.reset();
        if (item != nullptr && mouse->button() == Qt::LeftButton)
            m_model->open(item->url(), column);
        return true;
    case QEvent::MouseMove:
        if (m_press && (mouse->buttons() & Qt::LeftButton)
            && (pos - m_press->pos).manhattanLength() >= QApplication::startDragDistance()) {
            const Press press = *m_press;
            m_press.reset();
            startDrag(press.column, press.row);
        }
        return true;
    default:
        return false;
    }
}

QMimeData* ColumnBrowserView::dragData(int column, int row)
{
    ColumnWidget* widget = columnWidget(column);
    const FileItem* item = widget ? widget->rows()->itemAt(row) : nullptr;
    if (item == nullptr || !m_model)
        return nullptr;
    const auto* state = m_model->column(column);
    const FileItemList dragged = DragSelection::resolve(*item, state->selection, state->items);
    const std::vector<Path> urls = urlsOf(dragged);
    m_actions->workspace()->setDraggingURLs(urls);
    // Every dragged item travels with the drag, so a drop into another
    // program receives the whole selection, not only the row under the mouse.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/uri-list"), uriList(urls));
    QStringList paths;
    for (const Path& url : urls)
        paths << plainName(url.native());
    mime->setText(paths.join(QLatin1Char('\n')));
    return mime;
}

void ColumnBrowserView::startDrag(int column, int row)
{
    QMimeData* mime = dragData(column, row);
    if (mime == nullptr)
        return;
    const FileItem* item = columnWidget(column)->rows()->itemAt(row);
    // The drag image: the name beside a folder or document symbol.
    const QIcon symbol = QIcon::fromTheme(item->isDirectory ? QStringLiteral("folder")
                                                            : QStringLiteral("text-x-generic"));
    const QFontMetrics metrics(font());
    const QString name = item->displayName();
    const int pad = 6;
    QPixmap image(pad * 3 + 16 + metrics.horizontalAdvance(name), pad * 2 + std::max(16, metrics.height()));
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setBrush(Theme::standardDark().secondaryBackground);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(image.rect(), 4, 4);
        symbol.paint(&painter, QRect(pad, (image.height() - 16) / 2, 16, 16));
        painter.setPen(Theme::standardDark().foreground);
        painter.drawText(QRect(pad * 2 + 16, 0, image.width(), image.height()), Qt::AlignVCenter, name);
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(image);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A drop elsewhere (another program, or nowhere) leaves the list behind.
    m_actions->workspace()->setDraggingURLs({});
}

bool ColumnBrowserView::columnDropEvent(int column, QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    const FileUri::FileList files = FileUri::readFiles(*drop->mimeData());
    if (files.paths.empty()) {
        drop->ignore();
        return true;
    }
    const Qt::DropAction action = PaneActions::dropAction(drop->possibleActions(), drop->modifiers());
    if (action == Qt::IgnoreAction) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(action);
    if (event->type() == QEvent::DragEnter) {
        // The column takes the whole drag so that moves over its rows come
        // here; each move then says whether the row under it takes a drop.
        drop->accept();
        return true;
    }
    const int row = rowAt(column, drop->position().toPoint());
    const FileItem* item = row >= 0 ? columnWidget(column)->rows()->itemAt(row) : nullptr;
    // A file row takes nothing; a folder row takes the drop into itself;
    // anywhere else it goes into the deepest folder.
    if (item != nullptr && !item->isDirectory) {
        drop->ignore();
        return true;
    }
    drop->accept();
    if (event->type() != QEvent::Drop)
        return true;
    if (item != nullptr) {
        const FileItem folder = *item;
        m_actions->handleDropIntoFolder(files.paths, folder, m_tab, action);
    } else {
        m_actions->handleDrop(files.paths, m_model->deepestDirectory(), action);
    }
    return true;
}

// The area beside the columns stands for the deepest folder open.
void ColumnBrowserView::dragEnterEvent(QDragEnterEvent* event)
{
    acceptDrop(event);
}

void ColumnBrowserView::dragMoveEvent(QDragMoveEvent* event)
{
    acceptDrop(event);
}

void ColumnBrowserView::dropEvent(QDropEvent* event)
{
    acceptDrop(event);
    if (event->isAccepted())
        m_actions->handleDrop(FileUri::readFiles(*event->mimeData()).paths, m_model->deepestDirectory(),
                              event->dropAction());
}

void ColumnBrowserView::acceptDrop(QDropEvent* event)
{
    const Qt::DropAction action = PaneActions::dropAction(event->possibleActions(), event->modifiers());
    if (!m_model || action == Qt::IgnoreAction || FileUri::readFiles(*event->mimeData()).paths.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void ColumnBrowserView::mousePressEvent(QMouseEvent* event)
{
    activate();
    m_typeAhead.reset();
    event->accept();
}

void ColumnBrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_model)
        return;
    activate();
    m_contextItems.clear();
    emit contextMenuRequested(event->globalPos(), m_model->deepestDirectory(), false);
}

}  // namespace corvane
