/*
 * Pure arithmetic for the split view's pane widths and divider drags, the column chain's expansion
 * rule, and which items a drag carries.
 */
#include "core/listing/layout_helpers.h"

#include <algorithm>

namespace corvane {

double PaneLayout::leftWidth(double total, double fraction, double minPane)
{
    // Negated comparisons so that a NaN total gives 0 and a NaN fraction the minimum.
    if (!(total > 0))
        return 0;
    // When two minimum panes do not fit, the fraction is ignored: total 100 with minPane 60 gives
    // 50.
    if (2 * minPane > total)
        return total * 0.5;
    double width = total * fraction;
    if (!(width > minPane))
        width = minPane;
    // Total 1000, fraction 0.95, minPane 100: the width of 950 is cut to 900 so the right pane
    // keeps its minimum.
    if (total - minPane < width)
        width = total - minPane;
    return width;
}

std::optional<double> PaneLayout::draggedFraction(double startFraction, double translation, double total,
                                                  double minPane)
{
    if (!(2 * minPane < total))
        return std::nullopt;
    double fraction = startFraction + translation / total;
    fraction = std::max(fraction, minPane / total);
    fraction = std::min(fraction, 1 - minPane / total);
    return fraction;
}

bool ColumnChain::shouldExpand(const FileItem& item)
{
    return item.isDirectory;
}

FileItemList DragSelection::resolve(const FileItem& dragged, const std::set<Path>& selection,
                                    const FileItemList& items)
{
    // Membership is tested on each record's full url(), built anew for every item.
    if (!selection.count(dragged.url()))
        return {dragged};
    FileItemList carried;
    for (const FileItem& item : items)
        if (selection.count(item.url()))
            carried.push_back(item);
    return carried;
}

}  // namespace corvane
