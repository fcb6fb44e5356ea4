#pragma once

#include <optional>
#include <vector>

#include <QAbstractTableModel>

#include "app/models/settings/localization.h"
#include "app/models/trash/trash_model.h"

namespace corvane {

// The trash place's rows for a table: name, original location, date deleted
// and size. Sorting and filtering are left to a proxy; SortRole gives each
// column's sortable value. A new listing reaches the table as row removals,
// insertions and changes, matched by entry, so that trashing one file into a
// large trash sorts in one row instead of resetting the table. UI thread only.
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
    // The texts a row's cells and sort keys need, made when first asked
    // for: a table shows a screenful, and five thousand rows are in sooner
    // without them.
    struct Texts {
        QString name;
        QString nameKey;
        QString location;
    };
    // One entry: it points into m_items, which holds the listing it came from.
    struct Row {
        const TrashModel::Item* item;
        mutable std::optional<Texts> texts;
    };
    const Texts& textsOf(const Row& row) const;
    void update();

    TrashModel* m_trash;
    TrashModel::Items m_items;
    std::vector<Row> m_rows;
    Localization m_localization = Localization::english();
};

}  // namespace corvane
