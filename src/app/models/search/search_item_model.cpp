/*
 * Shows a SearchModel's results as a five-column table that keeps only a row count of its own and
 * reads each record and its line match from the search model by row. That count follows the search
 * model's append and reset signals, so a view sees each batch as a row insertion and each new
 * search as a model reset. Dragged rows become one file list with each row once, and the headers
 * come from the current localization and are announced again by relabel().
 */
#include "app/models/search/search_item_model.h"

#include <set>

#include <QMimeData>
#include <QPoint>

#include "app/models/settings/localization_provider.h"
#include "core/paths/file_uri.h"
#include "core/text/display_name.h"
#include "core/text/text_format.h"

namespace corvane {

SearchItemModel::SearchItemModel(SearchModel* search, QObject* parent) : QAbstractTableModel(parent), m_search(search)
{
    // Rows found before the table exists are counted here, so the table starts level with the
    // search.
    m_rows = static_cast<int>(search->results().size());
    connect(search, &SearchModel::resultsAppended, this, [this](int first, int count) {
        // The search model has already appended these rows: with first 10 and count 5, rows 10 to
        // 14 are inserted and m_rows becomes 15, set between begin and end as Qt requires.
        beginInsertRows({}, first, first + count - 1);
        m_rows = first + count;
        endInsertRows();
    });
    connect(search, &SearchModel::resultsReset, this, [this] {
        beginResetModel();
        // m_search is a QPointer, so a destroyed search resets the table to no rows.
        m_rows = m_search ? static_cast<int>(m_search->results().size()) : 0;
        endResetModel();
    });
}

int SearchItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SearchItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const FileItem* SearchItemModel::item(int row) const
{
    // Checked against m_rows rather than results().size(), so a row is only served once the view
    // has been told it exists.
    if (!m_search || row < 0 || row >= m_rows)
        return nullptr;
    return &m_search->results()[static_cast<std::size_t>(row)];
}

int SearchItemModel::rowOf(const Path& url) const
{
    // A linear scan in results order; -1 when no result is at the path.
    for (int row = 0; row < m_rows; ++row) {
        if (item(row)->isAt(url))
            return row;
    }
    return -1;
}

QString SearchItemModel::folderText(const FileItem& item) const
{
    // With root /home/a, a hit /home/a/src/x.c shows "src" and /home/a/x.c shows "."; an empty
    // relative path (none can be formed) also shows ".".
    const Path relative = item.url().parent_path().lexically_relative(m_search->root());
    if (relative.empty() || relative == ".")
        return QStringLiteral(".");
    return displayName(relative.native());
}

QVariant SearchItemModel::data(const QModelIndex& index, int role) const
{
    const FileItem* record = item(index.row());
    if (record == nullptr)
        return {};
    // lines() runs parallel to results(), so the same row index gives this record's line.
    const LineMatch& line = m_search->lines()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case NameColumn: return record->displayName();
        case FolderColumn: return folderText(*record);
        case SizeColumn: return record->isDirectory ? QStringLiteral("--") : formatFileSize(record->size);
        case ModifiedColumn: return formatMediumDateTime(record->modificationDate);
        case LineColumn: return QString::fromUtf8(line.line.data(), static_cast<qsizetype>(line.line.size()));
        default: return {};
        }
    }
    // The folder cell is relative to the root; its tooltip gives the full parent folder.
    if (role == Qt::ToolTipRole && index.column() == FolderColumn)
        return displayName(record->url().parent_path().native());
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    // Only content searches carry a match length above zero, so name-only results get no
    // highlight. For the bytes "é x" with matchStart 3, the two-byte "é" and the space make a
    // character start of 2.
    if (role == LineMatchRole && index.column() == LineColumn && line.matchLength > 0) {
        // Byte offsets into UTF-8 become character offsets of the text shown.
        const qsizetype start = QString::fromUtf8(line.line.data(), line.matchStart).size();
        const qsizetype length = QString::fromUtf8(line.line.data() + line.matchStart, line.matchLength).size();
        return QPoint(static_cast<int>(start), static_cast<int>(length));
    }
    return {};
}

QVariant SearchItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const Localization loc = currentLocalization();
    switch (section) {
    case NameColumn: return loc.text(L10nKey::columnName);
    case FolderColumn: return loc.text(L10nKey::searchColumnFolder);
    case SizeColumn: return loc.text(L10nKey::columnSize);
    case ModifiedColumn: return loc.text(L10nKey::columnModified);
    case LineColumn: return loc.text(L10nKey::searchColumnLine);
    default: return {};
    }
}

Qt::ItemFlags SearchItemModel::flags(const QModelIndex& index) const
{
    // Every valid cell is enabled, selectable and draggable, and none is editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList SearchItemModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* SearchItemModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<Path> urls;
    // A selection holds one index per column, so five cells of one row must add its path only
    // once.
    std::set<int> rows;
    for (const QModelIndex& index : indexes)
        if (const FileItem* found = item(index.row()); found != nullptr && rows.insert(index.row()).second)
            urls.push_back(found->url());
    // When no index resolves to a result, there is no drag data.
    if (urls.empty())
        return nullptr;
    auto* mime = new QMimeData;
    FileUri::writeFiles(*mime, urls, false);
    return mime;
}

void SearchItemModel::relabel()
{
    // Announces every column's header as changed, so views read the labels again in the new
    // language.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

}  // namespace corvane
