#include "app/models/workspace/tab_model.h"
#include "app/models/support/observable.h"

#include <QPointer>

#include "app/models/support/async.h"
#include "app/models/items/item_filter.h"
#include "app/models/settings/error_messages.h"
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
    return ItemFilter::apply(ItemSorter::sort(m_items, m_sortOrder), m_filterQuery);
}

Path TabModel::newItemDirectory() const
{
    if (m_viewMode == ViewMode::column && m_columnFocusDirectory)
        return *m_columnFocusDirectory;
    return m_history.current();
}

void TabModel::setSelection(UrlSet selection)
{
    assignIfChanged(this, m_selection, std::move(selection), &TabModel::selectionChanged);
}

void TabModel::setPathBarMode(PathBarMode mode)
{
    assignIfChanged(this, m_pathBarMode, mode, &TabModel::pathBarModeChanged);
}

void TabModel::setColumnSelection(FileItemList items)
{
    assignIfChanged(this, m_columnSelection, std::move(items), &TabModel::columnSelectionChanged);
}

void TabModel::setColumnFocusDirectory(std::optional<Path> directory)
{
    assignIfChanged(this, m_columnFocusDirectory, std::move(directory), &TabModel::columnFocusDirectoryChanged);
}

void TabModel::setFilterQuery(const QString& query)
{
    assignIfChanged(this, m_filterQuery, query, &TabModel::filterQueryChanged);
}

void TabModel::setFilterActive(bool active)
{
    assignIfChanged(this, m_filterActive, active, &TabModel::filterActiveChanged);
}

void TabModel::setSortOrder(SortOrder order)
{
    assignIfChanged(this, m_sortOrder, std::move(order), &TabModel::sortOrderChanged);
}

void TabModel::setViewMode(ViewMode mode)
{
    // The filter exists only in the list view.
    if (assignIfChanged(this, m_viewMode, mode, &TabModel::viewModeChanged) && mode == ViewMode::column) {
        setFilterQuery(QString());
        setFilterActive(false);
    }
}

void TabModel::setShowHidden(bool show)
{
    assignIfChanged(this, m_showHidden, show, &TabModel::showHiddenChanged);
    reload();
}

void TabModel::setLoading(bool loading)
{
    assignIfChanged(this, m_isLoading, loading, &TabModel::isLoadingChanged);
}

void TabModel::reload()
{
    ++m_reloadCount;
    emit reloadCountChanged();
    const Path url = m_history.current();
    const bool showHidden = m_showHidden;
    const std::uint64_t generation = ++m_loadGeneration;
    setLoading(true);

    using Result = std::pair<FileItemList, std::optional<QString>>;
    runInBackground(
        this,
        [url, showHidden]() -> Result {
            try {
                return {FileSystemService().listDirectory(url, showHidden), std::nullopt};
            } catch (const std::exception& e) {
                return {FileItemList{}, localizedErrorMessage(e)};
            }
        },
        [this, generation](Result result) { publish(generation, std::move(result.first), std::move(result.second)); });
}

void TabModel::publish(std::uint64_t generation, FileItemList items, std::optional<QString> error)
{
    if (generation != m_loadGeneration)
        return;
    assignIfChanged(this, m_items, std::move(items), &TabModel::itemsChanged);
    assignIfChanged(this, m_loadError, std::move(error), &TabModel::loadErrorChanged);
    setLoading(false);
    if (!m_pendingReveal.empty()) {
        const UrlSet wanted(m_pendingReveal.begin(), m_pendingReveal.end());
        m_pendingReveal.clear();
        UrlSet listed;
        for (const FileItem& item : m_items) {
            if (wanted.contains(item.url))
                listed.insert(item.url);
        }
        if (!listed.empty()) {
            const Path first = *listed.begin();
            setSelection(std::move(listed));
            emit revealed(first);
        }
    }
}

void TabModel::navigate(const Path& url)
{
    const NavigationHistory before = m_history;
    m_history.navigate(url);
    if (m_history != before)
        emit historyChanged();
    afterNavigation();
}

void TabModel::reveal(const std::vector<Path>& items)
{
    if (items.empty())
        return;
    navigate(items.front().parent_path());
    m_pendingReveal = items;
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
    m_pendingReveal.clear();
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
    m_watcher.start(m_history.current(), [self] {
        postToUi(self, [](TabModel* tab) { tab->reload(); });
    });
}

}  // namespace corvane
