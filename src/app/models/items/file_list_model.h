#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>
#include <QPointer>

#include "app/models/workspace/tab_model.h"

namespace corvane {

class CutMarks;

// Table adapter over a tab's visible items (Name, Size, Date Modified) for the
// list view; sorting by a header sets the tab's sort order.
//
// Rows point into the tab's shared listing snapshot, so the adapter holds no
// copy of the records. A reload, a sort or a filter change is applied as row
// changes matched by path (removals, a move, insertions, data changes), so the
// current row, the selection and the scroll position survive a busy folder.
// Only a listing of another folder resets the model.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, ModifiedColumn, ColumnCount };
    enum Role {
        FileItemRole = Qt::UserRole + 1,
        CutRole,  // bool: cut and waiting for a paste (see setCutMarks)
    };

    explicit FileListModel(TabModel* tab, QObject* parent = nullptr);

    TabModel* tab() const { return m_tab; }
    FileItemList rows() const;  // a copy of the shown records, in row order
    const FileItem* itemAt(int row) const;
    int rowOf(const Path& url) const;  // -1 when not shown

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

    void setHeaderTitles(const QStringList& titles);
    // Where CutRole is read from; rows report a data change when it changes.
    // Without marks no row is cut. `marks` must outlive the model or be reset.
    void setCutMarks(const CutMarks* marks);

    static QString sizeText(const FileItem& item);
    static QString dateText(const FileItem& item);

private:
    using Rows = std::vector<const FileItem*>;
    void refresh();
    void update(std::shared_ptr<const FileItemList> snapshot, Rows next);
    bool matchByName(const Rows& next, std::vector<int>& oldToNew, std::vector<char>& isNew) const;
    void relayout(std::shared_ptr<const FileItemList> snapshot, Rows next, const std::vector<int>& oldToNew);
    void forgetRows();

    QPointer<TabModel> m_tab;
    std::shared_ptr<const FileItemList> m_snapshot;  // keeps m_rows' records alive
    Rows m_rows;
    Path m_folder;  // the folder m_snapshot was listed from
    // Built on the first rowOf() after a change: rows by record position
    // while m_snapshot is the tab's listing, by name otherwise.
    mutable std::vector<int> m_rowOfItem;
    mutable std::unordered_map<std::string_view, int> m_rowByName;
    QPointer<const CutMarks> m_cutMarks;
    QMetaObject::Connection m_cutConnection;
    QStringList m_titles{tr("Name"), tr("Size"), tr("Date Modified")};
};

}  // namespace corvane
