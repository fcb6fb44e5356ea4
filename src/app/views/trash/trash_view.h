#pragma once

#include <vector>

#include <QWidget>

#include "app/models/trash/trash_model.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace corvane {

class TrashItemModel;

// The trash as a place: a read-only, sortable and filterable list of what
// the user's trash folders hold, with Restore, Delete Permanently and Empty
// Trash. Deleting always asks first, stating the count and the total size,
// and so waits until the sizes of the items concerned are known; the model
// asks, through the window's questions, as it asks about taken names while
// restoring.
// UI thread only; `trash` must outlive the view.
class TrashView : public QWidget {
    Q_OBJECT
public:
    TrashView(TrashModel* trash, QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }
    QLineEdit* filterField() const { return m_filter; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* emptyButton() const { return m_empty; }

    // The selected items, in the table's order.
    std::vector<TrashModel::Item> selectedItems() const;
    void restoreSelection();
    void deleteSelection();
    void emptyTrash();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Whether the sizes of the selected items are all known (folders are walked after they show).
    bool selectionSizesKnown() const;
    void updateState();
    void relabel();

    TrashModel* m_trash;
    TrashItemModel* m_model;
    QSortFilterProxyModel* m_proxy;
    QLineEdit* m_filter;
    QPushButton* m_restore;
    QPushButton* m_delete;
    QPushButton* m_empty;
    QTableView* m_table;
    QLabel* m_emptyState;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
};

}  // namespace corvane
