#include "app/models/trash/trash_item_model.h"

#include <QDateTime>

#include "core/text/text_format.h"

namespace corvane {

TrashItemModel::TrashItemModel(TrashModel* trash, QObject* parent) : QAbstractTableModel(parent), m_trash(trash)
{
    // The trash changes rarely and all at once (a restore, an emptying), so
    // a reset keeps this adapter simple.
    connect(m_trash, &TrashModel::itemsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

void TrashItemModel::setLocalization(const Localization& localization)
{
    m_localization = localization;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
}

const TrashModel::Item* TrashItemModel::item(int row) const
{
    const auto& items = m_trash->items();
    return row >= 0 && row < static_cast<int>(items.size()) ? &items[row] : nullptr;
}

int TrashItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_trash->items().size());
}

int TrashItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant TrashItemModel::data(const QModelIndex& index, int role) const
{
    const TrashModel::Item* entry = item(index.row());
    if (!entry)
        return {};
    const auto when = Trash::parseDeletionDate(entry->deletionDate);
    if (role == SortRole) {
        switch (index.column()) {
        case name:
            return TrashModel::shownName(*entry).toLower();
        case originalLocation:
            return TrashModel::shownLocation(*entry);
        case dateDeleted:
            return static_cast<qlonglong>(when.value_or(0));
        case size:
            return static_cast<qlonglong>(entry->size);
        }
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case name:
            return TrashModel::shownName(*entry);
        case originalLocation:
            return TrashModel::shownLocation(*entry);
        case dateDeleted:
            return when ? formatDate(Clock::from_time_t(static_cast<std::time_t>(*when)))
                        : m_localization.text(L10nKey::trashDateUnknown);
        case size:
            return formatFileSize(entry->size);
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
