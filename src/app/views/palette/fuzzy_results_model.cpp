/*
 * Holds a copy of the ranked results, the path string shown under each name, and the highlighted
 * row, and paints them as two-line rows through the delegate. setResults resets the model
 * wholesale. setHighlighted signals only the old and new rows. Icons come from IconCache: an
 * uncached icon returns a placeholder and is requested once per path, and when it arrives every
 * row at that url is signalled.
 */
#include "app/views/palette/fuzzy_results_model.h"

#include <QPainter>

#include "app/models/settings/theme.h"
#include "app/models/support/icon_cache.h"
#include "core/fuzzy/fuzzy_ranking.h"

namespace corvane {

FuzzyResultsModel::FuzzyResultsModel(QObject* parent) : QAbstractListModel(parent) {}

void FuzzyResultsModel::setResults(const FileItemList& results, const std::string& rootPrefix)
{
    beginResetModel();
    m_items = results;
    m_paths.clear();
    for (const FileItem& item : m_items) {
        const std::optional<std::string> relative = FuzzyRanking::relativePath(item.url(), rootPrefix);
        // A result outside the searched folder, or one whose relative path comes out empty, shows
        // its full path instead.
        m_paths << (relative && !relative->empty() ? displayPath(*relative) : displayPath(item.url()));
    }
    endResetModel();
}

void FuzzyResultsModel::setHighlighted(int row)
{
    // Setting the same row again emits nothing.
    if (row == m_highlighted)
        return;
    const int before = m_highlighted;
    m_highlighted = row;
    // Only the old and new rows repaint; moving from row 3 to row 5 signals rows 3 and 5, and -1
    // or out-of-range rows are skipped.
    for (int changed : {before, row})
        if (changed >= 0 && changed < rowCount())
            emit dataChanged(index(changed), index(changed), {HighlightedRole});
}

const FileItem* FuzzyResultsModel::itemAt(int row) const
{
    return row >= 0 && row < rowCount() ? &m_items[static_cast<std::size_t>(row)] : nullptr;
}

int FuzzyResultsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant FuzzyResultsModel::data(const QModelIndex& index, int role) const
{
    const FileItem* item = index.isValid() ? itemAt(index.row()) : nullptr;
    if (item == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item->displayName();
    case Qt::ToolTipRole:
    case PathRole:
        return m_paths[index.row()];
    case Qt::DecorationRole:
        if (auto icon = IconCache::shared().cachedIcon(item->url()))
            return *icon;
        // insert reports true only for a path not yet pending, so repeated paints of a row ask for
        // its icon once.
        if (m_pendingIcons.insert(item->url().native()).second) {
            // data() is const, but asking for an icon is what painting a row does.
            auto* self = const_cast<FuzzyResultsModel*>(this);
            IconCache::shared().icon(item->url(), self, [self, url = item->url()](const QIcon&) {
                // The rows may have been replaced since the request, so the callback looks up rows
                // by url rather than keeping a row number.
                self->m_pendingIcons.erase(url.native());
                for (int row = 0; row < self->rowCount(); ++row)
                    if (self->m_items[static_cast<std::size_t>(row)].isAt(url))
                        emit self->dataChanged(self->index(row), self->index(row), {Qt::DecorationRole});
            });
        }
        // The placeholder stands in until the cached icon arrives.
        return IconCache::placeholder();
    case FileItemRole:
        return QVariant::fromValue(*item);
    case HighlightedRole:
        return index.row() == m_highlighted;
    }
    return {};
}

void FuzzyResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Theme& theme = Theme::standardDark();
    painter->save();
    // The highlighted row is drawn on the secondary background.
    if (index.data(FuzzyResultsModel::HighlightedRole).toBool())
        painter->fillRect(option.rect, theme.secondaryBackground);
    // 8 px of side padding and 3 px top and bottom; the 3 + 3 matches the 6 that sizeHint adds.
    const QRect area = option.rect.adjusted(8, 3, -8, -3);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // The 16x16 icon sits one pixel below the top of the padded area.
    icon.paint(painter, QRect(area.left(), area.top() + 1, 16, 16));
    // Text starts 24 px in: the 16 px icon plus an 8 px gap.
    const QRect text = area.adjusted(24, 0, 0, 0);
    const QFontMetrics nameMetrics(m_nameFont);
    const QFontMetrics pathMetrics(option.font);
    painter->setFont(m_nameFont);
    painter->setPen(theme.foreground);
    painter->drawText(QRect(text.left(), text.top(), text.width(), nameMetrics.height()), Qt::AlignLeft,
                      nameMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
    painter->setFont(option.font);
    painter->setPen(theme.secondaryForeground);
    const QString path = index.data(FuzzyResultsModel::PathRole).toString();
    // The path line sits directly under the name line, in the view's own font and the secondary
    // colour.
    painter->drawText(QRect(text.left(), text.top() + nameMetrics.height(), text.width(), pathMetrics.height()),
                      Qt::AlignLeft, pathMetrics.elidedText(path, Qt::ElideMiddle, text.width()));
    painter->restore();
}

QSize FuzzyResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // One name line plus one path line plus 6 px of padding; fonts 17 and 15 px high give 38 px
    // rows.
    return {option.rect.width(), QFontMetrics(m_nameFont).height() + option.fontMetrics.height() + 6};
}

}  // namespace corvane
