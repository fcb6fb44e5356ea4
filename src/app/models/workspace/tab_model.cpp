#include "app/models/workspace/tab_model.h"
#include "app/models/support/observable.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include <QPointer>

#include "app/models/gio/gvfs_paths.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/support/async.h"
#include "app/models/listing/item_filter.h"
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

}  // namespace

TabModel::TabModel(const Path& url, bool showHidden, QObject* parent, Path fallback)
    : QObject(parent), m_history(url), m_showHidden(showHidden)
{
    // Connected first, so every other receiver already reads the new selection.
    connect(this, &TabModel::selectionChanged, this, [this] {
        m_selected.reset();
        m_totalsFrom.reset();
    });
    if (!fallback.empty() && !GvfsPaths::locate(url))
        openFallback(fallback);
    else
        open(url);
}

TabModel::~TabModel()
{
    if (m_listing)
        m_listing->detach(this);
}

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
    if (m_orderPending && m_visible)
        return m_visible;
    if (!m_sorted) {
        m_sorted = std::make_shared<const ItemOrder>(ItemSorter::order(*m_items, m_sortOrder));
        m_visible.reset();
    }
    const QString needle = ItemFilter::needle(m_filterQuery);
    if (m_visible && needle == m_visibleNeedle)
        return m_visible;
    m_visible = ItemFilter::narrow(*m_items, m_sorted, m_visible, m_visibleNeedle, needle);
    m_visibleNeedle = needle;
    return m_visible;
}

// A large folder's new order or filter, worked out on the pool from the
// items shown now; taken in only while those are still the items shown and
// no newer order was asked for, then shown in one step.
void TabModel::reorderInBackground(Reorder what, bool selectFirst)
{
    const std::uint64_t generation = ++m_orderGeneration;
    *m_newestOrder = generation;
    m_orderPending = true;
    // A filter typed while a new sort order is still worked out sorts too.
    m_sortPending = m_sortPending || what == Reorder::sort;
    if (m_sortPending)
        what = Reorder::sort;
    struct Order {
        std::shared_ptr<const ItemOrder> sorted;
        std::shared_ptr<const ItemOrder> visible;
        QString needle;
    };
    runInBackground(
        this,
        [items = m_items, sortOrder = m_sortOrder, sorted = what == Reorder::sort ? nullptr : m_sorted,
         visible = what == Reorder::sort ? nullptr : m_visible, visibleNeedle = m_visibleNeedle,
         needle = ItemFilter::needle(m_filterQuery), newest = m_newestOrder, generation]() mutable {
            if (*newest != generation)
                return Order{};  // a newer order is asked for: keystrokes queue up behind a slow one
            if (!sorted)
                sorted = std::make_shared<const ItemOrder>(ItemSorter::order(*items, sortOrder));
            Order order{sorted, nullptr, needle};
            order.visible = ItemFilter::narrow(*items, sorted, visible, visibleNeedle, needle);
            return order;
        },
        [this, generation, items = m_items, selectFirst](Order order) {
            if (generation != m_orderGeneration || items != m_items || !order.visible)
                return;
            m_orderPending = false;
            m_sortPending = false;
            m_sorted = std::move(order.sorted);
            m_visible = std::move(order.visible);
            m_visibleNeedle = std::move(order.needle);
            if (selectFirst && m_selection.empty() && !m_visible->empty())
                setSelection({(*m_items)[m_visible->front()].url()});
            emit visibleOrderChanged();
        });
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
    const bool selectFirst = selection.empty() && !query.isEmpty();
    if (m_items->size() >= orderInBackgroundFrom) {
        setSelection(std::move(selection));
        emit filterQueryChanged();
        reorderInBackground(Reorder::filter, selectFirst);
        return;
    }
    if (selectFirst) {
        const std::shared_ptr<const ItemOrder> visible = visibleOrder();
        if (!visible->empty())
            selection.insert((*m_items)[visible->front()].url());
    }
    setSelection(std::move(selection));  // before views hear of the new rows
    ++m_orderGeneration;
    m_orderPending = false;
    emit visibleOrderChanged();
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
    if (m_listing)
        m_listing->setOrderOf(this, m_sortOrder);
    if (m_items->size() >= orderInBackgroundFrom) {
        emit sortOrderChanged();
        reorderInBackground(Reorder::sort, false);
        return;
    }
    ++m_orderGeneration;
    m_orderPending = m_sortPending = false;
    m_sorted.reset();
    m_visible.reset();
    emit visibleOrderChanged();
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
    if (m_listing && m_listing->showHidden() != show)
        open(m_history.current());
    else
        reload();
}

void TabModel::setLoading(bool loading)
{
    assignIfChanged(this, m_isLoading, loading, &TabModel::isLoadingChanged);
}

void TabModel::reload()
{
    // Every tab on the listing hears `looked` and counts the reload, this one
    // too: each gets the fresh items.
    if (m_listing) {
        m_listing->reload();
        return;
    }
    // While a missing first folder is being replaced, its listing follows.
    ++m_reloadCount;
    emit reloadCountChanged();
}

