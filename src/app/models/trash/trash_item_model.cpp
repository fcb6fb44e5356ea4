/*
 * Shows TrashModel's shared listing as a four-column table whose rows point into that listing
 * rather than copying its items. Each row's name and location texts are built on first request and
 * cached until the entry's texts change. When itemsChanged fires, update() matches old rows to the
 * new listing by .trashinfo path. It then removes vanished rows in runs, signals changed cells and
 * appends new entries, and only after that swaps the held listing. Sorting uses SortRole, and the
 * only display state outside the listing is the localization used for headers and unknown dates.
 */
#include "app/models/trash/trash_item_model.h"

#include <string_view>
#include <utility>
#include <unordered_map>

#include <QDateTime>

#include "app/models/support/async.h"
#include "core/text/text_format.h"

namespace corvane {

namespace {

// Whether the two show the same name, location and date: what a row's texts are made of.
bool sameTexts(const TrashModel::Item& a, const TrashModel::Item& b)
{
    return a.location == b.location && a.originalPath == b.originalPath && a.deletionDate == b.deletionDate
           && a.isDirectory == b.isDirectory;
}

bool sameSize(const TrashModel::Item& a, const TrashModel::Item& b)
{
    // Whether the size is known is compared too, because an unknown size shows as an empty cell
    // while a known one shows a formatted size.
    return a.size == b.size && a.sizeKnown == b.sizeKnown;
}

}  // namespace

TrashItemModel::TrashItemModel(TrashModel* trash, QObject* parent)
    : QAbstractTableModel(parent), m_trash(trash), m_items(trash->sharedItems())
{
    connect(m_trash, &TrashModel::itemsChanged, this, &TrashItemModel::update);
    // Rows start in listing order, pointing into *m_items, so m_items must stay held as long as
    // any row points into it.
    m_rows.reserve(m_items->size());
    for (const TrashModel::Item& item : *m_items)
        m_rows.push_back(Row{&item, {}});
}

const TrashItemModel::Texts& TrashItemModel::textsOf(const Row& row) const
{
    // The cache is mutable and reset by update() when the texts differ; nameKey is the lowercased
    // name, so sorting by name ignores case.
    if (!row.texts) {
        const QString name = TrashModel::shownName(*row.item);
        row.texts = Texts{name, name.toLower(), TrashModel::shownLocation(*row.item)};
    }
    return *row.texts;
}

// Entries are matched by their .trashinfo file, which names one entry for
// as long as it exists. Rows point into the listing they came from until
// they are matched to the new one; both stay alive until the end.
void TrashItemModel::update()
{
    const TrashModel::Items next = m_trash->sharedItems();
    const auto& items = *next;
    // The keys are views into the paths of `next`, which keeps its listing alive until this
    // function returns.
    std::unordered_map<std::string_view, std::size_t> listed;
    listed.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        listed.emplace(items[i].infoFile.native(), i);
    std::vector<bool> kept(items.size(), false);
    // The folder sizes that follow a listing change one column of many
    // rows: they go out as one change of that column, not one per row.
    bool sizesChanged = false;
    // Walks from the end, so erasing a run never shifts the rows still to be visited.
    for (int row = static_cast<int>(m_rows.size()) - 1; row >= 0;) {
        const auto found = listed.find(m_rows[static_cast<std::size_t>(row)].item->infoFile.native());
        if (found != listed.end()) {
            kept[found->second] = true;
            Row& current = m_rows[static_cast<std::size_t>(row)];
            const TrashModel::Item& now = items[found->second];
            const bool textsChanged = !sameTexts(*current.item, now);
            // A row whose texts changed already signals all its columns, so only rows with
            // unchanged texts count towards the single size-column change.
            sizesChanged = sizesChanged || (!textsChanged && !sameSize(*current.item, now));
            current.item = &now;
            if (textsChanged) {
                current.texts.reset();
                // Covers the whole row, since a new location, path or date can alter several
                // cells.
                emit dataChanged(index(row, 0), index(row, columnCount_ - 1));
            }
            --row;
            continue;
        }
        // Removes the run of gone rows ending here in one step.
        int first = row;
        // Extends the run backwards over gone rows. For example, with rows A B C D where B and C
        // are gone, reaching C (row 2) stops at A, removes rows 1 to 2 in one step, and continues
        // at row 0.
        while (first > 0 && !listed.contains(m_rows[static_cast<std::size_t>(first - 1)].item->infoFile.native()))
            --first;
        beginRemoveRows({}, first, row);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    if (sizesChanged && !m_rows.empty())
        emit dataChanged(index(0, size), index(rowCount() - 1, size));
    std::vector<Row> added;
    // Entries not matched to a row are appended in listing order; their place in the table is left
    // to the sorting proxy.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!kept[i])
            added.push_back(Row{&items[i], {}});
    if (!added.empty()) {
        const int first = static_cast<int>(m_rows.size());
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        m_rows.insert(m_rows.end(), added.begin(), added.end());
        endInsertRows();
    }
    // The old listing is dropped only after every row points into `next`, and it is freed off the
    // UI thread so that a large listing does not stall it.
    releaseInBackground(std::exchange(m_items, next));
}

void TrashItemModel::setLocalization(const Localization& localization)
{
    m_localization = localization;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
    // The language changes the headers and the unknown-date text, so every cell is signalled.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
}

const TrashModel::Item* TrashItemModel::item(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<std::size_t>(row)].item : nullptr;
}

int TrashItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TrashItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant TrashItemModel::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const TrashModel::Item& entry = *row.item;
    if (role == SortRole) {
        switch (index.column()) {
        case name:
            return textsOf(row).nameKey;
        case originalLocation:
            return textsOf(row).location;
        case dateDeleted:
            // An unknown deletion date sorts as 0, before every known date.
            return static_cast<qlonglong>(entry.deletedAt.value_or(0));
        case size:
            return static_cast<qlonglong>(entry.size);
        }
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case name:
            return textsOf(row).name;
        case originalLocation:
            return textsOf(row).location;
        case dateDeleted:
            return entry.deletedAt ? formatDate(Clock::from_time_t(static_cast<std::time_t>(*entry.deletedAt)))
                                   : m_localization.text(L10nKey::trashDateUnknown);
        case size:
            // A folder not walked yet shows nothing rather than a wrong size.
            return entry.sizeKnown ? formatFileSize(entry.size) : QString();
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == size)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TrashItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case name:
        return m_localization.text(L10nKey::columnName);
    case originalLocation:
        return m_localization.text(L10nKey::trashColumnOriginal);
    case dateDeleted:
        return m_localization.text(L10nKey::trashColumnDeleted);
    case size:
        return m_localization.text(L10nKey::columnSize);
    }
    return {};
}

}  // namespace corvane
