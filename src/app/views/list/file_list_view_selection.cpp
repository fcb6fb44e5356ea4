// The list's one selection: the tab's, mirrored in the table and grid, and
// the clicks that change it.
#include "app/views/list/file_list_view.h"

#include <algorithm>

#include <QEvent>

#include "app/models/actions/pane_actions.h"
#include "app/models/items/file_list_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/list/file_grid.h"
#include "app/views/list/file_table.h"

namespace corvane {

void FileListView::syncSelectionToTable()
{
    if (!m_tab || !m_model || m_syncingSelection)
        return;
    QItemSelection selection;
    const UrlSet& urls = m_tab->selection();
    int firstRow = -1;
    if (!urls.empty()) {
        // Each selected item's row through the tab's index, then runs of
        // neighbouring rows: no walk over every row of the folder.
        std::vector<int> rows;
        rows.reserve(urls.size());
        for (const Path& url : urls)
            if (const int row = m_model->rowOf(url); row >= 0)
                rows.push_back(row);
        std::sort(rows.begin(), rows.end());
        firstRow = rows.empty() ? -1 : rows.front();
        const int last = FileListModel::ColumnCount - 1;
        for (std::size_t i = 0; i < rows.size();) {
            std::size_t end = i + 1;
            while (end < rows.size() && rows[end] <= rows[end - 1] + 1)
                ++end;
            selection.select(m_model->index(rows[i], 0), m_model->index(rows[end - 1], last));
            i = end;
        }
    }
    m_syncingSelection = true;
    QItemSelectionModel* model = m_table->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    // A selection made elsewhere (a reveal, a new item, a filter, the row
    // after a trash) takes the keyboard with it, so Down and Delete go on
    // from there. A click places the current row itself, and moving it
    // must not scroll the rows: the row under the pointer would change
    // between press and release (reveals scroll on their own).
    const bool pressing = m_table->isHandlingPress() || m_grid->isHandlingPress();
    if (firstRow >= 0 && !pressing && !model->isRowSelected(model->currentIndex().row(), QModelIndex())) {
        const bool tableScrolls = m_table->hasAutoScroll();
        const bool gridScrolls = m_grid->hasAutoScroll();
        m_table->setAutoScroll(false);
        m_grid->setAutoScroll(false);
        model->setCurrentIndex(m_model->index(firstRow, 0), QItemSelectionModel::NoUpdate);
        m_table->setAutoScroll(tableScrolls);
        m_grid->setAutoScroll(gridScrolls);
    }
    m_syncingSelection = false;
}

void FileListView::tableSelectionEdited()
{
    // Only the user's own edits in the table or grid go back to the tab;
    // changes the selection model makes while rows come and go must not prune it.
    if (m_syncingSelection || !m_tab || !m_model || !(m_table->isHandlingUserInput() || m_grid->isHandlingUserInput()))
        return;
    UrlSet urls;
    for (const QItemSelectionRange& range : m_table->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (const FileItem* item = m_model->itemAt(row))
                urls.insert(item->url());
    // Moving without Shift makes the new row the anchor of later shift-clicks.
    // (The selection model moves its current row before reporting a change.)
    const FileItem* current = m_model->itemAt(m_table->selectionModel()->currentIndex().row());
    if (urls.size() == 1 && current != nullptr && *urls.begin() == current->url())
        m_anchor = current->url();
    m_syncingSelection = true;
    m_tab->setSelection(std::move(urls));
    m_syncingSelection = false;
}

void FileListView::restoreCurrentRow()
{
    if (!m_model || !m_currentUrl)
        return;
    const QModelIndex current = m_table->currentIndex();
    const FileItem* item = current.isValid() ? m_model->itemAt(current.row()) : nullptr;
    if (item != nullptr && item->url() == *m_currentUrl)
        return;
    const int row = m_model->rowOf(*m_currentUrl);
    if (row >= 0) {
        m_syncingSelection = true;
        m_table->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
        m_syncingSelection = false;
    }
}

void FileListView::selectItem(const Path& url, Qt::KeyboardModifiers modifiers)
{
    if (!m_tab)
        return;
    makeActive();
    if (modifiers.testFlag(Qt::ControlModifier)) {
        UrlSet selection = m_tab->selection();
        if (!selection.erase(url))
            selection.insert(url);
        m_anchor = url;
        m_tab->setSelection(std::move(selection));
        return;
    }
    if (modifiers.testFlag(Qt::ShiftModifier) && m_anchor && m_model) {
        const int from = m_model->rowOf(*m_anchor);
        const int to = m_model->rowOf(url);
        if (from >= 0 && to >= 0) {
            UrlSet selection;
            for (int row = std::min(from, to); row <= std::max(from, to); ++row)
                selection.insert(m_model->itemAt(row)->url());
            m_tab->setSelection(std::move(selection));
            return;
        }
    }
    m_anchor = url;
    m_tab->setSelection(UrlSet{url});
}

void FileListView::selectAll()
{
    if (!m_tab || !m_model)
        return;
    // The rows share one folder, so byte order of the whole path is the set's
    // own order; a presorted range fills the set in linear time, which matters
    // in a folder of a hundred thousand files.
    const int count = m_model->rowCount();
    std::vector<Path> urls;
    urls.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        urls.push_back(m_model->itemAt(row)->url());
    std::sort(urls.begin(), urls.end(), [](const Path& a, const Path& b) { return a.native() < b.native(); });
    UrlSet all;
    for (Path& url : urls)
        all.emplace_hint(all.end(), std::move(url));
    m_tab->setSelection(std::move(all));
}

void FileListView::pressRow(const QModelIndex& index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!m_tab || !m_model)
        return;
    const FileItem* item = m_model->itemAt(index.row());
    m_deferredClick.reset();
    if (button == Qt::LeftButton) {
        const bool plain = !modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::ShiftModifier);
        if (item == nullptr) {
            // A plain click on the empty area below the rows clears the selection.
            makeActive();
            if (plain)
                m_tab->setSelection({});
        } else if (plain && m_tab->selection().size() > 1 && m_tab->selection().count(item->url()) > 0) {
            makeActive();
            m_deferredClick = item->url();
        } else {
            selectItem(item->url(), modifiers);
        }
        return;
    }
    if (button == Qt::RightButton) {
        makeActive();
        // The menu acts on what it was opened on: a row outside the selection
        // becomes the selection; the empty area means no items.
        if (item == nullptr) {
            m_tab->setSelection({});
        } else if (m_tab->selection().count(item->url()) == 0) {
            m_anchor = item->url();
            m_tab->setSelection(UrlSet{item->url()});
        }
    }
}

bool FileListView::eventFilter(QObject* watched, QEvent* event)
{
    const bool view = watched == m_table || watched == m_grid;
    const bool viewport = watched == m_table->viewport() || watched == m_grid->viewport();
    if (view && event->type() == QEvent::FocusIn)
        makeActive();
    if (viewport && event->type() == QEvent::Resize)
        placeStateView();
    if (viewport && event->type() == QEvent::MouseButtonRelease && m_deferredClick) {
        const Path url = *m_deferredClick;
        m_deferredClick.reset();
        selectItem(url, Qt::NoModifier);
    }
    return QWidget::eventFilter(watched, event);
}

void FileListView::makeActive()
{
    m_actions->workspace()->setActivePaneID(m_actions->pane()->id());
    emit activated();
}

}  // namespace corvane
