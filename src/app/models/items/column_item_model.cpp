#include "app/models/items/column_item_model.h"

#include "app/models/items/cut_marks.h"
#include "app/models/support/icon_cache.h"

namespace corvane {

ColumnItemModel::ColumnItemModel(ColumnBrowserModel* browser, int columnIndex, QObject* parent)
    : QAbstractListModel(parent), m_browser(browser), m_columnIndex(columnIndex)
{
    // Items changes are announced by columnItemsChanged; a chain change only
    // matters here when another folder takes (or leaves) this position, so it
    // need not compare a large listing row by row.
    connect(browser, &ColumnBrowserModel::chainChanged, this, [this] { refresh(false); });
    connect(browser, &ColumnBrowserModel::columnItemsChanged, this, [this](int index) {
        if (index == m_columnIndex)
            refresh(true);
    });
    connect(browser, &ColumnBrowserModel::columnSelectionChanged, this, [this](int index) {
        if (index == m_columnIndex && m_rowCount > 0)
            emit dataChanged(this->index(0), this->index(rowCount() - 1), {SelectedRole});
    });
    if (const auto* column = browser->column(columnIndex)) {
        m_folder = column->url;
        m_rowCount = static_cast<int>(column->items.size());
    }
}

const FileItemList* ColumnItemModel::rows() const
{
    // Rows are read from the browser's own listing: a copy of 100,000 entries
    // would cost the UI thread a few hundred milliseconds on every load.
    const auto* column = m_browser ? m_browser->column(m_columnIndex) : nullptr;
    return column != nullptr && m_folder && column->url == *m_folder ? &column->items : nullptr;
}

void ColumnItemModel::refresh(bool itemsChanged)
{
    const auto* column = m_browser ? m_browser->column(m_columnIndex) : nullptr;
    const std::optional<Path> folder = column ? std::optional<Path>(column->url) : std::nullopt;
    const int count = column ? static_cast<int>(column->items.size()) : 0;
    if (!itemsChanged && folder == m_folder && count == m_rowCount)
        return;
    beginResetModel();
    m_folder = folder;
    m_rowCount = count;
    m_pendingIcons.clear();
    endResetModel();
}

const FileItem* ColumnItemModel::itemAt(int row) const
{
    const FileItemList* items = rows();
    // Between a change of the browser and the reset that follows it, the
    // listing may already be shorter than the rows announced.
    if (items == nullptr || row < 0 || row >= rowCount() || row >= static_cast<int>(items->size()))
        return nullptr;
    return &(*items)[static_cast<std::size_t>(row)];
}

int ColumnItemModel::rowOf(const Path& url, int hint) const
{
    // A scan of the path bytes costs about a millisecond for 100,000 rows;
    // an index would cost far more to build on every load.
    const std::string& wanted = url.native();
    if (const FileItem* hinted = itemAt(hint); hinted != nullptr && hinted->url().native() == wanted)
        return hint;
    const FileItemList* items = rows();
    const int count = items ? std::min(rowCount(), static_cast<int>(items->size())) : 0;
    for (int i = 0; i < count; ++i)
        if ((*items)[static_cast<std::size_t>(i)].url().native() == wanted)
            return i;
    return -1;
}

void ColumnItemModel::setIconCache(IconCache* cache)
{
    if (m_icons == cache)
        return;
    m_icons = cache;
    m_pendingIcons.clear();
    if (m_rowCount > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
}

void ColumnItemModel::setCutMarks(const CutMarks* marks)
{
    disconnect(m_cutConnection);
    m_cutMarks = marks;
    auto allRowsChanged = [this] {
        if (m_rowCount > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {CutRole});
    };
    if (marks != nullptr)
        m_cutConnection = connect(marks, &CutMarks::changed, this, allRowsChanged);
    allRowsChanged();
}

int ColumnItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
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
        return column != nullptr && column->selection.count(item->url()) > 0;
    }
    case IsDirectoryRole:
        return item->isDirectory;
    case CutRole:
        return m_cutMarks && m_cutMarks->contains(*item);
    }
    return {};
}

QVariant ColumnItemModel::decoration(const FileItem& item) const
{
    if (!m_icons)
        return {};
    if (auto icon = m_icons->cachedIcon(item.url()))
        return *icon;
    const int row = static_cast<int>(&item - rows()->data());
    if (m_pendingIcons.insert(item.url().native()).second) {
        // data() is const, but asking for an icon is what a view's paint does.
        auto* self = const_cast<ColumnItemModel*>(this);
        m_icons->icon(item.url(), self, [self, url = item.url(), row](const QIcon&) { self->iconArrived(url, row); });
    }
    return IconCache::placeholder();
}

void ColumnItemModel::iconArrived(const Path& url, int rowHint)
{
    m_pendingIcons.erase(url.native());
    const int row = rowOf(url, rowHint);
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
    names.insert(CutRole, "cut");
    return names;
}

}  // namespace corvane
