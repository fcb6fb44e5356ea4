#include "app/views/list/file_table.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace corvane {

FileTable::FileTable(QWidget* parent) : QTableView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
}

namespace {

// Moving the current row, and typing a name to jump to it.
bool isNavigationKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return mods == Qt::NoModifier && !event.text().isEmpty() && event.text().front().isPrint();
}

}  // namespace

void FileTable::keyPressEvent(QKeyEvent* event)
{
    if (keyHook && keyHook(*event)) {
        event->accept();
        return;
    }
    if (!isNavigationKey(*event)) {
        event->ignore();
        return;
    }
    m_userInput = true;
    QTableView::keyPressEvent(event);
    m_userInput = false;
}

QModelIndex FileTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Rows are the items: Home and End go to the first and last row, as Page
    // Up and Page Down move by rows, instead of to the first and last column.
    if ((action == MoveHome || action == MoveEnd) && model() != nullptr && model()->rowCount(rootIndex()) > 0) {
        const int row = action == MoveHome ? 0 : model()->rowCount(rootIndex()) - 1;
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(row, column, rootIndex());
    }
    return QTableView::moveCursor(action, modifiers);
}

void FileTable::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressed = index;
    if (pressHook)
        pressHook(index, event->button(), event->modifiers());
    QTableView::mousePressEvent(event);
}

QItemSelectionModel::SelectionFlags FileTable::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // Clicks select through the owner's rules (the tab's selection and the
    // anchor); the table must not apply its own on top of them.
    if (event != nullptr
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonDblClick))
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

void FileTable::startDrag(Qt::DropActions)
{
    if (dragHook && m_pressed.isValid())
        dragHook(m_pressed);
}

void FileTable::acceptDrag(QDropEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    if (!canDropHook || !canDropHook(event->mimeData(), target)) {
        event->ignore();
        return;
    }
    // Ctrl copies, anything else moves.
    event->setDropAction(event->modifiers().testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void FileTable::dragEnterEvent(QDragEnterEvent* event)
{
    acceptDrag(event);
}

void FileTable::dragMoveEvent(QDragMoveEvent* event)
{
    acceptDrag(event);
}

void FileTable::dropEvent(QDropEvent* event)
{
    acceptDrag(event);
    if (!event->isAccepted() || !dropHook)
        return;
    dropHook(event->mimeData(), indexAt(event->position().toPoint()), event->modifiers());
}

}  // namespace corvane