// Shows `folder` through its shared listing, once listed.
void TabModel::open(const Path& folder)
{
    ++m_fallbackGeneration;
    std::shared_ptr<FolderListing> previous = std::move(m_listing);
    for (const QMetaObject::Connection& connection : m_listingConnections)
        disconnect(connection);
    m_listingConnections.clear();
    if (previous)
        previous->detach(this);
    m_listing = FolderListing::of(folder, m_showHidden);
    FolderListing* listing = m_listing.get();
    QPointer<TabModel> self(this);
    listing->attach(this, m_sortOrder, [self] {
        const auto* pane = self ? qobject_cast<const PaneModel*>(self->parent()) : nullptr;
        return pane == nullptr || pane->activeTab() == self;
    });
    m_listingConnections = {
        connect(listing, &FolderListing::itemsChanged, this, &TabModel::showListing),
        connect(listing, &FolderListing::loaded, this, &TabModel::listingLoaded),
        // Loading ends in listingLoaded(), once the tab shows the new state:
        // the listing says so just before that.
        connect(listing, &FolderListing::isLoadingChanged, this, [this] {
            if (m_listing->isLoading())
                setLoading(true);
        }),
        connect(listing, &FolderListing::looked, this, [this] {
            ++m_reloadCount;
            emit reloadCountChanged();
        }),
    };
    // A navigation always looks afresh: the listing is listed again, or
    // joined while a listing of it runs (two panes opening one folder).
    if (listing->isLoading()) {
        ++m_reloadCount;
        emit reloadCountChanged();
        setLoading(true);
    } else {
        reload();
    }
    // `previous`, when it was the last holder, is released here, on the UI
    // thread: the listing frees its items on the pool itself.
}

// A first folder that may be missing: checked off the UI thread, and the
// nearest existing folder at or above `fallback` opened in its place.
void TabModel::openFallback(const Path& fallback)
{
    const std::uint64_t generation = ++m_fallbackGeneration;
    setLoading(true);
    runInBackground(
        this,
        [url = m_history.current(), fallback] {
            const FileSystemService fs;
            return fs.itemKind(url) == FileSystemService::ItemKind::directory ? url
                                                                               : fs.nearestExistingFolder(fallback);
        },
        [this, generation](const Path& folder) {
            if (generation != m_fallbackGeneration)
                return;  // navigated since
            if (folder != m_history.current()) {
                m_history = NavigationHistory(folder);
                emit historyChanged();
            }
            open(folder);
        });
}

// The listing's items changed: a new listing, its first rows or an update.
void TabModel::showListing()
{
    const FolderListing& listing = *m_listing;
    // First rows replace nothing better: not the earlier listing shown on
    // Back (the list would shrink, then grow), nor a tab whose own order
    // puts other rows first. listingLoaded() shows the complete listing.
    if (listing.showsFirstRowsOnly() && (m_showsEarlier || !FolderListing::comesIn(m_sortOrder)))
        return;
    const bool fromCurrent = listing.positionsFrom(m_items) != nullptr;
    m_remap = fromCurrent ? listing.positionsFrom(m_items) : nullptr;
    m_remapFrom = fromCurrent ? m_items : nullptr;
    m_firstRowsOnly = listing.showsFirstRowsOnly();
    show(listing.items(), listing.index(), listing.sortedFor(m_sortOrder));
}

// Makes `items` the ones shown; the earlier ones are freed on the pool.
void TabModel::show(std::shared_ptr<const FileItemList> items, std::shared_ptr<const ItemIndex> index,
                    std::shared_ptr<const ItemOrder> sorted)
{
    std::swap(m_items, items);
    std::swap(m_index, index);
    m_listedDirectory = m_history.current();
    ++m_orderGeneration;  // an order worked out for the items replaced
    m_orderPending = m_sortPending = false;
    m_sorted = std::move(sorted);
    m_visible.reset();
    emit itemsChanged();  // the adapters move to the new listing here
    releaseInBackground(std::move(index));
    releaseInBackground(std::move(items));
}

void TabModel::listingLoaded()
{
    const FolderListing& listing = *m_listing;
    // An earlier listing, or another folder's, still shown.
    if (m_items != listing.items() || m_listedDirectory != m_history.current()) {
        m_remap.reset();
        m_remapFrom.reset();
        m_firstRowsOnly = false;
        show(listing.items(), listing.index(), listing.sortedFor(m_sortOrder));
    }
    m_firstRowsOnly = false;
    m_showsEarlier = false;
    if (!listing.loadError())
        rememberListing();
    assignIfChanged(this, m_loadError, listing.loadError(), &TabModel::loadErrorChanged);
    setLoading(false);
    revealPending();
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
    if (!m_isLoading)  // a folder another tab keeps listed is shown at once
        revealPending();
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
    m_showsEarlier = false;
    if (arrival == Arrival::fromHistory && m_history.current() != from)
        showEarlierListing();
    if (m_listing && m_listing->folder() == m_history.current() && !m_showsEarlier)
        reload();
    else
        open(m_history.current());
}

void TabModel::showEarlierListing()
{
    const Path& folder = m_history.current();
    const auto found = std::find_if(m_earlier.rbegin(), m_earlier.rend(),
                                    [&](const EarlierListing& earlier) { return earlier.folder == folder; });
    if (found == m_earlier.rend())
        return;
    m_showsEarlier = true;
    assignIfChanged(this, m_loadError, std::optional<QString>(), &TabModel::loadErrorChanged);
    m_remap.reset();
    m_remapFrom.reset();
    m_firstRowsOnly = false;
    show(found->items, found->index, nullptr);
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
