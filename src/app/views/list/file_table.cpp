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

bool FileTable::event(QEvent* event)
{
    // Keys the owner handles must win over window shortcuts bound to the
    // same keys while the table has focus; the key press then follows.
    if (event->type() == QEvent::ShortcutOverride && claimsKeyHook
        && claimsKeyHook(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void FileTable::keyPressEvent(QKeyEvent* event)
{
    if (keyHook && keyHook(*event)) {
        event->accept();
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
