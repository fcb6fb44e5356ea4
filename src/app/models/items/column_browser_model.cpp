/*
 * Keeps the column chain. start() seeds one column for the root, select() trims the columns after
 * the chosen one and appends a column when one expandable item stays selected, and load() lists a
 * column's folder on the background pool. Each load stamps its column with a fresh number from
 * m_nextLoadGeneration, and publish() applies a result only when the column at that index still
 * has that folder and number. Lookups by URL fall back to a lexical comparison, so differently
 * spelled paths still match.
 */
#include "app/models/items/column_browser_model.h"

#include <algorithm>

#include "app/models/support/async.h"
#include "core/filesystem/file_system_service.h"
#include "core/listing/layout_helpers.h"

namespace corvane {

namespace {

FileItemList listWithFileSystem(const Path& folder, bool showHidden)
{
    return FileSystemService().listDirectory(folder, showHidden);
}

// Lexical only: resolving links would touch the disk, and this runs on the UI
// thread, where a folder on a stalled mount must not hold the window.
std::string comparablePath(const Path& path)
{
    std::string text = path.lexically_normal().native();
    // Example: "/a/./b/" normalizes to "/a/b/" and the loop trims it to "/a/b"; the size check
    // keeps "/" as it is.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}  // namespace

ColumnBrowserModel::ColumnBrowserModel(Path rootURL, bool showHidden, QObject* parent)
    : ColumnBrowserModel(std::move(rootURL), showHidden, listWithFileSystem, parent)
{
}

ColumnBrowserModel::ColumnBrowserModel(Path rootURL, bool showHidden, Lister lister, QObject* parent)
    : QObject(parent), m_rootURL(std::move(rootURL)), m_showHidden(showHidden), m_lister(std::move(lister))
{
}

ColumnBrowserModel::~ColumnBrowserModel() = default;

const ColumnBrowserModel::Column* ColumnBrowserModel::column(int index) const
{
    return inChain(index) ? &m_columns[static_cast<std::size_t>(index)] : nullptr;
}

void ColumnBrowserModel::setActiveColumnIndex(int index)
{
    if (m_activeColumnIndex == index)
        return;
    m_activeColumnIndex = index;
    emit activeColumnIndexChanged();
}

void ColumnBrowserModel::start()
{
    // Loads still in flight for the old chain are ignored when they arrive, because their index is
    // now outside the chain or their generation is older.
    m_columns.clear();
    m_columns.emplace_back(m_rootURL);
    emit chainChanged();
    emit columnsChanged();
    setActiveColumnIndex(0);
    load(0);
}

void ColumnBrowserModel::setShowHidden(bool value)
{
    if (m_showHidden == value)
        return;
    m_showHidden = value;
    reload();
}

void ColumnBrowserModel::reload()
{
    // Each column gets a new generation, so any load already running for it is discarded when it
    // finishes.
    for (int i = 0; i < columnCount(); ++i)
        load(i);
}

void ColumnBrowserModel::load(int index)
{
    if (!inChain(index))
        return;
    Column& column = m_columns[static_cast<std::size_t>(index)];
    const Path url = column.url;
    const bool showHidden = m_showHidden;
    const bool wasLoading = column.isLoading;
    column.isLoading = true;
    const std::uint64_t generation = ++m_nextLoadGeneration;
    column.loadGeneration = generation;
    // Signals fire only on the step from idle to loading. A reload during a running load just
    // replaces the generation, so the earlier result is rejected by publish().
    if (!wasLoading) {
        emit columnLoadingChanged(index);
        emit columnsChanged();
    }

    // The lister is copied into the task, so the background side never touches the model; the
    // completion runs on the UI thread with this model as context.
    runInBackground(
        this,
        [lister = m_lister, url, showHidden]() -> FileItemList {
            // A column never shows an error: an unreadable folder is empty.
            try {
                return lister(url, showHidden);
            } catch (...) {
                return {};
            }
        },
        [this, index, url, generation](FileItemList items) { publish(index, url, generation, std::move(items)); });
}

void ColumnBrowserModel::publish(int index, const Path& url, std::uint64_t generation, FileItemList items)
{
    if (!inChain(index))
        return;
    Column& column = m_columns[static_cast<std::size_t>(index)];
    // For example, with loads numbered 5 then 6 on one column, only 6 matches, whichever finishes
    // first. A column replaced at the same index by select() has a different url or generation.
    if (column.url != url || column.loadGeneration != generation)
        return;

    // When the listing is unchanged, the old vector is kept and the new one is released, so views
    // see no item change.
    const bool itemsChanged = !sameListing(column.items, items);
    if (itemsChanged)
        std::swap(column.items, items);
    // Freeing a large listing takes tens of milliseconds; not on this thread.
    releaseInBackground(std::move(items));
    const bool loadingChanged = column.isLoading;
    column.isLoading = false;
    UrlSet kept;
    for (const FileItem& item : column.items)
        if (column.selection.count(item.url()))
            kept.insert(item.url());
    const bool selectionChanged = kept != column.selection;
    if (selectionChanged)
        column.selection = std::move(kept);

    // The state is complete before any signal, and columnsChanged comes once, after the specific
    // signals.
    if (itemsChanged)
        emit columnItemsChanged(index);
    if (loadingChanged)
        emit columnLoadingChanged(index);
    if (selectionChanged)
        emit columnSelectionChanged(index);
    if (itemsChanged || loadingChanged || selectionChanged)
        emit columnsChanged();
}

void ColumnBrowserModel::select(const Path& url, int index, SelectMode mode)
{
    if (!inChain(index))
        return;
    Column& column = m_columns[static_cast<std::size_t>(index)];
    const FileItem* found = item(url, index);
    // This stores the listed item's own URL, so later selection.count(item.url()) lookups find it.
    const Path target = found ? found->url() : url;
    const UrlSet before = column.selection;

    auto positionOf = [&column](const Path& u) {
        return std::find_if(column.items.begin(), column.items.end(),
                            [&u](const FileItem& i) { return i.isAt(u); });
    };
    switch (mode) {
    case SelectMode::single:
        column.selection = {target};
        column.anchorID = target;
        break;
    case SelectMode::toggle:
        // erase returns 0 when the target was not selected; in that case the target is added
        // instead.
        if (!column.selection.erase(target))
            column.selection.insert(target);
        column.anchorID = target;
        break;
    case SelectMode::extend: {
        // Without an anchor, or when the anchor or the target is not listed, extend acts like
        // single and moves the anchor.
        const auto anchor = column.anchorID ? positionOf(*column.anchorID) : column.items.end();
        const auto end = positionOf(target);
        if (anchor == column.items.end() || end == column.items.end()) {
            column.selection = {target};
            column.anchorID = target;
            break;
        }
        // Example: anchor at row 7, target at row 3: rows 3 to 7 inclusive are selected, and the
        // anchor stays at row 7 for the next extend.
        const auto [first, last] = std::minmax(anchor, end);
        column.selection.clear();
        for (auto it = first; it <= last; ++it)
            column.selection.insert(it->url());
        break;
    }
    }
    const bool selectionChanged = column.selection != before;

    setActiveColumnIndex(index);

    bool chainChanged = false;
    // The columns after index are dropped even when the selection did not change.
    if (static_cast<std::size_t>(index) + 1 < m_columns.size()) {
        m_columns.erase(m_columns.begin() + index + 1, m_columns.end());
        chainChanged = true;
    }
    // `column` stays valid: only later elements were erased.
    const FileItem* only = column.selection.size() == 1 ? item(*column.selection.begin(), index) : nullptr;
    const bool expand = only != nullptr && ColumnChain::shouldExpand(*only);
    if (expand) {
        m_columns.emplace_back(only->url());
        chainChanged = true;
    }

    if (selectionChanged)
        emit columnSelectionChanged(index);
    if (chainChanged)
        emit this->chainChanged();
    if (selectionChanged || chainChanged)
        emit columnsChanged();
    // A new column starts with isLoading already true, so load() emits no loading signal for it;
    // chainChanged has already announced it.
    if (expand)
        load(columnCount() - 1);
}

void ColumnBrowserModel::open(const Path& url, int index)
{
    const FileItem* found = item(url, index);
    if (found == nullptr)
        return;
    const Path target = found->url();  // the handler may change the chain
    if (found->isDirectory) {
        if (m_onNavigate)
            m_onNavigate(target);
    } else if (m_onOpenFile) {
        m_onOpenFile(target);
    }
}

FileItemList ColumnBrowserModel::selectedItems(int index) const
{
    FileItemList selected;
    const Column* c = column(index);
    if (c == nullptr || c->selection.empty())
        return selected;
    for (const FileItem& i : c->items)
        if (c->selection.count(i.url()))
            selected.push_back(i);
    return selected;
}

Path ColumnBrowserModel::deepestDirectory() const
{
    return m_columns.empty() ? m_rootURL : m_columns.back().url;
}

FileItemList ColumnBrowserModel::deepestSelection() const
{
    // Scans from the last column backwards, so the deepest column with a non-empty selection wins.
    for (int i = columnCount() - 1; i >= 0; --i)
        if (!m_columns[static_cast<std::size_t>(i)].selection.empty())
            return selectedItems(i);
    return {};
}

std::optional<FileItem> ColumnBrowserModel::deepestSelectedFile() const
{
    const FileItemList selection = deepestSelection();
    if (selection.size() == 1 && !selection.front().isDirectory)
        return selection.front();
    return std::nullopt;
}

const FileItem* ColumnBrowserModel::item(const Path& url, int index) const
{
    const Column* c = column(index);
    if (c == nullptr)
        return nullptr;
    for (const FileItem& i : c->items)
        if (i.isAt(url))
            return &i;
    // The exact match runs first; the lexical pass normalizes every item's path, so it runs only
    // when the exact match finds nothing.
    const std::string wanted = comparablePath(url);
    for (const FileItem& i : c->items)
        if (comparablePath(i.url()) == wanted)
            return &i;
    return nullptr;
}

}  // namespace corvane
