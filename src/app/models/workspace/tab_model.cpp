#include "app/models/workspace/tab_model.h"
#include "app/models/support/observable.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include <QPointer>

#include "app/models/gio/gvfs_paths.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/support/async.h"
#include "app/models/items/item_filter.h"
#include "app/models/settings/error_messages.h"
#include "app/models/workspace/pane_model.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"

namespace corvane {

namespace {

// The positions of the listed items whose URL is in `selection`, in listing
// order: one lookup per selected URL in the listing's index. Only selected
// URLs spelt differently from any listed one (a doubled separator) fall back
// to path comparison, which is far slower per item.
std::vector<std::size_t> listedSelection(const FileItemList& items, const ItemIndex& index, const UrlSet& selection)
{
    std::vector<bool> chosen(items.size(), false);
    UrlSet rest;
    for (const Path& url : selection) {
        if (const std::int64_t found = index.find(items, url); found >= 0)
            chosen[static_cast<std::size_t>(found)] = true;
        else
            rest.insert(url);
    }
    if (!rest.empty()) {
        for (std::size_t i = 0; i < items.size(); ++i)
            chosen[i] = chosen[i] || rest.contains(items[i].url());
    }
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (chosen[i])
            positions.push_back(i);
    return positions;
}

std::shared_ptr<const ItemIndex> indexOf(const FileItemList& items)
{
    return std::make_shared<const ItemIndex>(items);
}

template <typename Listing>
void compare(Listing& listing, const std::shared_ptr<const FileItemList>& shown)
{
    listing.comparedWith = shown;
    listing.sameAsCompared = sameListing(*shown, *listing.items);
}

// What the UI thread would otherwise do itself on the first look at a new
// listing, done on the pool with it: its index and its display order.
template <typename Listing>
void indexAndSort(Listing& listing, const SortOrder& sortOrder)
{
    listing.index = indexOf(*listing.items);
    listing.sorted = std::make_shared<const ItemOrder>(ItemSorter::order(*listing.items, sortOrder));
    listing.sortedBy = sortOrder;
}

// Whether the tab's order is the order listings come in (folders first, then
// by name): only then are a listing's first records the tab's first rows.
bool showsListingOrder(const SortOrder& order)
{
    return order.empty() || order.front() == SortComparator{SortComparator::Key::name, SortDirection::forward};
}

// The entry of `folder` that `inner` lies in (or is), when `inner` lies
// strictly below `folder`.
std::optional<Path> childToward(const Path& folder, const Path& inner)
{
    const Path base = folder.lexically_normal();
    const Path below = inner.lexically_normal();
    auto b = base.begin();
    auto i = below.begin();
    for (; b != base.end() && !b->empty(); ++b, ++i)
        if (i == below.end() || *i != *b)
            return std::nullopt;
    if (i == below.end() || i->empty())
        return std::nullopt;
    return folder / *i;
}

std::chrono::milliseconds& remoteTimeoutSetting()
{
    static std::chrono::milliseconds timeout{8000};
    return timeout;
}

QString remoteFailure(const Path& folder, const QString& reason)
{
    return currentLocalization().format(L10nKey::errorItemFormat, displayName(lastComponent(folder)), reason);
}

}  // namespace

std::chrono::milliseconds TabModel::remoteTimeout() { return remoteTimeoutSetting(); }

void TabModel::setRemoteTimeout(std::chrono::milliseconds timeout) { remoteTimeoutSetting() = timeout; }

// What one load hands back to the UI thread.
struct TabModel::Listing {
    // Built and indexed on the pool; the index points into these items.
    std::shared_ptr<const FileItemList> items;
    std::shared_ptr<const ItemIndex> index;
    // The items in `sortedBy` order, sorted on the pool too.
    std::shared_ptr<const ItemOrder> sorted;
    SortOrder sortedBy;
    // From an update: the listing it was made from, and where each of that
    // listing's positions went.
    std::shared_ptr<const FileItemList> remapFrom;
    std::shared_ptr<const std::vector<std::int32_t>> remap;
    // The listing shown when the work began, and whether these items equal
    // it: compared on the pool, as a record-by-record comparison of a large
    // folder is not for the UI thread.
    std::shared_ptr<const FileItemList> comparedWith;
    bool sameAsCompared = false;
    std::optional<QString> error;
    Path folder;  // the folder listed: the fallback when the asked one was missing
    std::shared_ptr<DirectoryWatcher> watcher;  // with Watch::renew only
    // Only the first rows of a large folder, shown while the rest is read.
    bool firstRowsOnly = false;
};

TabModel::TabModel(const Path& url, bool showHidden, QObject* parent, Path fallback)
    : QObject(parent), m_history(url), m_showHidden(showHidden), m_fallback(std::move(fallback))
{
    // Connected first, so every other receiver already reads the new selection.
    connect(this, &TabModel::selectionChanged, this, [this] {
        m_selected.reset();
        m_totalsFrom.reset();
    });
    m_pollTimer.setInterval(pollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, &TabModel::poll);
    m_remoteTimer.setSingleShot(true);
    connect(&m_remoteTimer, &QTimer::timeout, this, &TabModel::remoteTimedOut);
    load(Watch::renew);
}

TabModel::~TabModel() = default;

std::shared_ptr<const FileItemList> TabModel::selectedSnapshot() const
{
    if (m_selected && m_selectedFrom.lock() == m_items)
        return m_selected;
    auto selected = std::make_shared<FileItemList>();
    if (!m_selection.empty())
        for (std::size_t index : listedSelection(*m_items, *m_index, m_selection))
            selected->push_back((*m_items)[index]);
    m_selected = std::move(selected);
    m_selectedFrom = m_items;
    return m_selected;
}

TabModel::SelectionTotals TabModel::selectionTotals() const
{
    if (m_totalsFrom.lock() == m_items && !m_totalsFrom.expired())
        return m_selectedTotals;
    // Counted from positions, not copies: the status bar asks after every
    // change, and copying a selection of 50,000 records costs more than a frame.
    SelectionTotals totals;
    if (!m_selection.empty()) {
        for (std::size_t index : listedSelection(*m_items, *m_index, m_selection)) {
            const FileItem& item = (*m_items)[index];
            ++totals.count;
            if (!item.isDirectory) {
                ++totals.files;
                totals.fileBytes += item.size;
            }
        }
    }
    m_selectedTotals = totals;
    m_totalsFrom = m_items;
    return totals;
}

std::int64_t TabModel::positionOf(const Path& url) const
{
    return m_index->find(*m_items, url);
}

std::shared_ptr<const std::vector<std::int32_t>> TabModel::positionsFrom(
    const std::shared_ptr<const FileItemList>& earlier) const
{
    return earlier && m_remapFrom.lock() == earlier ? m_remap : nullptr;
}

FileItemList TabModel::visibleItems() const
{
    const std::shared_ptr<const ItemOrder> order = visibleOrder();
    FileItemList visible;
    visible.reserve(order->size());
    for (std::uint32_t index : *order)
        visible.push_back((*m_items)[index]);
    return visible;
}

std::shared_ptr<const ItemOrder> TabModel::visibleOrder() const
{
    if (!m_sorted) {
        m_sorted = std::make_shared<const ItemOrder>(ItemSorter::order(*m_items, m_sortOrder));
        m_visible.reset();
    }
    const QString needle = ItemFilter::needle(m_filterQuery);
    if (m_visible && needle == m_visibleNeedle)
        return m_visible;
    if (needle.isEmpty()) {
        m_visible = m_sorted;
    } else {
        // Typing narrows the filter: a needle that contains the previous one
        // only needs to look at the previous matches.
        const bool narrows = m_visible && !m_visibleNeedle.isEmpty() && needle.contains(m_visibleNeedle);
        const ItemOrder& candidates = narrows ? *m_visible : *m_sorted;
        ItemOrder found;
        for (std::uint32_t index : candidates)
            if (ItemFilter::matches((*m_items)[index], needle))
                found.push_back(index);
        m_visible = std::make_shared<const ItemOrder>(std::move(found));
    }
    m_visibleNeedle = needle;
    return m_visible;
}

Path TabModel::newItemDirectory() const
{
    if (m_viewMode == ViewMode::column && m_columnFocusDirectory)
        return *m_columnFocusDirectory;
    return m_history.current();
}

void TabModel::setSelection(UrlSet selection)
{
    dropFilteredOut(selection);
    assignIfChanged(this, m_selection, std::move(selection), &TabModel::selectionChanged);
}

void TabModel::dropFilteredOut(UrlSet& selection) const
{
    // Commands act on the selection; what the filter hides must not be in it,
    // or a trash or move would reach items the user cannot see.
    const QString needle = ItemFilter::needle(m_filterQuery);
    if (needle.isEmpty())
        return;
    std::erase_if(selection, [&needle](const Path& url) {
        FileItem named;
        named.name = lastComponent(url);
        return !ItemFilter::matches(named, needle);
    });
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
    // The cached filtered order stays: visibleOrder() compares needles.
    if (m_filterQuery == query)
        return;
    m_filterQuery = query;
    UrlSet selection = m_selection;
    dropFilteredOut(selection);
    // A filter that leaves rows puts the keyboard on the first of them, so
    // Return opens it at once.
    if (selection.empty() && !query.isEmpty()) {
        const std::shared_ptr<const ItemOrder> visible = visibleOrder();
        if (!visible->empty())
            selection.insert((*m_items)[visible->front()].url());
    }
    setSelection(std::move(selection));  // before views hear of the new rows
    emit filterQueryChanged();
}

std::optional<Path> TabModel::neighbourOf(const UrlSet& leaving) const
{
    const std::shared_ptr<const ItemOrder> visible = visibleOrder();
    const auto leaves = [&](std::uint32_t index) { return leaving.contains((*m_items)[index].url()); };
    const auto first = std::find_if(visible->begin(), visible->end(), leaves);
    if (first == visible->end())
        return std::nullopt;
    const auto last = std::find_if(visible->rbegin(), visible->rend(), leaves).base();
    if (const auto after = std::find_if_not(last, visible->end(), leaves); after != visible->end())
        return (*m_items)[*after].url();
    const auto before = std::find_if_not(std::make_reverse_iterator(first), visible->rend(), leaves);
    if (before != visible->rend())
        return (*m_items)[*before].url();
    return std::nullopt;
}

void TabModel::reloadRevealing(const Path& item)
{
    m_pendingReveal = {item};
    reload();
}

void TabModel::setFilterActive(bool active)
{
    assignIfChanged(this, m_filterActive, active, &TabModel::filterActiveChanged);
}

void TabModel::setSortOrder(SortOrder order)
{
    if (m_sortOrder == order)
        return;
    m_sortOrder = std::move(order);
    m_sorted.reset();
    m_visible.reset();
    emit sortOrderChanged();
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
    load(Watch::keep);
}

void TabModel::load(Watch watch)
{
    ++m_reloadCount;
    emit reloadCountChanged();
    const Path url = m_history.current();
    const bool showHidden = m_showHidden;
    if (watch == Watch::keep && m_isLoading && m_loadShowsHidden == showHidden) {
        m_reloadQueued = true;  // the running load is of this folder: follow it
        return;
    }
    m_reloadQueued = false;
    m_loadShowsHidden = showHidden;
    const std::uint64_t generation = ++m_loadGeneration;
    const std::uint64_t watchGeneration = watch == Watch::renew ? ++m_watchGeneration : 0;
    setLoading(true);
    m_remoteTimer.stop();
    m_remoteListing.reset();
    if (const auto remote = GvfsPaths::locate(url)) {
        // Neither inotify nor the FUSE folder: GIO lists it, the timer polls it.
        if (watch == Watch::renew) {
            m_remote = true;
            m_pollTimer.start();
        }
        loadRemote(*remote, url, showHidden, generation);
        return;
    }

    QPointer<TabModel> self(this);
    auto onChange = [self](DirectoryChange change) {
        postToUi(self, [change = std::move(change)](TabModel* tab) mutable { tab->changed(std::move(change)); });
    };
    // A large folder opened anew shows its first rows while the rest is
    // looked at, when they are the rows the tab's order puts first.
    const bool early = m_listedDirectory != url && showsListingOrder(m_sortOrder);
    runInBackground(
        this,
        [url, showHidden, watch, fallback = m_fallback, onChange, sortOrder = m_sortOrder, shown = m_items, early,
         self, generation]() -> Listing {
            Listing listing;
            listing.folder = url;
            const FileSystemService fs;
            if (!fallback.empty() && fs.itemKind(url) != FileSystemService::ItemKind::directory)
                listing.folder = fs.nearestExistingFolder(fallback);
            // Watching first, so that no change made while listing is missed.
            if (watch == Watch::renew) {
                listing.watcher = std::make_shared<DirectoryWatcher>(std::chrono::milliseconds(150));
                listing.watcher->start(listing.folder, onChange);
            }
            std::shared_ptr<const FileItemList> firstRows;
            FileSystemService::FirstRows onFirstRows;
            if (early)
                onFirstRows = [&](FileItemList first) {
                    auto rows = std::make_shared<Listing>();
                    rows->folder = listing.folder;
                    rows->firstRowsOnly = true;
                    rows->items = firstRows = std::make_shared<const FileItemList>(std::move(first));
                    indexAndSort(*rows, sortOrder);
                    postToUi(self, [generation, rows](TabModel* tab) { tab->publish(generation, std::move(*rows)); });
                };
            FileItemList items;
            try {
                items = fs.listDirectory(listing.folder, showHidden, onFirstRows);
            } catch (const std::exception& e) {
                listing.error = localizedErrorMessage(e);
            }
            listing.items = std::make_shared<const FileItemList>(std::move(items));
            indexAndSort(listing, sortOrder);
            if (firstRows) {
                // The rows shown early stay where they are, the rest follow.
                auto remap = std::make_shared<std::vector<std::int32_t>>(firstRows->size(), -1);
                for (std::size_t i = 0; i < firstRows->size(); ++i)
                    (*remap)[i] = static_cast<std::int32_t>(listing.index->findName(*listing.items, (*firstRows)[i].name));
                listing.remapFrom = std::move(firstRows);
                listing.remap = std::move(remap);
            }
            compare(listing, shown);
            return listing;
        },
        [this, generation, watchGeneration](Listing listing) {
            adoptWatcher(watchGeneration, std::move(listing.watcher));
            publish(generation, std::move(listing));
        });
}

void TabModel::loadRemote(const RemoteLocation& location, const Path& url, bool showHidden, std::uint64_t generation)
{
    m_fallback.clear();
    m_remoteTimer.start(remoteTimeout());
    // The listing is owned by this tab and cannot call back after it goes.
    auto done = [this, url, generation, sortOrder = m_sortOrder, shown = m_items](std::optional<FileItemList> items,
                                                                                  QString error) {
        m_remoteTimer.stop();
        runInBackground(
            this,
            [url, sortOrder, shown, items = std::move(items), error = std::move(error)]() mutable -> Listing {
                Listing listing;
                listing.folder = url;
                if (!items)
                    listing.error = remoteFailure(url, error);
                listing.items = std::make_shared<const FileItemList>(items ? std::move(*items) : FileItemList());
                indexAndSort(listing, sortOrder);
                compare(listing, shown);
                return listing;
            },
            [this, generation](Listing listing) { publish(generation, std::move(listing)); });
    };
    m_remoteListing = std::make_unique<GioListing>(location, url, showHidden, std::move(done));
}

// A server that stopped answering: the tab says so, and the listing, still
// waiting, is cancelled. Retry lists again.
void TabModel::remoteTimedOut()
{
    m_remoteListing.reset();
    Listing listing;
    listing.folder = m_history.current();
    listing.error = remoteFailure(listing.folder, currentLocalization().text(L10nKey::errorServerNotAnswering));
    listing.items = std::make_shared<const FileItemList>();
    listing.index = std::make_shared<const ItemIndex>();
    publish(m_loadGeneration, std::move(listing));
}

void TabModel::adoptWatcher(std::uint64_t watchGeneration, std::shared_ptr<DirectoryWatcher> watcher)
{
    if (!watcher || watchGeneration != m_watchGeneration)
        return;  // a navigation since has its own
    m_watcher = std::move(watcher);
    if (m_watcher->isRemote())
        m_pollTimer.start();
    else
        m_pollTimer.stop();
}

void TabModel::poll()
{
    const auto* pane = qobject_cast<const PaneModel*>(parent());
    const bool shown = pane == nullptr || pane->activeTab() == this;
    // A server that stopped answering is tried again by Retry, not every few seconds.
    if (m_remote && m_loadError)
        return;
    if (isPolled() && shown && !m_isLoading)
        reload();
}

// A change the watcher could name: only those entries are looked at again,
// on the pool, and the listing is updated from them. One it could not name
// (events lost, the folder replaced) lists the whole folder again, as does
// any change while a load runs (the load queues another).
void TabModel::changed(DirectoryChange change)
{
    if (change.relist || m_isLoading || m_loadError || m_listedDirectory != m_history.current()) {
        reload();
        return;
    }
    m_changedNames.insert(std::make_move_iterator(change.names.begin()), std::make_move_iterator(change.names.end()));
    // Those who follow the tab's folder without a watch of their own (the
    // column view's columns) look again whenever the tab does.
    ++m_reloadCount;
    emit reloadCountChanged();
    if (!m_updating && !m_changedNames.empty())
        update();
}

void TabModel::update()
{
    std::vector<std::string> names(m_changedNames.begin(), m_changedNames.end());
    m_changedNames.clear();
    m_updating = true;
    // A load started meanwhile read the folder after these changes, so it
    // supersedes this update (publish drops it by the generation).
    const std::uint64_t generation = m_loadGeneration;
    runInBackground(
        this,
        [folder = m_listedDirectory, items = m_items, showHidden = m_showHidden, names = std::move(names),
         sortOrder = m_sortOrder]() -> Listing {
            Listing listing;
            listing.folder = folder;
            FileItemList updated;
            try {
                updated = FileSystemService().updateListing(folder, *items, names, showHidden);
            } catch (const std::exception& e) {
                listing.error = localizedErrorMessage(e);
                return listing;
            }
            listing.items = std::make_shared<const FileItemList>(std::move(updated));
            indexAndSort(listing, sortOrder);
            auto remap = std::make_shared<std::vector<std::int32_t>>(items->size(), -1);
            // Both listings are of one folder, so a record keeps its name.
            for (std::size_t i = 0; i < items->size(); ++i)
                (*remap)[i] = static_cast<std::int32_t>(listing.index->findName(*listing.items, (*items)[i].name));
            listing.remapFrom = items;
            listing.remap = std::move(remap);
            compare(listing, items);
            return listing;
        },
        [this, generation](Listing listing) {
            m_updating = false;
            if (generation != m_loadGeneration) {
                m_changedNames.clear();
                publish(generation, std::move(listing));  // only releases it
                return;
            }
            if (listing.error) {
                reload();  // a failure is reported by a full load
                return;
            }
            publish(generation, std::move(listing));
            if (!m_changedNames.empty() && !m_isLoading)
                update();
        });
}

void TabModel::publish(std::uint64_t generation, Listing listing)
{
    if (generation != m_loadGeneration || (listing.firstRowsOnly && listing.folder != m_history.current())) {
        releaseInBackground(std::move(listing.index));  // superseded
        releaseInBackground(std::move(listing.items));
        return;
    }
    if (listing.firstRowsOnly) {
        // Shown while the load goes on; the complete listing follows.
        m_listedDirectory = m_history.current();
        m_firstRowsOnly = true;
        show(listing);
        releaseInBackground(std::move(listing.index));
        releaseInBackground(std::move(listing.items));
        return;
    }
    if (listing.folder != m_history.current()) {
        // A missing first folder: the tab opens on the fallback instead.
        m_history = NavigationHistory(listing.folder);
        emit historyChanged();
    }
    m_fallback.clear();
    m_firstRowsOnly = false;
    m_listedDirectory = m_history.current();  // only the newest load, of the folder shown, gets here
    const bool same =
        listing.comparedWith == m_items ? listing.sameAsCompared : sameListing(*m_items, *listing.items);
    // Only `listing.items` may keep the old listing alive now, so that it is
    // freed on the pool, not here.
    listing.comparedWith.reset();
    if (!same)
        show(listing);
    releaseInBackground(std::move(listing.index));  // the unused ones
    releaseInBackground(std::move(listing.items));
    m_showsEarlier = false;
    if (!listing.error)
        rememberListing();
    assignIfChanged(this, m_loadError, std::move(listing.error), &TabModel::loadErrorChanged);
    setLoading(false);
    revealPending();
    if (m_reloadQueued)
        load(Watch::keep);
}

// Makes the listing's items the tab's; the listing is left holding the ones
// they replace.
void TabModel::show(Listing& listing)
{
    const bool fromCurrent = listing.remapFrom && listing.remapFrom == m_items;
    m_remapFrom = fromCurrent ? m_items : nullptr;
    m_remap = fromCurrent ? std::move(listing.remap) : nullptr;
    listing.remapFrom.reset();
    std::swap(m_items, listing.items);
    std::swap(m_index, listing.index);
    m_sorted = listing.sortedBy == m_sortOrder ? std::move(listing.sorted) : nullptr;
    m_visible.reset();
    emit itemsChanged();  // the adapters move to the new listing here
}

void TabModel::revealPending()
{
    if (m_pendingReveal.empty())
        return;
    const UrlSet wanted(m_pendingReveal.begin(), m_pendingReveal.end());
    m_pendingReveal.clear();
    UrlSet listed;
    for (const Path& url : wanted)
        if (m_index->find(*m_items, url) >= 0)
            listed.insert(url);
    if (!listed.empty()) {
        const Path first = *listed.begin();
        setSelection(std::move(listed));
        emit revealed(first);
    }
}

void TabModel::navigate(const Path& url)
{
    const NavigationHistory before = m_history;
    m_history.navigate(url);
    if (m_history != before)
        emit historyChanged();
    afterNavigation(before.current(), Arrival::anew);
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
    afterNavigation(before.current(), Arrival::fromHistory);
}

void TabModel::goForward()
{
    const NavigationHistory before = m_history;
    m_history.goForward();
    if (m_history != before)
        emit historyChanged();
    afterNavigation(before.current(), Arrival::fromHistory);
}

void TabModel::afterNavigation(const Path& from, Arrival arrival)
{
    m_pendingReveal.clear();
    // Up or Back out of a folder puts the keyboard back on the folder left.
    if (const std::optional<Path> child = childToward(m_history.current(), from))
        m_pendingReveal = {*child};
    setSelection({});
    setFilterQuery(QString());
    setFilterActive(false);
    m_fallback.clear();
    // The old folder's watch ends now; the new one comes with the listing.
    m_watcher.reset();
    m_pollTimer.stop();
    m_remote = false;
    m_showsEarlier = false;
    if (arrival == Arrival::fromHistory && m_history.current() != from)
        showEarlierListing();
    load(Watch::renew);
}

void TabModel::showEarlierListing()
{
    const Path& folder = m_history.current();
    const auto found = std::find_if(m_earlier.rbegin(), m_earlier.rend(),
                                    [&](const EarlierListing& earlier) { return earlier.folder == folder; });
    if (found == m_earlier.rend())
        return;
    Listing listing;
    listing.items = found->items;
    listing.index = found->index;
    m_listedDirectory = folder;
    m_firstRowsOnly = false;
    m_showsEarlier = true;
    assignIfChanged(this, m_loadError, std::optional<QString>(), &TabModel::loadErrorChanged);
    show(listing);
    releaseInBackground(std::move(listing.index));
    releaseInBackground(std::move(listing.items));
    revealPending();
}

// Listings are shared, so one kept costs nothing while it is shown; a few
// folders' worth stay for Back and Forward after that.
void TabModel::rememberListing()
{
    constexpr std::size_t keptFolders = 8;
    constexpr std::size_t keptItems = 200'000;
    std::erase_if(m_earlier, [&](const EarlierListing& earlier) { return earlier.folder == m_listedDirectory; });
    m_earlier.push_back({m_listedDirectory, m_items, m_index});
    std::size_t items = 0;
    for (const EarlierListing& earlier : m_earlier)
        items += earlier.items->size();
    while (m_earlier.size() > 1 && (m_earlier.size() > keptFolders || items > keptItems)) {
        items -= m_earlier.front().items->size();
        releaseInBackground(std::move(m_earlier.front().index));
        releaseInBackground(std::move(m_earlier.front().items));
        m_earlier.erase(m_earlier.begin());
    }
}

void TabModel::togglePathBarMode()
{
    setPathBarMode(m_pathBarMode == PathBarMode::breadcrumb ? PathBarMode::text : PathBarMode::breadcrumb);
}

}  // namespace corvane
