#include "app/views/list/file_grid.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace corvane {

namespace {

constexpr int cellPadding = 8;

}  // namespace

FileGrid::FileGrid(QWidget* parent) : HookedItemView<QListView>(parent)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    // A static grid turns dragging and drops off; the items still drag out
    // and take drops as the table's do.
    setDragEnabled(true);
    viewport()->setAcceptDrops(true);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setWordWrap(true);
    setSpacing(0);
    setSelectionRectVisible(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setModelColumn(0);
}

void FileGrid::setIconPixels(int pixels, int lineHeight)
{
    m_iconPixels = pixels;
    setIconSize(QSize(pixels, pixels));
    // Room for the icon, two lines of name and a margin all round; never
    // narrower than a short name needs.
    const int width = std::max(pixels + 2 * cellPadding, 88);
    setGridSize(QSize(width, pixels + 2 * lineHeight + 3 * cellPadding));
    verticalScrollBar()->setSingleStep(std::max(20, pixels / 2));
    emit shownRowsChanged();
}

std::pair<int, int> FileGrid::shownRows() const
{
    const int count = model() != nullptr ? model()->rowCount(rootIndex()) : 0;
    const QSize cell = gridSize();
    if (count == 0 || !cell.isValid())
        return {-1, -1};
    // Equal cells, row after row: the first item's place gives the scroll.
    const QRect first = visualRect(model()->index(0, modelColumn(), rootIndex()));
    const int perLine = std::max(1, viewport()->width() / cell.width());
    const int top = std::max(0, -first.top());
    const int firstLine = top / cell.height();
    const int lastLine = (top + viewport()->height() - 1) / cell.height();
    const int from = std::min(count - 1, firstLine * perLine);
    const int to = std::min(count - 1, (lastLine + 1) * perLine - 1);
    return {from, to};
}

void FileGrid::wheelEvent(QWheelEvent* event)
{
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        QListView::wheelEvent(event);
        return;
    }
    // One step per notch; touchpads send smaller deltas that add up.
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder %= 120;
    if (steps != 0 && zoomHook)
        zoomHook(steps);
    event->accept();
}

void FileGrid::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    emit shownRowsChanged();
}

void FileGrid::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    emit shownRowsChanged();
}

}  // namespace corvane
