/*
 * Mouse, drag and drop handling of the column browser view. The view filters each column list's
 * viewport: eventFilter maps the viewport to its column, passes mouse events to columnMouseEvent
 * and drag events to columnDropEvent, and prepares the context menu's items itself. The area
 * beside the columns has its own handlers, which drop into the deepest open folder. A press stores
 * a Press (column, row, position, and whether a single selection waits for release), which a
 * release completes, a double click discards and a long enough move turns into a drag. A drag
 * carries every dragged item as a URI list and as text, and the workspace holds the dragged URLs
 * while it runs.
 */
#include "app/views/columns/column_browser_view.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QPainter>

#include "app/models/actions/pane_actions.h"
#include "app/models/settings/theme.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/columns/column_widget.h"
#include "core/paths/file_uri.h"
#include "core/listing/layout_helpers.h"

namespace corvane {

namespace {

using SelectMode = ColumnBrowserModel::SelectMode;

QByteArray uriList(const std::vector<Path>& urls)
{
    // One encoded URI per line, each ended by CRLF as text/uri-list lines are.
    QByteArray list;
    for (const Path& url : urls)
        list += FileUri::encode(url) + "\r\n";
    return list;
}

}  // namespace

// --- Mouse, drag and drop.

void ColumnBrowserView::activate()
{
    // A view not tied to a pane only takes the focus and emits activated.
    if (m_actions->pane())
        m_actions->workspace()->setActivePaneID(m_actions->pane()->id());
    setFocus(Qt::MouseFocusReason);
    emit activated();
}

int ColumnBrowserView::columnOfViewport(QObject* viewport) const
{
    // -1 when the object is no column's viewport, which is how eventFilter tells column events
    // from others.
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
    // A valid index with no item behind it counts as empty space, -1.
    return index.isValid() && widget->rows()->itemAt(index.row()) ? index.row() : -1;
}

bool ColumnBrowserView::eventFilter(QObject* watched, QEvent* event)
{
    const int column = columnOfViewport(watched);
    // Other objects' events, and all before a model is set, go to the default filter.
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
        // A right click on a row or on empty space first makes this pane active.
        activate();
        const int row = rowAt(column, menu->pos());
        const auto* state = m_model->column(column);
        m_contextItems.clear();
        // On a selected row the menu acts on the whole selection; on an unselected row on that row
        // only, leaving the selection as it is; on empty space on nothing.
        if (row >= 0) {
            const FileItem& item = *columnWidget(column)->rows()->itemAt(row);
            if (state->selection.count(item.url()))
                m_contextItems = m_model->selectedItems(column);
            else
                m_contextItems = {item};
        }
        // The column's folder goes with the menu; the flag tells whether a row was hit.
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
        // Any earlier press is dropped, so no drag or deferred selection carries over into a new
        // click.
        m_press.reset();
        m_typeAhead.reset();  // a click ends the name being typed
        // A press on empty space or with another button still activates the pane but selects
        // nothing.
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
            // Pressing one of several selected rows waits for the release, so the press can still
            // drag the whole selection; a drag resets m_press and the single selection never
            // happens.
            press.deferredSingle = true;
        } else {
            m_model->select(item->url(), column, SelectMode::single);
        }
        // The cursor follows every left press, toggles and extensions included.
        m_cursor = item->url();
        m_press = press;
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Runs only when no drag or double click has taken the press.
        if (m_press && m_press->deferredSingle && m_model) {
            // Looked up again by row; nothing is selected when that row no longer has an item.
            if (const FileItem* pressed = columnWidget(m_press->column)->rows()->itemAt(m_press->row))
                m_model->select(pressed->url(), m_press->column, SelectMode::single);
        }
        m_press.reset();
        return true;
    case QEvent::MouseButtonDblClick:
        m_press.reset();
        // The press before the double click has already selected the row.
        if (item != nullptr && mouse->button() == Qt::LeftButton)
            m_model->open(item->url(), column);
        return true;
    case QEvent::MouseMove:
        // e.g. with a start distance of 10, a move from (40,40) to (46,45) is 6 + 5 = 11 and
        // starts a drag.
        if (m_press && (mouse->buttons() & Qt::LeftButton)
            && (pos - m_press->pos).manhattanLength() >= QApplication::startDragDistance()) {
            // Copied and reset before startDrag, because exec blocks until the drop and the
            // release that follows must not complete a deferred selection.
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
    // Published before the drag starts; startDrag clears it once exec returns.
    m_actions->workspace()->setDraggingURLs(urls);
    // Every dragged item travels with the drag, so a drop into another
    // program receives the whole selection, not only the row under the mouse.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/uri-list"), uriList(urls));
    QStringList paths;
    for (const Path& url : urls)
        paths << plainName(url.native());
    // The text form holds one name per line.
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
    // Width is pad, 16 px symbol, pad, text, pad; height is the taller of symbol and text line
    // with a pad above and below. E.g. text 80 px wide and 15 px high gives 114 by 28.
    QPixmap image(pad * 3 + 16 + metrics.horizontalAdvance(name), pad * 2 + std::max(16, metrics.height()));
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so it has finished before the pixmap goes to the
        // drag.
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
    // Copy and move are offered, move being the default.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A drop elsewhere (another program, or nowhere) leaves the list behind.
    m_actions->workspace()->setDraggingURLs({});
}

bool ColumnBrowserView::columnDropEvent(int column, QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    const FileUri::FileList files = FileUri::readFiles(*drop->mimeData());
    // A drag without files is refused on each event, enter, move and drop alike.
    if (files.paths.empty()) {
        drop->ignore();
        return true;
    }
    const Qt::DropAction action = PaneActions::dropAction(drop->possibleActions(), drop->modifiers());
    // The action comes from what the source allows and the keys held; none fitting refuses the
    // drag.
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
    // Enter and move events stop here once answered; only the drop acts.
    if (event->type() != QEvent::Drop)
        return true;
    if (item != nullptr) {
        // The handler gets a copy of the item, not the pointer into the column's rows.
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
    // Reads the files again from the MIME data that acceptDrop has just found non-empty.
    if (event->isAccepted())
        m_actions->handleDrop(FileUri::readFiles(*event->mimeData()).paths, m_model->deepestDirectory(),
                              event->dropAction());
}

void ColumnBrowserView::acceptDrop(QDropEvent* event)
{
    const Qt::DropAction action = PaneActions::dropAction(event->possibleActions(), event->modifiers());
    // Refused without a model too, since the deepest folder comes from it.
    if (!m_model || action == Qt::IgnoreAction || FileUri::readFiles(*event->mimeData()).paths.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void ColumnBrowserView::mousePressEvent(QMouseEvent* event)
{
    // A press beside the columns activates the pane and ends type-ahead but changes no selection.
    activate();
    m_typeAhead.reset();
    event->accept();
}

void ColumnBrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_model)
        return;
    activate();
    // The menu beside the columns acts on no items and names the deepest open folder.
    m_contextItems.clear();
    emit contextMenuRequested(event->globalPos(), m_model->deepestDirectory(), false);
}

}  // namespace corvane
