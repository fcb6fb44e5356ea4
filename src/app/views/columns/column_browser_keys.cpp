/*
 * Keyboard and accessibility handling of the column browser view. Keys arrive through event and
 * keyPressEvent: the map keys (arrows, Home, End, page keys) move the selection or the active
 * column through the model, and other input the type-ahead accepts selects by name. m_cursor holds
 * the path last moved to; moveSelection starts from it, else from the first selected row, and
 * every step that selects also scrolls that row into view. Selection changes reach assistive tools
 * through a deferred sync that mirrors each column's current row and announces the active one
 * while the browser has focus.
 */
#include "app/views/columns/column_browser_view.h"

#include <algorithm>

#include <QAccessible>
#include <QKeyEvent>
#include <QListView>
#include <QScrollArea>
#include <QTimer>

#include "app/models/settings/localization_provider.h"
#include "app/views/columns/column_widget.h"
#include "core/text/display_name.h"

namespace corvane {

namespace {

using SelectMode = ColumnBrowserModel::SelectMode;

}  // namespace

// --- Accessibility.

void ColumnBrowserView::scheduleAccessibleSync()
{
    // Deferred: the cursor is set only after the model has announced the
    // selection, and one turn may bring several announcements.
    if (std::exchange(m_accessibleSyncPending, true))
        return;
    // exchange returns the old flag, so only the first call in a turn gets here and several
    // announcements lead to one sync.
    QTimer::singleShot(0, this, &ColumnBrowserView::syncAccessibleSelection);
}

void ColumnBrowserView::syncAccessibleSelection()
{
    // Cleared first so that a selection change during this sync schedules another.
    m_accessibleSyncPending = false;
    const int active = m_model ? m_model->activeColumnIndex() : -1;
    for (ColumnWidget* column : m_columns) {
        int current = -1;
        // Only the active column gets a current row; every other column mirrors -1.
        if (column->index() == active) {
            // The cursor's row comes first; when there is no cursor or it is not in this column,
            // the selection's first element is used.
            current = m_cursor ? column->rows()->rowOf(*m_cursor) : -1;
            const auto* state = m_model->column(active);
            if (current < 0 && state != nullptr && !state->selection.empty())
                current = column->rows()->rowOf(*state->selection.begin());
        }
        // Announced only when mirrorSelection returns true, a row exists and the browser has
        // focus.
        if (column->mirrorSelection(current) && current >= 0 && hasFocus())
            announceCurrentRow();
    }
}

void ColumnBrowserView::announceCurrentRow()
{
    ColumnWidget* column = m_model ? columnWidget(m_model->activeColumnIndex()) : nullptr;
    // The row to announce is the current index of the active column's list.
    const int row = column ? column->list()->selectionModel()->currentIndex().row() : -1;
    if (row < 0 || !QAccessible::isActive())
        return;
    QAccessibleEvent event(column->list(), QAccessible::Focus);
    // The row is named as the focused child of the list.
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

// --- Keys.

bool ColumnBrowserView::isMapKey(const QKeyEvent& event) const
{
    // Combinations with Ctrl, Alt or Meta belong to the window's commands
    // (Ctrl+Up for the parent folder, Ctrl+Left/Right for pane focus, ...).
    const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    // Shift and keypad are masked out above, so Shift+Down still counts as a map key and extends
    // the selection, and keypad arrows act like the main ones.
    if (mods != Qt::NoModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

bool ColumnBrowserView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The map's keys move in the columns whatever a window binds them to,
        // and Space belongs to a name being typed.
        if (m_model && (isMapKey(*key) || (key->key() == Qt::Key_Space && m_typeAhead.accepts(*key)))) {
            // Accepting the override stops a shortcut from taking the key, so it arrives here as a
            // key press.
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        // After Qt has announced the browser itself taking the focus.
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                announceCurrentRow();
        });
    }
    return QWidget::event(event);
}

void ColumnBrowserView::keyPressEvent(QKeyEvent* event)
{
    // Holding a key moves one step only: repeats are not part of the map.
    if (!event->isAutoRepeat() && isMapKey(*event) && handleKey(*event)) {
        // A move ends the name being typed, so the next letter starts a new search.
        m_typeAhead.reset();
        event->accept();
        return;
    }
    // Map keys that handleKey declines, and auto-repeats of map keys, reach the type-ahead here.
    if (m_model && m_typeAhead.accepts(*event)) {
        selectByName(m_typeAhead.add(*event));
        event->accept();
        return;
    }
    // Ignored keys go on to the parent widget.
    event->ignore();
}

// Selects the first row of the active column whose name starts with the
// typed text, ignoring case, as the list's type-ahead does.
void ColumnBrowserView::selectByName(const QString& typed)
{
    const int i = m_model->activeColumnIndex();
    const auto* column = m_model->column(i);
    if (column == nullptr)
        return;
    // Compares display names by prefix, so e.g. typing "rep" matches "Report.pdf".
    const auto match = std::find_if(column->items.begin(), column->items.end(), [&](const FileItem& item) {
        return displayName(item.name).startsWith(typed, Qt::CaseInsensitive);
    });
    if (match == column->items.end())
        return;
    const Path url = match->url();
    // Selection, cursor and scroll are set together, as a single-row selection.
    m_model->select(url, i, SelectMode::single);
    m_cursor = url;
    scrollToCursor(i);
}

bool ColumnBrowserView::handleKey(const QKeyEvent& event)
{
    if (!m_model)
        return false;
    const int i = m_model->activeColumnIndex();
    const auto* column = m_model->column(i);
    if (column == nullptr)
        return false;
    // Shift turns every vertical move into an extension of the selection.
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    switch (event.key()) {
    case Qt::Key_Up:
        moveSelection(i, -1, shift);
        return true;
    case Qt::Key_Down:
        moveSelection(i, 1, shift);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End: {
        const int all = static_cast<int>(column->items.size());
        // Moving by the whole count clamps to the first or last row; e.g. with 40 items at row 12,
        // End asks for 52 and lands on 39.
        moveSelection(i, event.key() == Qt::Key_Home ? -all : all, shift);
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Page moves use the rows that fit in this column's list.
        moveSelection(i, event.key() == Qt::Key_PageUp ? -pageRows(i) : pageRows(i), shift);
        return true;
    case Qt::Key_Left:
        // Left on the first column changes nothing but still consumes the key.
        if (i > 0) {
            m_model->setActiveColumnIndex(i - 1);
            // The strip may have scrolled the first columns out of view.
            if (ColumnWidget* widget = columnWidget(i - 1))
                m_scroll->ensureWidgetVisible(widget, 0, 0);
        }
        return true;
    case Qt::Key_Right:
        // Right acts only when a column exists to the right of the active one.
        if (const auto* next = m_model->column(i + 1)) {
            m_model->setActiveColumnIndex(i + 1);
            if (ColumnWidget* widget = columnWidget(i + 1))
                m_scroll->ensureWidgetVisible(widget, 0, 0);
            // A column entered with nothing selected gets its first item selected, so the arrows
            // have a row to move from.
            if (next->selection.empty() && !next->items.empty()) {
                const Path first = next->items.front().url();
                m_model->select(first, i + 1, SelectMode::single);
                m_cursor = first;
                scrollToCursor(i + 1);
            }
        }
        return true;
    default:
        return false;
    }
}

bool ColumnBrowserView::hasCurrentItem() const
{
    const auto* column = m_model ? m_model->column(m_model->activeColumnIndex()) : nullptr;
    // Only a selection counts; the cursor alone does not.
    return column != nullptr && !column->selection.empty();
}

void ColumnBrowserView::activateCurrentItem()
{
    if (!hasCurrentItem())
        return;
    const int i = m_model->activeColumnIndex();
    const FileItemList selected = m_model->selectedItems(i);
    // Opens the first of selectedItems, or, when that list is empty, the selection's first
    // element.
    m_model->open(selected.empty() ? *m_model->column(i)->selection.begin() : selected.front().url(), i);
}

CommandContext ColumnBrowserView::keyContext()
{
    CommandContext context;
    context.loc = currentLocalization();
    context.page = this;
    return context;
}

void ColumnBrowserView::moveSelection(int c, int delta, bool extend)
{
    const auto* column = m_model ? m_model->column(c) : nullptr;
    if (column == nullptr || column->items.empty())
        return;
    const FileItemList& items = column->items;
    const int count = static_cast<int>(items.size());
    int current = -1;
    if (m_cursor) {
        // The cursor's row is found by path; the loop stops at the first match.
        for (int k = 0; k < count && current < 0; ++k)
            if (items[static_cast<std::size_t>(k)].isAt(*m_cursor))
                current = k;
    }
    // Otherwise the first item in list order that is selected is the start.
    if (current < 0) {
        for (int k = 0; k < count && current < 0; ++k)
            if (column->selection.count(items[static_cast<std::size_t>(k)].url()))
                current = k;
    }
    // With neither found, current stays -1, so Down lands on row 0 and Up clamps to 0. E.g. 10
    // items at row 8, PageDown by 5 gives 13, clamped to 9.
    const int next = std::clamp(current + delta, 0, count - 1);
    const Path url = items[static_cast<std::size_t>(next)].url();
    // Extend grows the selection to the new row; single replaces it.
    m_model->select(url, c, extend ? SelectMode::extend : SelectMode::single);
    m_cursor = url;
    scrollToCursor(c);
}

int ColumnBrowserView::pageRows(int column) const
{
    const ColumnWidget* widget = columnWidget(column);
    // The first row's height stands for every row's.
    const int rowHeight = widget != nullptr ? widget->list()->sizeHintForRow(0) : 0;
    // With no height known a page is one row. Otherwise e.g. a 300 px viewport with 24 px rows
    // gives 12, minus one kept row: 11; never less than 1.
    if (rowHeight <= 0)
        return 1;
    // One row of the old page stays in view, as in the list.
    return std::max(1, widget->list()->viewport()->height() / rowHeight - 1);
}

void ColumnBrowserView::scrollToCursor(int column)
{
    ColumnWidget* widget = columnWidget(column);
    if (widget == nullptr || !m_cursor)
        return;
    // rowOf gives -1 when the cursor's path is not in this column, and the scroll stays as it is.
    const int row = widget->rows()->rowOf(*m_cursor);
    if (row >= 0)
        widget->list()->scrollTo(widget->rows()->index(row));
}

}  // namespace corvane
