#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "app/models/search/search_model.h"

namespace corvane {

// The results of a SearchModel as a table: Name, Folder (relative to where
// the search started; "." for the start itself), Size, Date Modified and the
// first matching line. Rows follow the model's order, appended as batches
// arrive. The line's match is in LineMatchRole as a QPoint (start, length in
// characters of the display text). UI thread only.
class SearchItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, FolderColumn, SizeColumn, ModifiedColumn, LineColumn, ColumnCount };
    static constexpr int LineMatchRole = Qt::UserRole + 1;

    explicit SearchItemModel(SearchModel* search, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Dragged results carry their files as the clipboard does (text/uri-list
    // and the file managers' own lists), each once.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

    // The record of a row; null outside the results.
    const FileItem* item(int row) const;
    int rowOf(const Path& url) const;

    // Headers follow the language.
    void relabel();

private:
    QString folderText(const FileItem& item) const;

    QPointer<SearchModel> m_search;
    int m_rows = 0;
};

}  // namespace corvane
