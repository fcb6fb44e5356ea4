#pragma once

#include <QTableView>

#include "app/views/list/hooked_item_view.h"

namespace corvane {

// The list's table: one row per item (see HookedItemView for how input
// reaches its owner).
class FileTable : public HookedItemView<QTableView> {
    Q_OBJECT
public:
    explicit FileTable(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

}  // namespace corvane
