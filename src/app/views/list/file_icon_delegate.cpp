/*
 * Paints file rows with icons loaded lazily through IconCache, a faded look for cut items and an
 * emblem on symbolic links. initStyleOption gives the name column its font, icon and decoration
 * size. On a cache miss it shows a placeholder and requests the icon once per path. iconArrived
 * merges the replies into a single viewport repaint per event-loop turn. paint draws the item
 * through the style and then adds the cut fade and the link emblem.
 */
#include "app/views/list/file_icon_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include "app/models/items/file_list_model.h"
#include "app/models/support/icon_cache.h"
#include "app/views/support/item_marks.h"

namespace corvane {

namespace {

// The row's record: read in place from a FileListModel, else copied out of
// the model's FileItemRole into `copy`. Null when the row has none.
const FileItem* recordOf(const QModelIndex& index, FileItem& copy)
{
    if (const auto* model = qobject_cast<const FileListModel*>(index.model()))
        return model->itemAt(index.row());
    if (const QVariant value = index.data(FileListModel::FileItemRole); value.canConvert<FileItem>()) {
        copy = value.value<FileItem>();
        return &copy;
    }
    return nullptr;
}

}  // namespace

FileIconDelegate::FileIconDelegate(IconCache* cache, QAbstractItemView* view, int nameColumn)
    : QStyledItemDelegate(view), m_cache(cache), m_view(view), m_nameColumn(nameColumn)
{
}

QIcon FileIconDelegate::iconFor(const FileItem& item) const
{
    // A cached icon is returned without any request.
    if (auto cached = m_cache->cachedIcon(item.url()))
        return *cached;
    // m_pending holds the paths with a request in flight; when insert finds the path already
    // there, repeated repaints of a row queue no duplicate request. The const_cast is needed
    // because iconFor runs from const painting code.
    if (m_pending.insert(item.url().native()).second) {
        auto* self = const_cast<FileIconDelegate*>(this);
        m_cache->icon(item.url(), self, [self, url = item.url()](const QIcon&) { self->iconArrived(url); });
    }
    return IconCache::placeholder();
}

void FileIconDelegate::iconArrived(const Path& url)
{
    // Cleared so a later miss for the same path can ask again.
    m_pending.erase(url.native());
    // Icons of a screenful arrive in a burst; one repaint serves them all.
    if (m_repaintQueued || !m_view)
        return;
    // The flag stays set until the zero-delay timer runs: forty icons arriving within one turn of
    // the event loop cause a single update.
    m_repaintQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_repaintQueued = false;
        // The view is checked again because it may have gone between queuing and firing.
        if (m_view)
            m_view->viewport()->update();
    });
}

void FileIconDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const bool cut = index.data(FileListModel::CutRole).toBool();
    // Saved and restored so the cut opacity does not leak into later rows.
    painter->save();
    if (cut) {
        // The selection keeps its full colour; only the icon and text fade.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        // The Selected flag is removed below, so the highlighted text colour is copied into Text
        // to keep the text readable on the selection.
        if (opt.state.testFlag(QStyle::State_Selected))
            opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
        opt.state &= ~QStyle::State_Selected;
        opt.backgroundBrush = Qt::NoBrush;
        painter->setOpacity(ItemMarks::cutOpacity);
    }
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    FileItem copy;
    // The emblem belongs to the name column only, where the icon is.
    const FileItem* item = index.column() == m_nameColumn ? recordOf(index, copy) : nullptr;
    if (item != nullptr && item->isSymbolicLink)
        ItemMarks::paintLinkEmblem(painter, style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget));
    painter->restore();
}

void FileIconDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != m_nameColumn)
        return;
    if (m_nameFont) {
        option->font = *m_nameFont;
        // The metrics follow the font so the name is laid out and elided in the font actually
        // drawn.
        option->fontMetrics = QFontMetrics(*m_nameFont);
    }
    FileItem copy;
    const FileItem* item = recordOf(index, copy);
    if (item == nullptr)
        return;
    option->icon = iconFor(*item);
    // Set so the style reserves room for the icon even while the placeholder is shown.
    option->features |= QStyleOptionViewItem::HasDecoration;
    if (m_view)
        option->decorationSize = m_view->iconSize();
}

}  // namespace corvane
