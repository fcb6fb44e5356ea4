// Drag and drop of the list's table and grid.
#include "app/views/list/file_list_view.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QMimeData>

#include "app/models/actions/pane_actions.h"
#include "app/models/items/file_list_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/list/file_icon_delegate.h"
#include "core/paths/file_uri.h"
#include "core/listing/layout_helpers.h"

namespace corvane {

// Builds the payload for a drag that starts on the item at `url`. Which URLs go is left to
// DragSelection::resolve, given the dragged item, the tab's selection and the listed items. The
// same URLs are recorded on the workspace as the ones being dragged. Without a tab it returns
// null.
QMimeData* FileListView::dragData(const Path& url) const
{
    if (!m_tab)
        return nullptr;
    const FileItemList& items = m_tab->items();
    // If no listed item is at `url`, the dragged item carries only the URL.
    FileItem dragged;
    dragged.setUrl(url);
    for (const FileItem& item : items)
        if (item.isAt(url)) {
            dragged = item;
            break;
        }
    const std::vector<Path> urls = urlsOf(DragSelection::resolve(dragged, m_tab->selection(), items));
    m_actions->workspace()->setDraggingURLs(urls);
    // The clipboard's formats: other programs read whichever they know, and
    // the URIs keep the bytes of names that are not UTF-8.
    auto* mime = new QMimeData;
    FileUri::writeFiles(*mime, urls, false);
    // The caller owns the returned object; startDrag hands it to the QDrag.
    return mime;
}

void FileListView::startDrag(const QModelIndex& index)
{
    const FileItem* item = m_model ? m_model->itemAt(index.row()) : nullptr;
    if (item == nullptr)
        return;
    // Otherwise the release that ends a press on a row inside a larger selection would still
    // shrink the selection to that row, after the drag has begun.
    m_deferredClick.reset();
    auto* drag = new QDrag(itemView());
    drag->setMimeData(dragData(item->url()));
    const QIcon icon = m_delegate ? m_delegate->iconFor(*item) : QIcon();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(QSize(32, 32), devicePixelRatioF()));
    // Copy and move are offered, with move as the default when no key decides.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

Qt::DropAction FileListView::dropAction(const QMimeData* mime, Qt::DropActions offered,
                                        Qt::KeyboardModifiers modifiers) const
{
    // Payloads that hold no file paths are refused, so the views show no drop for them.
    if (!m_tab || mime == nullptr || FileUri::readFiles(*mime).paths.empty())
        return Qt::IgnoreAction;
    return PaneActions::dropAction(offered, modifiers);
}

void FileListView::drop(const QMimeData* mime, const QModelIndex& target, Qt::DropAction action)
{
    if (!m_tab || mime == nullptr)
        return;
    const std::vector<Path> urls = FileUri::readFiles(*mime).paths;
    if (urls.empty())
        return;
    makeActive();
    const FileItem* row = m_model ? m_model->itemAt(target.row()) : nullptr;
    // A drop on a folder's row goes into that folder. A drop on a file's row, on the empty area,
    // or with no model goes into the tab's current directory.
    if (row != nullptr && row->isDirectory)
        m_actions->handleDropIntoFolder(urls, *row, m_tab, action);
    else
        m_actions->handleDrop(urls, m_tab->currentDirectory(), action);
}

}  // namespace corvane
