#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "app/models/workspace/tab_model.h"

namespace corvane {

// Table adapter over a tab's visibleItems (Name, Size, Date Modified) for the
// list view. Refreshes whenever the listing, sort order or filter changes;
// sorting by a header sets the tab's sort order.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, ModifiedColumn, ColumnCount };
    enum Role { FileItemRole = Qt::UserRole + 1 };

    explicit FileListModel(TabModel* tab, QObject* parent = nullptr);

    TabModel* tab() const { return m_tab; }
    const FileItemList& rows() const { return m_rows; }
    const FileItem* itemAt(int row) const;
    int rowOf(const Path& url) const;  // -1 when not shown

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    void setHeaderTitles(const QStringList& titles);

    static QString sizeText(const FileItem& item);
    static QString dateText(const FileItem& item);

private:
    void refresh();

    QPointer<TabModel> m_tab;
    FileItemList m_rows;
    QStringList m_titles{tr("Name"), tr("Size"), tr("Date Modified")};
};

}  // namespace corvane
