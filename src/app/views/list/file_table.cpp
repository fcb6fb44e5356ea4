#include "app/views/list/file_table.h"

namespace corvane {

FileTable::FileTable(QWidget* parent) : HookedItemView<QTableView>(parent) {}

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

}  // namespace corvane
