#pragma once

#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include "app/models/items/column_item_model.h"

class QLabel;
class QProgressBar;

namespace corvane {

// Draws a column row: icon, name and, for folders, a chevron at the trailing
// edge. Selection comes from the column model (SelectedRole), not from Qt's
// selection model, so the highlight always matches the browser's state.
class ColumnRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ColumnRowDelegate(QColor selection, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor m_selection;
};

// One column of the strip: the rows of the chain position it shows, a busy
// indicator over them while the column loads, and the empty-folder text once
// it has loaded without items. Input is handled by the browser (through an
// event filter on the list's viewport), so the list never takes focus.
class ColumnWidget : public QWidget {
    Q_OBJECT
public:
    ColumnWidget(ColumnBrowserModel* browser, int index, QWidget* parent = nullptr);

    int index() const { return m_index; }
    QListView* list() const { return m_list; }
    ColumnItemModel* rows() const { return m_rows; }
    QProgressBar* loadingIndicator() const { return m_loading; }
    QLabel* emptyLabel() const { return m_empty; }

    // Shows the loading indicator or the empty text as the column's state says.
    void updateState();
    // Reads the texts from the table in force, the list's name from the
    // column's folder (call again when the folder changes).
    void relabel();
    void setRowFont(const QFont& font);
    // Copies the column's selection into the list's selection model, and
    // `currentRow` (-1 for none) as its current index: accessibility tools
    // read rows' SELECTED and FOCUSED states from there. Painting and input
    // keep following the column model. Returns whether the current row changed.
    bool mirrorSelection(int currentRow);

protected:
    void changeEvent(QEvent* event) override;

private:
    ColumnBrowserModel* m_browser;
    const int m_index;
    ColumnItemModel* m_rows;
    QListView* m_list;
    QProgressBar* m_loading;
    QLabel* m_empty;
};

}  // namespace corvane
