/*
 * Builds a pane of three stacked widgets, a path label, a sortable table over a FileListModel of
 * the same tab and an error label, and sends the user's actions back to the TabModel.
 * Double-clicks, and keys caught by an event filter on the table, open folders or move through the
 * tab's history. The tab's historyChanged and loadErrorChanged signals refresh both labels through
 * updateHeader. The view keeps no listing of its own: the model supplies the rows, and itemAt maps
 * a table row to the item to open.
 */
#include "app/views/pane/simple_pane_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane {

SimplePaneView::SimplePaneView(TabModel* tab, QWidget* parent)
    : QWidget(parent), m_tab(tab), m_model(new FileListModel(tab, this)), m_pathLabel(new QLabel(this)),
      m_errorLabel(new QLabel(this)), m_table(new QTableView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_pathLabel);
    // Stretch factor 1 gives the table all the height the two labels leave.
    layout->addWidget(m_table, 1);
    layout->addWidget(m_errorLabel);

    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->setWordWrap(true);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->verticalHeader()->hide();
    // The name column takes whatever width is left over; the modified column starts at 150 pixels.
    m_table->horizontalHeader()->setSectionResizeMode(FileListModel::NameColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->resizeSection(FileListModel::ModifiedColumn, 150);
    // With sorting on, clicking a header sorts through the model; the starting order is by name,
    // ascending.
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(FileListModel::NameColumn, Qt::AscendingOrder);
    // The filter sees the table's key presses before the table does, so the keys handled there
    // never reach its default handling.
    m_table->installEventFilter(this);

    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { openRow(index.row()); });
    connect(tab, &TabModel::historyChanged, this, &SimplePaneView::updateHeader);
    connect(tab, &TabModel::loadErrorChanged, this, &SimplePaneView::updateHeader);
    // Fills both labels once, since the signals only fire on later changes.
    updateHeader();
}

void SimplePaneView::setHeaderTitles(const QStringList& titles)
{
    m_model->setHeaderTitles(titles);
}

void SimplePaneView::updateHeader()
{
    m_pathLabel->setText(displayPath(m_tab->currentDirectory()));
    const auto& error = m_tab->loadError();
    m_errorLabel->setText(error.value_or(QString()));
    // With no error the label is hidden rather than left empty, so it takes no height under the
    // table.
    m_errorLabel->setVisible(error.has_value());
}

void SimplePaneView::openRow(int row)
{
    const FileItem* item = m_model->itemAt(row);
    // Only a non-null item that is a directory is opened; a file row, or no current row, does
    // nothing.
    if (item != nullptr && item->isDirectory)
        m_tab->navigate(item->url);
}

void SimplePaneView::goToParent()
{
    const Path& current = m_tab->currentDirectory();
    // A root such as "/" has no relative path, so Backspace there does nothing.
    if (current.has_relative_path())
        m_tab->navigate(current.parent_path());
}

bool SimplePaneView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so the keypad's Enter counts as a plain Enter.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            openRow(m_table->currentIndex().row());
            // Returning true consumes the key, so the table does not handle it too.
            return true;
        }
        if (key->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
            goToParent();
            return true;
        }
        if (key->key() == Qt::Key_Left && mods == Qt::AltModifier) {
            m_tab->goBack();
            return true;
        }
        if (key->key() == Qt::Key_Right && mods == Qt::AltModifier) {
            m_tab->goForward();
            return true;
        }
    }
    // Every other event, and every other key, goes on to normal handling.
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
