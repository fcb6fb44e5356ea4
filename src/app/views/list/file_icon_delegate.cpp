#include "app/views/list/file_icon_delegate.h"

#include <QAbstractItemView>
#include <QTimer>

#include "app/models/items/file_list_model.h"
#include "app/models/support/icon_cache.h"

namespace corvane {

FileIconDelegate::FileIconDelegate(IconCache* cache, QAbstractItemView* view, int nameColumn)
    : QStyledItemDelegate(view), m_cache(cache), m_view(view), m_nameColumn(nameColumn)
{
}

QIcon FileIconDelegate::iconFor(const FileItem& item) const
{
    if (auto cached = m_cache->cachedIcon(item.url))
        return *cached;
    if (m_pending.insert(item.url.native()).second) {
        auto* self = const_cast<FileIconDelegate*>(this);
        m_cache->icon(item.url, self, [self, url = item.url](const QIcon&) { self->iconArrived(url); });
    }
    return IconCache::placeholder();
}

void FileIconDelegate::iconArrived(const Path& url)
{
    m_pending.erase(url.native());
    // Icons of a screenful arrive in a burst; one repaint serves them all.
    if (m_repaintQueued || !m_view)
        return;
    m_repaintQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_repaintQueued = false;
        if (m_view)
            m_view->viewport()->update();
    });
}

void FileIconDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != m_nameColumn)
        return;
    const FileItem* item = nullptr;
    FileItem copy;
    if (const auto* model = qobject_cast<const FileListModel*>(index.model())) {
        item = model->itemAt(index.row());
    } else if (const QVariant value = index.data(FileListModel::FileItemRole); value.canConvert<FileItem>()) {
        copy = value.value<FileItem>();
        item = &copy;
    }
    if (item == nullptr)
        return;
    option->icon = iconFor(*item);
    option->features |= QStyleOptionViewItem::HasDecoration;
    if (m_view)
        option->decorationSize = m_view->iconSize();
}

}  // namespace corvane
