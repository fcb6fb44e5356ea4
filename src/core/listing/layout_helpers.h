#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include "core/listing/file_item.h"

namespace corvane {

// Arithmetic that keeps layout and selection decisions out of the views.
// Pure functions; callable from any thread.

namespace PaneLayout {

// Width of the left pane for the split `fraction` (the left pane's share) of
// `total`, keeping both panes at least `minPane` wide when two fit; otherwise
// half each. 0 when `total` is not positive or not a number.
double leftWidth(double total, double fraction, double minPane);

// The split fraction after dragging the divider `translation` points from
// where the drag started at `startFraction`, clamped so that both panes stay
// at least `minPane` wide. Nothing when two such panes do not fit in `total`
// (the drag is ignored).
std::optional<double> draggedFraction(double startFraction, double translation, double total, double minPane);

}  // namespace PaneLayout

namespace ColumnChain {

// Whether selecting `item` alone opens a further column: exactly for folders.
bool shouldExpand(const FileItem& item);

// The first `index` + 1 columns; all of them when `index` is negative or at or
// past the end.
template <typename T>
std::vector<T> truncated(const std::vector<T>& columns, std::ptrdiff_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= columns.size())
        return columns;
    return std::vector<T>(columns.begin(), columns.begin() + index + 1);
}

}  // namespace ColumnChain

namespace DragSelection {

// The items a drag starting on `dragged` carries: just `dragged` when it is not
// selected, otherwise the selected members of `items`, in list order.
FileItemList resolve(const FileItem& dragged, const std::set<Path>& selection, const FileItemList& items);

}  // namespace DragSelection

}  // namespace corvane
