#pragma once

#include <QAbstractTableModel>

#include "app/models/settings/localization.h"
#include "app/models/trash/trash_model.h"

namespace corvane {

// The trash place's rows for a table: name, original location, date deleted
// and size. Sorting and filtering are left to a proxy; SortRole gives each
// column's sortable value. UI thread only.
class TrashItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, originalLocation, dateDeleted, size, columnCount_ };
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit TrashItemModel(TrashModel* trash, QObject* parent = nullptr);

    void setLocalization(const Localization& localization);
    const TrashModel::Item* item(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TrashModel* m_trash;
    Localization m_localization = Localization::english();
};

}  // namespace corvane
