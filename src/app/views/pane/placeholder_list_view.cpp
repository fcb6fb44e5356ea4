/*
 * Shows a tab's folder in a plain table and keeps the table's row selection and the tab's
 * selection in step in both directions. Folders open on a double-click or Return; Backspace goes
 * up one level and Alt+Left/Right move back and forward. setTab builds a fresh model for each tab
 * and wires up the sync, and m_syncing stops each direction of the sync from echoing back into the
 * other.
 */
#include "app/views/pane/placeholder_list_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "app/models/items/file_list_model.h"
#include "app/models/workspace/tab_model.h"

namespace corvane {

PlaceholderListView::PlaceholderListView(QWidget* parent) : QWidget(parent), m_table(new QTableView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->verticalHeader()->hide();
    m_table->setSortingEnabled(true);
    m_table->installEventFilter(this);
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { openRow(index.row()); });
}

void PlaceholderListView::setTab(TabModel* tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    FileListModel* old = m_model;
    // A new model is built for each tab. The header titles carry over, and the old model and the
    // old selection model are deleted only after the table has let go of them.
    m_model = tab ? new FileListModel(tab, this) : nullptr;
    if (m_model && !m_titles.isEmpty())
        m_model->setHeaderTitles(m_titles);
    QItemSelectionModel* oldSelection = m_table->selectionModel();
    m_table->setModel(m_model);
    delete oldSelection;  // setModel leaves the old one to its caller
    delete old;
    if (!m_model)
        return;
    m_table->horizontalHeader()->setSectionResizeMode(FileListModel::NameColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->resizeSection(FileListModel::ModifiedColumn, 150);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PlaceholderListView::writeSelectionToTab);
    connect(m_model, &QAbstractItemModel::modelReset, this, &PlaceholderListView::selectFromTab);
    // Uses m_model as the context, so this connection dies with the model when the next setTab
    // deletes it.
    connect(tab, &TabModel::selectionChanged, m_model, [this] { selectFromTab(); });
    selectFromTab();
}

void PlaceholderListView::setHeaderTitles(const QStringList& titles)
{
    m_titles = titles;
    if (m_model)
        m_model->setHeaderTitles(titles);
}

void PlaceholderListView::openRow(int row)
{
    const FileItem* item = m_model ? m_model->itemAt(row) : nullptr;
    // Only folders open; files are ignored. A model only exists alongside a tab, so m_tab is set
    // here.
    if (item != nullptr && item->isDirectory)
        m_tab->navigate(item->url);
}

void PlaceholderListView::selectFromTab()
{
    if (!m_tab || !m_model || m_syncing)
        return;
    // The select call below emits selectionChanged, and m_syncing makes writeSelectionToTab ignore
    // it.
    m_syncing = true;
    QItemSelection selection;
    for (const Path& url : m_tab->selection()) {
        const int row = m_model->rowOf(url);
        // Folders in the tab's selection that are not listed here (rowOf below 0) are skipped;
        // each listed item is selected across every column of its row.
        if (row >= 0)
            selection.select(m_model->index(row, 0), m_model->index(row, FileListModel::ColumnCount - 1));
    }
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

void PlaceholderListView::writeSelectionToTab()
{
    if (!m_tab || !m_model || m_syncing)
        return;
    m_syncing = true;
    UrlSet urls;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        if (const FileItem* item = m_model->itemAt(index.row()))
            urls.insert(item->url);
    m_tab->setSelection(std::move(urls));
    m_syncing = false;
}

bool PlaceholderListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::FocusIn)
        emit activated();
    if (watched == m_table && event->type() == QEvent::KeyPress && m_tab) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is dropped, so the numpad Enter counts as unmodified.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            openRow(m_table->currentIndex().row());
            return true;
        }
        if (key->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
            const Path& current = m_tab->currentDirectory();
            // A path with no relative part, such as a bare root, stays put; the key is consumed
            // either way.
            if (current.has_relative_path())
                m_tab->navigate(current.parent_path());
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
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
