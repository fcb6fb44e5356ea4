#pragma once

#include <QtGlobal>

class QPainter;
class QRect;

namespace corvane {

// Marks drawn over an item's row in the list and the columns.
namespace ItemMarks {

// How strongly a cut item's icon and name are drawn while the cut waits for
// a paste.
inline constexpr qreal cutOpacity = 0.45;

// The symbolic-link emblem over the lower left corner of an icon drawn in
// `iconRect`: the theme's link emblem, or a drawn arrow where the theme has
// none.
void paintLinkEmblem(QPainter* painter, const QRect& iconRect);

}  // namespace ItemMarks

}  // namespace corvane
