#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include <QAbstractListModel>
#include <QPointer>

#include "app/models/items/column_browser_model.h"

namespace corvane {

class CutMarks;
class IconCache;

// List adapter over one position of a column chain, for the view that draws
// that column. Follows whatever column sits at the position: when the chain is
// cut back or another folder's column takes the place, the rows change with it
// (no rows while the position is outside the chain). Rows are the column's
// items in listing order; the selection is read through SelectedRole.
// UI thread only.
class ColumnItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        FileItemRole = Qt::UserRole + 1,  // the FileItem
        SelectedRole,  // bool: in the column's selection
        IsDirectoryRole,  // bool
        CutRole,  // bool: cut and waiting for a paste (see setCutMarks)
    };

    ColumnItemModel(ColumnBrowserModel* browser, int columnIndex, QObject* parent = nullptr);

    int columnIndex() const { return m_columnIndex; }
    const FileItem* itemAt(int row) const;
    // -1 when not listed; `hint` is a row to try first.
    int rowOf(const Path& url, int hint = -1) const;

    // With a cache, rows have a DecorationRole: the item's icon, or the
    // placeholder while it is being looked up (the row updates when it comes).
    void setIconCache(IconCache* cache);
    // Where CutRole is read from; rows report a data change when it changes.
    // Without marks no row is cut. `marks` must outlive the model or be reset.
    void setCutMarks(const CutMarks* marks);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void refresh(bool itemsChanged);
    const FileItemList* rows() const;  // the column's listing; null outside the chain
    QVariant decoration(const FileItem& item) const;
    void iconArrived(const Path& url, int rowHint);

    QPointer<ColumnBrowserModel> m_browser;
    const int m_columnIndex;
    std::optional<Path> m_folder;  // of the column shown; absent outside the chain
    int m_rowCount = 0;  // as of the last reset
    QPointer<IconCache> m_icons;
    QPointer<const CutMarks> m_cutMarks;
    QMetaObject::Connection m_cutConnection;
    mutable std::unordered_set<std::string> m_pendingIcons;  // repaints ask again
};

}  // namespace corvane
