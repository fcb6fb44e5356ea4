#pragma once

#include <functional>
#include <map>
#include <optional>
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
// and so waits until the sizes of the items concerned are known.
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
    // The questions, separate so they can be answered without a dialog.
    // Each calls its `answered` once, when the user has answered.
    using DeleteAnswered = std::function<void(bool confirmed)>;
    virtual void confirmDelete(int count, std::int64_t bytes, DeleteAnswered answered);
    // Asks about one taken name (the question for copies: both versions,
    // Replace, Keep Both, Skip, "apply to all" when more clash, Cancel) and
    // calls `answered` once. Nothing means the question was dismissed:
    // nothing is restored.
    using ConflictAnswered = std::function<void(std::optional<ConflictAnswer>)>;
    virtual void askConflict(const ConflictQuestion& question, ConflictAnswered answered);
    virtual void showError(const QString& message);

private:
    void deleteItems(std::vector<TrashModel::Item> items);
    // Asks about taken[next] and the ones after it until an answer applies
    // to all the rest, then restores with the answers.
    struct Restoring {
        std::vector<TrashModel::Item> items;
        std::vector<ConflictQuestion> taken;
        std::map<Path, ConflictResolution> answers;
    };
    void askFrom(std::shared_ptr<Restoring> restoring, std::size_t next);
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
