/*
 * Paints each cell of the icon grid. First comes the style's item panel, inset by 2 pixels, then
 * the picture, a link emblem and the name lines. sizeHint returns the grid's cell size for every
 * index, so all cells are the same size. paint finds the item through the FileListModel.
 * paintPicture takes the loader's cached thumbnail at the square's device-pixel size when there is
 * one, else the type icon. nameLines splits the name to the cell width minus the padding.
 */
#include "app/views/list/grid_item_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "app/models/items/file_list_model.h"
#include "app/models/thumbnails/thumbnail_loader.h"
#include "app/views/list/file_grid.h"
#include "app/views/support/item_marks.h"

namespace corvane {

namespace {

// Gap from the cell's top to the icon; half of it sits on each side of the name and between the
// icon and the name.
constexpr int padding = 8;

}  // namespace

GridItemDelegate::GridItemDelegate(IconCache* icons, ThumbnailLoader* thumbnails, FileGrid* grid)
    : FileIconDelegate(icons, grid), m_thumbnails(thumbnails), m_grid(grid)
{
}

QSize GridItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return m_grid->gridSize();
}

QStringList GridItemDelegate::nameLines(const QString& name, const QFontMetrics& metrics, int width)
{
    // Example: "holiday-photo.jpeg" where only "holiday-ph" fits gives fits 10. Searching back
    // through the second half of that finds '-' at i 8, so the lines are "holiday-" and
    // "photo.jpeg", the second elided if it is too wide. The first line always keeps at least one
    // character.
    if (metrics.horizontalAdvance(name) <= width)
        return {name};
    // The longest start that fits, broken after a space or mark when one is near.
    int fits = 1;
    while (fits < name.size() && metrics.horizontalAdvance(name.left(fits + 1)) <= width)
        ++fits;
    int cut = fits;
    for (int i = fits; i > fits / 2; --i) {
        const QChar c = name.at(i - 1);
        if (c.isSpace() || c == u'-' || c == u'_' || c == u'.') {
            cut = i;
            break;
        }
    }
    return {name.left(cut), metrics.elidedText(name.mid(cut), Qt::ElideMiddle, width)};
}

QRect GridItemDelegate::iconRect(const QRect& cell) const
{
    const int pixels = m_grid->iconPixels();
    // The icon square is centred across the cell and sits one padding below its top.
    return QRect(cell.left() + (cell.width() - pixels) / 2, cell.top() + padding, pixels, pixels);
}

void GridItemDelegate::paintPicture(QPainter* painter, const QRect& area, const FileItem& item, qreal ratio) const
{
    // The thumbnail is asked for at device pixels, e.g. a 64 pixel square at ratio 2 asks for 128.
    const int devicePixels = qRound(area.width() * ratio);
    QPixmap picture = m_thumbnails != nullptr ? m_thumbnails->cached(item, devicePixels) : QPixmap();
    // A type icon fills the square; a thumbnail smaller than it keeps its size.
    const bool thumbnail = !picture.isNull();
    if (!thumbnail)
        picture = iconFor(item).pixmap(area.size(), ratio);
    if (picture.isNull())
        return;
    // Fitted into the square and standing on its bottom edge, as photos of
    // different shapes then line up.
    const QSizeF shown = (QSizeF(picture.size()) / picture.devicePixelRatio())
                             .scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
    // The thumbnail's size in logical pixels at this screen's ratio. A thumbnail that fits inside
    // the square at that size is drawn unscaled; icons and larger thumbnails are scaled to fit,
    // keeping their aspect.
    const QSizeF natural = QSizeF(picture.size()) / ratio;
    const bool small = natural.width() <= area.width() && natural.height() <= area.height();
    const QSizeF size = thumbnail && small ? natural : shown;
    // QRect::bottom is one less than top plus height, hence the +1 to stand on the square's lower
    // edge.
    const QRectF target(area.left() + (area.width() - size.width()) / 2, area.bottom() + 1 - size.height(),
                        size.width(), size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, picture, QRectF(picture.rect()));
}

void GridItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const FileListModel*>(index.model());
    const FileItem* item = model != nullptr ? model->itemAt(index.row()) : nullptr;
    if (item == nullptr)
        return;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();
    opt.rect = option.rect.adjusted(2, 2, -2, -2);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    // Set before the picture and name are drawn, so both appear faded.
    if (index.data(FileListModel::CutRole).toBool())
        painter->setOpacity(ItemMarks::cutOpacity);

    const QRect icon = iconRect(option.rect);
    paintPicture(painter, icon, *item, painter->device()->devicePixelRatioF());
    if (item->isSymbolicLink)
        ItemMarks::paintLinkEmblem(painter, icon);

    const QFontMetrics metrics(opt.font);
    const int width = option.rect.width() - padding;
    const QStringList lines = nameLines(item->displayName(), metrics, width);
    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The name starts half a padding below the icon, and each further line one font height lower.
    QRect line(option.rect.left() + padding / 2, icon.bottom() + padding / 2, width, metrics.height());
    for (const QString& text : lines) {
        painter->drawText(line, Qt::AlignHCenter | Qt::AlignTop, text);
        line.translate(0, metrics.height());
    }
    painter->restore();
}

}  // namespace corvane
