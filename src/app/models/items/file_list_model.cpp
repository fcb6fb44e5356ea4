#include "app/models/items/file_list_model.h"

#include "app/models/items/cut_marks.h"
#include "core/text/text_format.h"

namespace corvane {

namespace {

// Beyond this many separate row ranges one layout change is cheaper for the
// views than a signal per range: a filter keystroke in a large folder can
// scatter tens of thousands of them.
constexpr int maxRanges = 64;

// Rows of one folder are told apart by their names.
std::string_view nameKey(const FileItem* item)
{
    return item->name;
}

}  // namespace

FileListModel::FileListModel(TabModel* tab, QObject* parent) : QAbstractTableModel(parent), m_tab(tab)
{
    connect(tab, &TabModel::itemsChanged, this, &FileListModel::refresh);
    connect(tab, &TabModel::visibleOrderChanged, this, &FileListModel::refresh);
    m_snapshot = tab->itemsSnapshot();
    m_folder = tab->listedDirectory();
    for (std::uint32_t index : *tab->visibleOrder())
        m_rows.push_back(&(*m_snapshot)[index]);
}

void FileListModel::refresh()
{
    if (!m_tab)
        return;
    std::shared_ptr<const FileItemList> snapshot = m_tab->itemsSnapshot();
    const std::shared_ptr<const ItemOrder> order = m_tab->visibleOrder();
    Rows next;
    next.reserve(order->size());
    for (std::uint32_t index : *order)
        next.push_back(&(*snapshot)[index]);
    forgetRows();

    if (m_tab->listedDirectory() == m_folder) {
        update(std::move(snapshot), std::move(next));
        return;
    }
    // Another folder: nothing of the old rows carries over.
    beginResetModel();
    m_snapshot = std::move(snapshot);
    m_rows = std::move(next);
    m_folder = m_tab->listedDirectory();
    endResetModel();
}

// Matches the current rows to `next` by name (a reload's new listing of the
// same folder). False when `next` holds a name twice.
bool FileListModel::matchByName(const Rows& next, std::vector<int>& oldToNew, std::vector<char>& isNew) const
{
    std::unordered_map<std::string_view, int> newRowOf;
    newRowOf.reserve(next.size());
    for (std::size_t j = 0; j < next.size(); ++j)
        newRowOf.emplace(nameKey(next[j]), static_cast<int>(j));
    if (newRowOf.size() != next.size())
        return false;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const auto found = newRowOf.find(nameKey(m_rows[i]));
        if (found != newRowOf.end()) {
            oldToNew[i] = found->second;
            isNew[static_cast<std::size_t>(found->second)] = 0;
        }
    }
    return true;
}

// Old rows are matched to new ones by name (by listing position when the
// listing is the same), so a change costs O(n) however the rows moved. Removals go first (bottom up, so the rows
// above keep their numbers), then one move of the survivors into their new
// order, then insertions (top down, so the rows above are already final),
// then data changes for survivors whose record changed.
void FileListModel::update(std::shared_ptr<const FileItemList> snapshot, Rows next)
{
    const int oldCount = static_cast<int>(m_rows.size());
    const int newCount = static_cast<int>(next.size());
    std::vector<int> oldToNew(oldCount, -1);
    std::vector<char> isNew(newCount, 1);
    if (snapshot == m_snapshot) {
        // A sort or a filter change: both row lists point into one listing,
        // so a record's position in it identifies it without hashing.
        const FileItem* base = snapshot->data();
        std::vector<int> newRowOfItem(snapshot->size(), -1);
        for (int j = 0; j < newCount; ++j)
            newRowOfItem[static_cast<std::size_t>(next[j] - base)] = j;
        for (int i = 0; i < oldCount; ++i) {
            const int j = newRowOfItem[static_cast<std::size_t>(m_rows[i] - base)];
            if (j >= 0) {
                oldToNew[i] = j;
                isNew[j] = 0;
            }
        }
    } else if (const auto moved = m_tab->positionsFrom(m_snapshot)) {
        // An update of the listing shown: the tab says where each record went.
        const FileItem* oldBase = m_snapshot->data();
        const FileItem* newBase = snapshot->data();
        std::vector<int> newRowOfItem(snapshot->size(), -1);
        for (int j = 0; j < newCount; ++j)
            newRowOfItem[static_cast<std::size_t>(next[j] - newBase)] = j;
        for (int i = 0; i < oldCount; ++i) {
            const std::int32_t position = (*moved)[static_cast<std::size_t>(m_rows[i] - oldBase)];
            const int j = position < 0 ? -1 : newRowOfItem[static_cast<std::size_t>(position)];
            if (j >= 0) {
                oldToNew[i] = j;
                isNew[j] = 0;
            }
        }
    } else if (!matchByName(next, oldToNew, isNew)) {
        // Two rows with one path cannot be matched; a listing never has them.
        beginResetModel();
        m_rows = std::move(next);
        m_snapshot = std::move(snapshot);
        endResetModel();
        return;
    }

    int ranges = 0;
    bool reordered = false;
    for (int i = 0, lastNew = -1; i < oldCount; ++i) {
        if (oldToNew[i] < 0) {
            ranges += (i == 0 || oldToNew[i - 1] >= 0) ? 1 : 0;
        } else {
            reordered = reordered || oldToNew[i] < lastNew;
            lastNew = oldToNew[i];
        }
    }
    for (int j = 0; j < newCount; ++j)
        ranges += (isNew[j] && (j == 0 || !isNew[j - 1])) ? 1 : 0;
    if (ranges > maxRanges) {
        relayout(std::move(snapshot), std::move(next), oldToNew);
        return;
    }

    for (int i = oldCount - 1; i >= 0;) {
        if (oldToNew[i] >= 0) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && oldToNew[first - 1] < 0)
            --first;
        beginRemoveRows({}, first, i);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + i + 1);
        forgetRows();
        endRemoveRows();
        i = first - 1;
    }

    if (reordered) {
        std::vector<int> survivorNewRow;  // by current row
        survivorNewRow.reserve(m_rows.size());
        for (int i = 0; i < oldCount; ++i)
            if (oldToNew[i] >= 0)
                survivorNewRow.push_back(oldToNew[i]);
        std::vector<int> rankOfNewRow(newCount, -1);  // a survivor's row once the move is done
        for (int j = 0, rank = 0; j < newCount; ++j)
            if (!isNew[j])
                rankOfNewRow[j] = rank++;
        Rows moved(m_rows.size());
        for (std::size_t s = 0; s < m_rows.size(); ++s)
            moved[rankOfNewRow[survivorNewRow[s]]] = m_rows[s];

        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from)
            to.push_back(createIndex(rankOfNewRow[survivorNewRow[index.row()]], index.column()));
        m_rows = std::move(moved);
        forgetRows();
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    for (int j = 0; j < newCount;) {
        if (!isNew[j]) {
            ++j;
            continue;
        }
        int last = j;
        while (last + 1 < newCount && isNew[last + 1])
            ++last;
        beginInsertRows({}, j, last);
        m_rows.insert(m_rows.begin() + j, next.begin() + j, next.begin() + last + 1);
        forgetRows();
        endInsertRows();
        j = last + 1;
    }

    int firstChanged = -1;
    int lastChanged = -1;
    // A sort or a filter change shows the same records: none changed.
    for (int j = 0; j < newCount && snapshot != m_snapshot; ++j) {
        if (!isNew[j] && !sameRecord(*m_rows[j], *next[j])) {
            firstChanged = firstChanged < 0 ? j : firstChanged;
            lastChanged = j;
        }
    }
    m_rows = std::move(next);
    m_snapshot = std::move(snapshot);
    forgetRows();
    // One span: views repaint only what is on screen anyway.
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged, 0), index(lastChanged, ColumnCount - 1));
}

