#pragma once

#include <functional>
#include <utility>

#include <QListView>

#include "app/views/list/hooked_item_view.h"

namespace corvane {

// The list's icon grid: the same rows as the table, laid out in a grid of
// equal cells (no item is measured, so 100,000 items lay out at once), with
// input reaching the owner as in the table (see HookedItemView). Arrows move
// in two dimensions, Home and End go to the first and last item.
class FileGrid : public HookedItemView<QListView> {
    Q_OBJECT
public:
    explicit FileGrid(QWidget* parent = nullptr);

    // Lays the cells out for icons of `pixels` and names of `lineHeight`.
    void setIconPixels(int pixels, int lineHeight);
    int iconPixels() const { return m_iconPixels; }

    // The first and last row whose cell shows in the viewport, in row order;
    // (-1, -1) when none does.
    std::pair<int, int> shownRows() const;

    // Ctrl+wheel: +1 for larger icons, -1 for smaller.
    std::function<void(int steps)> zoomHook;

signals:
    // The rows shown may have changed (scrolling, resizing, new rows).
    void shownRowsChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_iconPixels = 96;
    int m_wheelRemainder = 0;
};

}  // namespace corvane
