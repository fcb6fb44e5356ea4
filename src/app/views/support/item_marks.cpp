/*
 * Draws the symbolic-link emblem over the lower left of an item icon, using the theme's emblem
 * where it has one and a painted arrow on a dark disc otherwise.
 */
#include "app/views/support/item_marks.h"

#include <algorithm>

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace corvane::ItemMarks {

namespace {

// A white arrow bending up and to the right on a dark disc, readable on any
// icon.
void paintDrawnEmblem(QPainter* painter, const QRectF& box)
{
    // Stroke width scales with the disc, at least one pixel; the half-pixel inset keeps the
    // outline inside the box.
    painter->setPen(QPen(QColor(255, 255, 255, 230), std::max(1.0, box.width() / 10)));
    painter->setBrush(QColor(20, 20, 20, 220));
    painter->drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    // Coordinates are in tenths of the box width, so the arrow scales with the emblem.
    const qreal u = box.width() / 10;
    QPainterPath arrow;
    arrow.moveTo(box.left() + 3 * u, box.bottom() - 2.5 * u);
    arrow.quadTo(box.left() + 3 * u, box.top() + 3.5 * u, box.right() - 3 * u, box.top() + 3.5 * u);
    // The arrow is stroked only, so the disc's fill brush is dropped.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(arrow);
    QPainterPath head;
    head.moveTo(box.right() - 4.5 * u, box.top() + 2 * u);
    head.lineTo(box.right() - 2.5 * u, box.top() + 3.5 * u);
    head.lineTo(box.right() - 4.5 * u, box.top() + 5 * u);
    painter->drawPath(head);
}

}  // namespace

void paintLinkEmblem(QPainter* painter, const QRect& iconRect)
{
    if (!iconRect.isValid())
        return;
    // The emblem is five eighths of the icon width, at least 8 pixels: a 32-pixel icon gets a
    // 20-pixel box, a 12-pixel icon 8.
    const int side = std::max(8, iconRect.width() * 5 / 8);
    // QRect::bottom is one pixel above the lower edge, hence bottom + 1 - side to line up the
    // bottoms.
    const QRect box(iconRect.left(), iconRect.bottom() + 1 - side, side, side);
    // save and restore keep the caller's pen, brush and render hints.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QIcon themed = QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"));
    if (themed.isNull())
        paintDrawnEmblem(painter, QRectF(box));
    else
        themed.paint(painter, box);
    painter->restore();
}

}  // namespace corvane::ItemMarks