// Too scattered for row signals: one layout change that carries every
// persistent index (current row, selection) to its path's new row.
void FileListModel::relayout(std::shared_ptr<const FileItemList> snapshot, Rows next, const std::vector<int>& oldToNew)
{
    emit layoutAboutToBeChanged();
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int row = oldToNew[index.row()];
        to.push_back(row >= 0 ? createIndex(row, index.column()) : QModelIndex());
    }
    m_rows = std::move(next);
    m_snapshot = std::move(snapshot);
    forgetRows();
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

void FileListModel::forgetRows()
{
    m_rowByName.clear();
    m_rowOfItem.clear();
}

FileItemList FileListModel::rows() const
{
    FileItemList rows;
    rows.reserve(m_rows.size());
    for (const FileItem* item : m_rows)
        rows.push_back(*item);
    return rows;
}

const FileItem* FileListModel::itemAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    return m_rows[static_cast<std::size_t>(row)];
}

int FileListModel::rowOf(const Path& url) const
{
    // The tab's index finds the record; its row comes from a table of rows by
    // record, rebuilt after a change in one pass without hashing.
    if (m_tab && m_tab->itemsSnapshot() == m_snapshot) {
        const std::int64_t position = m_tab->positionOf(url);
        if (position < 0)
            return -1;
        if (m_rowOfItem.empty() && !m_rows.empty()) {
            m_rowOfItem.assign(m_snapshot->size(), -1);
            for (std::size_t i = 0; i < m_rows.size(); ++i)
                m_rowOfItem[static_cast<std::size_t>(m_rows[i] - m_snapshot->data())] = static_cast<int>(i);
        }
        return m_rowOfItem.empty() ? -1 : m_rowOfItem[static_cast<std::size_t>(position)];
    }
    if (m_rowByName.empty() && !m_rows.empty()) {
        m_rowByName.reserve(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_rowByName.emplace(nameKey(m_rows[i]), static_cast<int>(i));
    }
    const auto found = m_rowByName.find(lastComponent(url));
    return found == m_rowByName.end() || !m_rows[static_cast<std::size_t>(found->second)]->isAt(url) ? -1
                                                                                                   : found->second;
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
    // The info sheet's form, so one item reads the same in both places.
    return formatMediumDateTime(item.modificationDate);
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
    case CutRole:
        return m_cutMarks && m_cutMarks->contains(*item);
    }
    return {};
}

void FileListModel::setCutMarks(const CutMarks* marks)
{
    disconnect(m_cutConnection);
    m_cutMarks = marks;
    auto allRowsChanged = [this] {
        if (!m_rows.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {CutRole});
    };
    if (marks != nullptr)
        m_cutConnection = connect(marks, &CutMarks::changed, this, allRowsChanged);
    allRowsChanged();
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || itemAt(index.row()) == nullptr)
        return Qt::NoItemFlags;
    // A view starts a drag only from rows that say they can be dragged.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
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
