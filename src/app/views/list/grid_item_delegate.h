#pragma once

#include "app/views/list/file_icon_delegate.h"

namespace corvane {

class FileGrid;
class ThumbnailLoader;

// Draws a cell of the icon grid: the item's thumbnail when the loader has
// one, else its type icon, both fitted into the grid's icon size; the name
// under it on up to two lines, the second elided in the middle; a cut item
// faded. The cell's selection colour covers icon and name.
// UI thread only; the cache and the loader must outlive the delegate.
class GridItemDelegate : public FileIconDelegate {
    Q_OBJECT
public:
    GridItemDelegate(IconCache* icons, ThumbnailLoader* thumbnails, FileGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A name split into the two lines shown under its icon, each at most
    // `width` wide in `metrics`: whole when it fits one line, else as much as
    // fits on the first and the rest on the second, elided in the middle.
    static QStringList nameLines(const QString& name, const QFontMetrics& metrics, int width);

private:
    QRect iconRect(const QRect& cell) const;
    void paintPicture(QPainter* painter, const QRect& area, const FileItem& item, qreal ratio) const;

    ThumbnailLoader* m_thumbnails;
    FileGrid* m_grid;
};

}  // namespace corvane
