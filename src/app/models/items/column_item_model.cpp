#include "app/models/items/column_item_model.h"

#include "app/models/support/icon_cache.h"

namespace corvane {

ColumnItemModel::ColumnItemModel(ColumnBrowserModel* browser, int columnIndex, QObject* parent)
    : QAbstractListModel(parent), m_browser(browser), m_columnIndex(columnIndex)
{
    connect(browser, &ColumnBrowserModel::chainChanged, this, &ColumnItemModel::refresh);
    connect(browser, &ColumnBrowserModel::columnItemsChanged, this, [this](int index) {
        if (index == m_columnIndex)
            refresh();
    });
    connect(browser, &ColumnBrowserModel::columnSelectionChanged, this, [this](int index) {
        if (index == m_columnIndex && !m_rows.empty())
            emit dataChanged(this->index(0), this->index(rowCount() - 1), {SelectedRole});
    });
    if (const auto* column = browser->column(columnIndex)) {
        m_folder = column->url;
        m_rows = column->items;
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rowByPath.emplace(m_rows[i].url.native(), static_cast<int>(i));
}

void ColumnItemModel::refresh()
{
    const auto* column = m_browser ? m_browser->column(m_columnIndex) : nullptr;
    const std::optional<Path> folder = column ? std::optional<Path>(column->url) : std::nullopt;
    if (folder == m_folder && (column ? column->items == m_rows : m_rows.empty()))
        return;
    beginResetModel();
    m_folder = folder;
    m_rows = column ? column->items : FileItemList{};
    m_rowByPath.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rowByPath.emplace(m_rows[i].url.native(), static_cast<int>(i));
    endResetModel();
}

const FileItem* ColumnItemModel::itemAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

int ColumnItemModel::rowOf(const Path& url) const
{
    const auto it = m_rowByPath.find(url.native());
    return it == m_rowByPath.end() ? -1 : it->second;
}

void ColumnItemModel::setIconCache(IconCache* cache)
{
    if (m_icons == cache)
        return;
    m_icons = cache;
    m_pendingIcons.clear();
    if (!m_rows.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
}

int ColumnItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ColumnItemModel::data(const QModelIndex& index, int role) const
{
    const FileItem* item = index.isValid() ? itemAt(index.row()) : nullptr;
    if (item == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item->displayName();
    case Qt::DecorationRole:
        return decoration(*item);
    case FileItemRole:
        return QVariant::fromValue(*item);
    case SelectedRole: {
        const auto* column = m_browser ? m_browser->column(m_columnIndex) : nullptr;
        return column != nullptr && column->selection.count(item->url) > 0;
    }
    case IsDirectoryRole:
        return item->isDirectory;
    }
    return {};
}

QVariant ColumnItemModel::decoration(const FileItem& item) const
{
    if (!m_icons)
        return {};
    if (auto icon = m_icons->cachedIcon(item.url))
        return *icon;
    if (m_pendingIcons.insert(item.url.native()).second) {
        // data() is const, but asking for an icon is what a view's paint does.
        auto* self = const_cast<ColumnItemModel*>(this);
        m_icons->icon(item.url, self, [self, url = item.url](const QIcon&) { self->iconArrived(url); });
    }
    return IconCache::placeholder();
}

void ColumnItemModel::iconArrived(const Path& url)
{
    m_pendingIcons.erase(url.native());
    const int row = rowOf(url);
    if (row >= 0)
        emit dataChanged(index(row), index(row), {Qt::DecorationRole});
}

Qt::ItemFlags ColumnItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || itemAt(index.row()) == nullptr)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> ColumnItemModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(FileItemRole, "fileItem");
    names.insert(SelectedRole, "selected");
    names.insert(IsDirectoryRole, "isDirectory");
    return names;
}

}  // namespace corvane
