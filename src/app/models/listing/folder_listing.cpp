#include "app/models/listing/folder_listing.h"

#include <algorithm>
#include <map>

#include <QPointer>

#include "app/models/gio/gio_listing.h"
#include "app/models/gio/gvfs_paths.h"
#include "app/models/settings/error_messages.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/support/async.h"
#include "core/filesystem/file_system_service.h"
#include "core/watch/directory_watcher.h"

namespace corvane {

namespace {

using Registry = std::map<std::pair<Path, bool>, std::weak_ptr<FolderListing>>;

Registry& registry()
{
    static Registry listings;
    return listings;
}

std::size_t& madeSoFar()
{
    static std::size_t count = 0;
    return count;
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

// What one load or update hands back to the UI thread.
struct FolderListing::Listing {
    // Built, indexed and sorted (in `sorted`'s orders) on the pool; the index
    // points into these items.
    std::shared_ptr<const FileItemList> items;
    std::shared_ptr<const ItemIndex> index;
    std::vector<std::pair<SortOrder, std::shared_ptr<const ItemOrder>>> sorted;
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
    std::shared_ptr<DirectoryWatcher> watcher;  // with the first local load only
    // Only the first rows of a large folder, shown while the rest is read.
    bool firstRowsOnly = false;

    // What the UI thread would otherwise do itself on the first look at a
    // new listing, done on the pool with it.
    void indexAndSort(const std::vector<SortOrder>& orders)
    {
        index = std::make_shared<const ItemIndex>(*items);
        for (const SortOrder& order : orders)
            sorted.emplace_back(order, std::make_shared<const ItemOrder>(ItemSorter::order(*items, order)));
    }
    void compare(const std::shared_ptr<const FileItemList>& shown)
    {
        comparedWith = shown;
        sameAsCompared = sameListing(*shown, *items);
    }
    // Where each of `earlier`'s records went in items: both are of one
    // folder, so a record keeps its name.
    void remapFromEarlier(std::shared_ptr<const FileItemList> earlier)
    {
        auto positions = std::make_shared<std::vector<std::int32_t>>(earlier->size(), -1);
        for (std::size_t i = 0; i < earlier->size(); ++i)
            (*positions)[i] = static_cast<std::int32_t>(index->findName(*items, (*earlier)[i].name));
        remapFrom = std::move(earlier);
        remap = std::move(positions);
    }
    void releaseInBackground()
    {
        corvane::releaseInBackground(std::move(index));
        corvane::releaseInBackground(std::move(items));
    }
};

std::shared_ptr<FolderListing> FolderListing::of(const Path& folder, bool showHidden)
{
    Registry& listings = registry();
    const auto key = std::make_pair(folder, showHidden);
    if (const auto found = listings.find(key); found != listings.end())
        if (std::shared_ptr<FolderListing> shared = found->second.lock())
            return shared;
    // Deleted later, not at once: the last holder may let go from inside
    // one of the listing's own signals.
    std::shared_ptr<FolderListing> made(new FolderListing(folder, showHidden), [key](FolderListing* listing) {
        Registry& all = registry();
        if (const auto entry = all.find(key); entry != all.end() && entry->second.expired())
            all.erase(entry);
        listing->shutDown();
        listing->deleteLater();
    });
    listings[key] = made;
    ++madeSoFar();
    return made;
}

std::size_t FolderListing::openCount()
{
    const Registry& listings = registry();
    return static_cast<std::size_t>(
        std::count_if(listings.begin(), listings.end(), [](const auto& entry) { return !entry.second.expired(); }));
}

std::size_t FolderListing::madeCount() { return madeSoFar(); }

bool FolderListing::comesIn(const SortOrder& order)
{
    return order.empty() || order.front() == SortComparator{SortComparator::Key::name, SortDirection::forward};
}

std::chrono::milliseconds FolderListing::remoteTimeout() { return remoteTimeoutSetting(); }

void FolderListing::setRemoteTimeout(std::chrono::milliseconds timeout) { remoteTimeoutSetting() = timeout; }

FolderListing::FolderListing(Path folder, bool showHidden) : m_folder(std::move(folder)), m_showHidden(showHidden)
{
    m_pollTimer.setInterval(pollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, &FolderListing::poll);
    m_remoteTimer.setSingleShot(true);
    connect(&m_remoteTimer, &QTimer::timeout, this, &FolderListing::remoteTimedOut);
}

FolderListing::~FolderListing() { shutDown(); }

// Released: the watch and the polling end now, and no result is taken in.
void FolderListing::shutDown()
{
    // Changes the watcher queued before it went still arrive until the
    // deferred delete: they must find nothing to do.
    m_shutDown = true;
    ++m_loadGeneration;
    m_watcher.reset();
    m_pollTimer.stop();
    m_remoteTimer.stop();
    m_remoteListing.reset();
    m_holders.clear();
    releaseInBackground(std::move(m_index));
    releaseInBackground(std::move(m_items));
    m_index = std::make_shared<const ItemIndex>();
    m_items = std::make_shared<const FileItemList>();
    m_sorted.clear();
}

std::shared_ptr<const ItemOrder> FolderListing::sortedFor(const SortOrder& order) const
{
    const auto found = std::find_if(m_sorted.begin(), m_sorted.end(), [&](const auto& s) { return s.first == order; });
    return found != m_sorted.end() ? found->second : nullptr;
}

std::shared_ptr<const std::vector<std::int32_t>> FolderListing::positionsFrom(
    const std::shared_ptr<const FileItemList>& earlier) const
{
    return earlier && m_remapFrom.lock() == earlier ? m_remap : nullptr;
}

bool FolderListing::isPolled() const
{
    return m_remote || (m_watcher && m_watcher->isRemote());
}

void FolderListing::attach(const QObject* holder, SortOrder order, std::function<bool()> shown)
{
    detach(holder);
    m_holders.push_back({holder, std::move(order), std::move(shown)});
}

void FolderListing::setOrderOf(const QObject* holder, SortOrder order)
{
    for (Holder& h : m_holders)
        if (h.who == holder)
            h.order = std::move(order);
}

void FolderListing::detach(const QObject* holder)
{
    std::erase_if(m_holders, [holder](const Holder& h) { return h.who == holder; });
}

std::vector<SortOrder> FolderListing::wantedOrders() const
{
    std::vector<SortOrder> orders;
    for (const Holder& h : m_holders)
        if (std::find(orders.begin(), orders.end(), h.order) == orders.end())
            orders.push_back(h.order);
    return orders;
}

void FolderListing::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void FolderListing::reload()
{
    if (m_shutDown)
        return;
    // A load already queued behind the running one was announced when asked.
    if (!m_isLoading || !m_reloadQueued)
        emit looked();
    load();
}

void FolderListing::load()
{
    if (m_shutDown)
        return;
    if (m_isLoading) {
        m_reloadQueued = true;  // the running load is of this folder: follow it
        return;
    }
    m_reloadQueued = false;
    const std::uint64_t generation = ++m_loadGeneration;
    setLoading(true);
    m_remoteTimer.stop();
    m_remoteListing.reset();
    const bool first = !m_watchAsked;
    m_watchAsked = true;
    if (const auto remote = GvfsPaths::locate(m_folder)) {
        // Neither inotify nor the FUSE folder: GIO lists it, the timer polls it.
        if (first) {
            m_remote = true;
            m_pollTimer.start();
        }
        loadRemote(*remote, generation);
        return;
    }
    loadLocal(generation, first);
}

void FolderListing::loadLocal(std::uint64_t generation, bool watch)
{
    QPointer<FolderListing> self(this);
    auto onChange = [self](DirectoryChange change) {
        postToUi(self, [change = std::move(change)](FolderListing* listing) mutable {
            listing->changed(std::move(change));
        });
    };
    const std::vector<SortOrder> orders = wantedOrders();
    // A large folder opened anew shows its first rows while the rest is
    // looked at, when they are the rows a holder's order puts first.
    const bool early = !m_listed && std::any_of(orders.begin(), orders.end(), comesIn);
    runInBackground(
        this,
        [folder = m_folder, showHidden = m_showHidden, watch, onChange, orders, shown = m_items, early, self,
         generation]() -> Listing {
            Listing listing;
            const FileSystemService fs;
            // Watching first, so that no change made while listing is missed.
            if (watch) {
                listing.watcher = std::make_shared<DirectoryWatcher>(std::chrono::milliseconds(150));
                listing.watcher->start(folder, onChange);
            }
            std::shared_ptr<const FileItemList> firstRows;
            FileSystemService::FirstRows onFirstRows;
            if (early)
                onFirstRows = [&](FileItemList first) {
                    auto rows = std::make_shared<Listing>();
                    rows->firstRowsOnly = true;
                    rows->items = firstRows = std::make_shared<const FileItemList>(std::move(first));
                    rows->indexAndSort(orders);
                    postToUi(self, [generation, rows](FolderListing* l) { l->publish(generation, std::move(*rows)); });
                };
            FileItemList items;
            try {
                items = fs.listDirectory(folder, showHidden, onFirstRows);
            } catch (const std::exception& e) {
                listing.error = localizedErrorMessage(e);
            }
            listing.items = std::make_shared<const FileItemList>(std::move(items));
            listing.indexAndSort(orders);
            if (firstRows)
                listing.remapFromEarlier(std::move(firstRows));  // the rows shown early stay, the rest follow
            listing.compare(shown);
            return listing;
        },
        [this, generation](Listing listing) {
            adoptWatcher(std::move(listing.watcher));
            publish(generation, std::move(listing));
        });
}

void FolderListing::loadRemote(const RemoteLocation& location, std::uint64_t generation)
{
    m_remoteTimer.start(remoteTimeout());
    // The GIO listing is owned here and cannot call back after it goes.
    auto done = [this, generation](std::optional<FileItemList> items, QString error) {
        m_remoteTimer.stop();
        runInBackground(
            this,
            [folder = m_folder, orders = wantedOrders(), shown = m_items, items = std::move(items),
             error = std::move(error)]() mutable -> Listing {
                Listing listing;
                if (!items)
                    listing.error = remoteFailure(folder, error);
                listing.items = std::make_shared<const FileItemList>(items ? std::move(*items) : FileItemList());
                listing.indexAndSort(orders);
                listing.compare(shown);
                return listing;
            },
            [this, generation](Listing listing) { publish(generation, std::move(listing)); });
    };
    m_remoteListing = std::make_unique<GioListing>(location, m_folder, m_showHidden, std::move(done));
}

// A server that stopped answering: the listing says so, and the GIO listing,
// still waiting, is cancelled. Retry lists again.
void FolderListing::remoteTimedOut()
{
    m_remoteListing.reset();
    Listing listing;
    listing.error = remoteFailure(m_folder, currentLocalization().text(L10nKey::errorServerNotAnswering));
    listing.items = std::make_shared<const FileItemList>();
    listing.index = std::make_shared<const ItemIndex>();
    publish(m_loadGeneration, std::move(listing));
}

void FolderListing::adoptWatcher(std::shared_ptr<DirectoryWatcher> watcher)
{
    if (m_shutDown)
        return;  // a load that ended after the release: its watch goes with it
    if (!watcher)
        return;
    m_watcher = std::move(watcher);
    if (m_watcher->isRemote())
        m_pollTimer.start();
    else
        m_pollTimer.stop();
}

void FolderListing::poll()
{
    // A server that stopped answering is tried again by Retry, not every few seconds.
    if (m_remote && m_loadError)
        return;
    const bool shown = std::any_of(m_holders.begin(), m_holders.end(), [](const Holder& h) { return !h.shown || h.shown(); });
    if (isPolled() && shown && !m_isLoading) {
        emit looked();
        load();
    }
}

// A change the watcher could name: only those entries are looked at again,
// on the pool, and the listing is updated from them. One it could not name
// (events lost, the folder replaced) lists the whole folder again, as does
// any change while a load runs (the load queues another).
void FolderListing::changed(DirectoryChange change)
{
    if (m_shutDown)
        return;
    // Those who follow the folder without a watch of their own (the column
    // view's columns) look again whenever the listing does.
    emit looked();
    if (change.relist || m_isLoading || m_loadError || !m_listed) {
        load();
        return;
    }
    m_changedNames.insert(std::make_move_iterator(change.names.begin()), std::make_move_iterator(change.names.end()));
    if (!m_updating && !m_changedNames.empty())
        update();
}

void FolderListing::update()
{
    std::vector<std::string> names(m_changedNames.begin(), m_changedNames.end());
    m_changedNames.clear();
    m_updating = true;
    // A load started meanwhile read the folder after these changes, so it
    // supersedes this update (publish drops it by the generation).
    const std::uint64_t generation = m_loadGeneration;
    runInBackground(
        this,
        [folder = m_folder, items = m_items, showHidden = m_showHidden, names = std::move(names),
         orders = wantedOrders()]() -> Listing {
            Listing listing;
            FileItemList updated;
            try {
                updated = FileSystemService().updateListing(folder, *items, names, showHidden);
            } catch (const std::exception& e) {
                listing.error = localizedErrorMessage(e);
                return listing;
            }
            listing.items = std::make_shared<const FileItemList>(std::move(updated));
            listing.indexAndSort(orders);
            listing.remapFromEarlier(items);
            listing.compare(items);
            return listing;
        },
        [this, generation](Listing listing) {
            m_updating = false;
            if (generation != m_loadGeneration) {
                m_changedNames.clear();
                listing.releaseInBackground();
                return;
            }
            if (listing.error) {
                load();  // a failure is reported by a full load
                return;
            }
            publish(generation, std::move(listing));
            if (!m_changedNames.empty() && !m_isLoading)
                update();
        });
}

void FolderListing::publish(std::uint64_t generation, Listing listing)
{
    if (generation != m_loadGeneration) {
        listing.releaseInBackground();  // superseded
        return;
    }
    if (listing.firstRowsOnly) {
        // Shown while the load goes on; the complete listing follows.
        m_firstRowsOnly = true;
        show(listing);
        listing.releaseInBackground();
        return;
    }
    const bool wasFirstRows = m_firstRowsOnly;
    m_firstRowsOnly = false;
    m_listed = true;
    const bool same =
        listing.comparedWith == m_items ? listing.sameAsCompared : sameListing(*m_items, *listing.items);
    // Only `listing.items` may keep the old listing alive now, so that it is
    // freed on the pool, not here.
    listing.comparedWith.reset();
    if (!same || wasFirstRows)
        show(listing);
    listing.releaseInBackground();  // the unused ones
    m_loadError = std::move(listing.error);
    setLoading(false);
    emit loaded();
    if (m_reloadQueued)
        load();
}

// Makes the listing's items this one's; the listing is left holding the ones
// they replace.
void FolderListing::show(Listing& listing)
{
    const bool fromCurrent = listing.remapFrom && listing.remapFrom == m_items;
    m_remapFrom = fromCurrent ? m_items : nullptr;
    m_remap = fromCurrent ? std::move(listing.remap) : nullptr;
    listing.remapFrom.reset();
    std::swap(m_items, listing.items);
    std::swap(m_index, listing.index);
    m_sorted = std::move(listing.sorted);
    emit itemsChanged();
}

}  // namespace corvane
