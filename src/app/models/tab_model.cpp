/*
 * Holds one tab's state: its navigation history, the current folder's listing, selection, filter,
 * sort and view mode, each with a change signal. reload lists the folder on the background pool
 * and tags the request with a generation, so publish accepts only the newest result. Navigation
 * and the directory watcher both end in reload, and the constructor loads and starts watching at
 * once.
 */
#include "app/models/tab_model.h"

#include <QPointer>

#include "app/models/async.h"
#include "app/models/item_filter.h"
#include "core/errors.h"
#include "core/file_system_service.h"

namespace corvane {

TabModel::TabModel(const Path& url, bool showHidden, QObject* parent)
    : QObject(parent), m_history(url), m_showHidden(showHidden)
{
    reload();
    watchCurrentDirectory();
}

TabModel::~TabModel() = default;

// Keeps the order of m_items, not of the selection; selected urls that are no longer listed are
// left out.
FileItemList TabModel::selectedItems() const
{
    FileItemList selected;
    if (m_selection.empty())
        return selected;
    for (const FileItem& item : m_items)
        if (m_selection.count(item.url))
            selected.push_back(item);
    return selected;
}

FileItemList TabModel::visibleItems() const
{
    // Sorted, then filtered, anew on each call.
    return ItemFilter::apply(ItemSorter::sort(m_items, m_sortOrder), m_filterQuery);
}

Path TabModel::newItemDirectory() const
{
    // The focused column's folder counts only in column mode.
    if (m_viewMode == ViewMode::column && m_columnFocusDirectory)
        return *m_columnFocusDirectory;
    return m_history.current();
}

// Returns from the calling setter when nothing changed, and moves from value, so each setter
// passes a value it owns; setFilterQuery copies its reference into a local for that reason.
#define CORVANE_SET(member, value, signal) \
    do {                                    \
        if (member == value)                \
            return;                         \
        member = std::move(value);          \
        emit signal();                      \
    } while (false)

void TabModel::setSelection(UrlSet selection) { CORVANE_SET(m_selection, selection, selectionChanged); }
void TabModel::setPathBarMode(PathBarMode mode) { CORVANE_SET(m_pathBarMode, mode, pathBarModeChanged); }
void TabModel::setColumnSelection(FileItemList items) { CORVANE_SET(m_columnSelection, items, columnSelectionChanged); }
void TabModel::setColumnFocusDirectory(std::optional<Path> directory)
{
    CORVANE_SET(m_columnFocusDirectory, directory, columnFocusDirectoryChanged);
}
void TabModel::setFilterQuery(const QString& query)
{
    QString value = query;
    CORVANE_SET(m_filterQuery, value, filterQueryChanged);
}
void TabModel::setFilterActive(bool active) { CORVANE_SET(m_filterActive, active, filterActiveChanged); }
void TabModel::setSortOrder(SortOrder order) { CORVANE_SET(m_sortOrder, order, sortOrderChanged); }

#undef CORVANE_SET

void TabModel::setViewMode(ViewMode mode)
{
    if (m_viewMode == mode)
        return;
    m_viewMode = mode;
    emit viewModeChanged();
    // Column mode has no filter, so entering it clears the query and the filter bar.
    if (mode == ViewMode::column) {
        setFilterQuery(QString());
        setFilterActive(false);
    }
}

void TabModel::setShowHidden(bool show)
{
    if (m_showHidden != show) {
        m_showHidden = show;
        emit showHiddenChanged();
    }
    // Reloads even when the flag is unchanged, so setting it again also refreshes the listing.
    reload();
}

void TabModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void TabModel::reload()
{
    ++m_reloadCount;
    emit reloadCountChanged();
    const Path url = m_history.current();
    const bool showHidden = m_showHidden;
    // The generation is bumped before the work starts; publish ignores any result whose generation
    // is not the latest, so a slow earlier listing never overwrites a newer one.
    const std::uint64_t generation = ++m_loadGeneration;
    setLoading(true);

    using Result = std::pair<FileItemList, std::optional<QString>>;
    runInBackground(
        this,
        [url, showHidden]() -> Result {
            try {
                return {FileSystemService().listDirectory(url, showHidden), std::nullopt};
            } catch (const std::exception& e) {
                return {FileItemList{}, describeError(e)};
            }
        },
        [this, generation](Result result) { publish(generation, std::move(result.first), std::move(result.second)); });
}

void TabModel::publish(std::uint64_t generation, FileItemList items, std::optional<QString> error)
{
    if (generation != m_loadGeneration)
        return;
    // Signals fire only on real change, so an identical reload repaints nothing; loading ends
    // whether or not the listing failed.
    if (m_items != items) {
        m_items = std::move(items);
        emit itemsChanged();
    }
    if (m_loadError != error) {
        m_loadError = std::move(error);
        emit loadErrorChanged();
    }
    setLoading(false);
}

void TabModel::navigate(const Path& url)
{
    // The copy detects whether navigation moved at all, as going back at the start of the history
    // does not; the reload still follows either way.
    const NavigationHistory before = m_history;
    m_history.navigate(url);
    if (m_history != before)
        emit historyChanged();
    afterNavigation();
}

void TabModel::goBack()
{
    const NavigationHistory before = m_history;
    m_history.goBack();
    if (m_history != before)
        emit historyChanged();
    afterNavigation();
}

void TabModel::goForward()
{
    const NavigationHistory before = m_history;
    m_history.goForward();
    if (m_history != before)
        emit historyChanged();
    afterNavigation();
}

void TabModel::afterNavigation()
{
    // Selection and filter are cleared before the reload, so the new folder is not shown under the
    // old one's filter.
    setSelection({});
    setFilterQuery(QString());
    setFilterActive(false);
    reload();
    watchCurrentDirectory();
}

void TabModel::togglePathBarMode()
{
    setPathBarMode(m_pathBarMode == PathBarMode::breadcrumb ? PathBarMode::text : PathBarMode::breadcrumb);
}

void TabModel::watchCurrentDirectory()
{
    QPointer<TabModel> self(this);
    // The watcher's callback may run on another thread, so it only posts the reload to the UI
    // thread, where it runs only while the tab exists.
    m_watcher.start(m_history.current(), [self] {
        postToUi(self, [](TabModel* tab) { tab->reload(); });
    });
}

}  // namespace corvane
