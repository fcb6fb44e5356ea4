/*
 * Places items left to right, wrapping to a new row when the next one would pass the right edge.
 * arrange does both the measuring for heightForWidth (move false) and the placing in setGeometry
 * (move true), so the reported height always matches the placement. The layout owns its items and
 * deletes them on destruction.
 */
#include "app/views/search/flow_layout.h"

#include <QStyle>
#include <QWidget>

namespace corvane {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    invalidate();
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: anything wider only adds rows.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // All on one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Spacing is counted only between visible items, never before the first.
        width += item->sizeHint().width() + (width > 0 ? spacing() : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool move) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // The gap is clamped to at least zero because spacing() can be negative.
    const int gap = std::max(0, spacing());
    struct Placed {
        QLayoutItem* item;
        QRect geometry;
    };
    QList<Placed> row;
    int y = area.y();
    int rowHeight = 0;
    // Items of a row are centred on it: a check box beside a combo box.
    const auto endRow = [&] {
        for (const Placed& placed : row) {
            if (move)
                placed.item->setGeometry(placed.geometry.translated(0, (rowHeight - placed.geometry.height()) / 2));
        }
        row.clear();
    };
    int x = area.x();
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is narrowed to its width and sits alone on its row.
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // A row wraps only when it already holds an item. Example: width 100 and gap 6, with items
        // 60 and 50 wide. The second item would end at 116, so it starts a new row.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            endRow();
            x = area.x();
            y += rowHeight + gap;
            rowHeight = 0;
        }
        row.append({item, QRect(QPoint(x, y), size)});
        x += size.width() + gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    endRow();
    // The height is measured from the rect's top to the last row's bottom, plus the bottom margin.
    // With no visible items, it is just the two margins.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace corvane
