#include "app/models/items/file_list_model.h"

#include "core/text_format.h"

namespace corvane {

FileListModel::FileListModel(TabModel* tab, QObject* parent) : QAbstractTableModel(parent), m_tab(tab)
{
    connect(tab, &TabModel::itemsChanged, this, &FileListModel::refresh);
    connect(tab, &TabModel::sortOrderChanged, this, &FileListModel::refresh);
    connect(tab, &TabModel::filterQueryChanged, this, &FileListModel::refresh);
    m_rows = tab->visibleItems();
}

void FileListModel::refresh()
{
    if (!m_tab)
        return;
    beginResetModel();
    m_rows = m_tab->visibleItems();
    endResetModel();
}

const FileItem* FileListModel::itemAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

int FileListModel::rowOf(const Path& url) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].url == url)
            return static_cast<int>(i);
    return -1;
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FileListModel::sizeText(const FileItem& item)
{
    if (item.isDirectory)
        return QStringLiteral("--");
    return formatFileSize(item.size);
}

QString FileListModel::dateText(const FileItem& item)
{
    return formatDate(item.modificationDate);
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    const FileItem* item = index.isValid() ? itemAt(index.row()) : nullptr;
    if (item == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn: return item->displayName();
        case SizeColumn: return sizeText(*item);
        case ModifiedColumn: return dateText(*item);
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case FileItemRole:
        return QVariant::fromValue(*item);
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
        return {};
    return m_titles[section];
}

void FileListModel::setHeaderTitles(const QStringList& titles)
{
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void FileListModel::sort(int column, Qt::SortOrder order)
{
    if (!m_tab)
        return;
    static const SortComparator::Key keys[] = {SortComparator::Key::name, SortComparator::Key::size,
                                               SortComparator::Key::modificationDate};
    if (column < 0 || column >= ColumnCount)
        return;
    m_tab->setSortOrder({SortComparator{keys[column], order == Qt::AscendingOrder ? SortDirection::forward
                                                                                  : SortDirection::reverse}});
}

}  // namespace corvane
