#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "app/models/listing/item_sorter.h"
#include "core/listing/file_item.h"
#include "core/listing/name_index.h"

namespace corvane {

class DirectoryWatcher;
class GioListing;
struct DirectoryChange;
struct RemoteLocation;

// Where each URL of a listing sits in it, by the URL's bytes (views into the
// listing's own items).
using ItemIndex = NameIndex;

// The one listing of a folder that every tab showing it shares: it lists the
// folder on the background pool, watches it (or, on a network or FUSE mount
// that inotify cannot follow, lists it again every few seconds while one of
// its holders is shown), applies the changes the watcher names and tells its
// holders. Holders keep their own order, filter and selection over it.
//
// of() hands out the listing of a folder; the registry holds it weakly, so it
// is released, its watch and polling ended, when the last holder lets go.
// Lives on the UI thread and is only touched there; nothing here touches the
// file system on the UI thread.
class FolderListing : public QObject {
    Q_OBJECT

public:
    // The listing of `folder` (listing hidden entries or not), shared with
    // every other holder of the same pair. A new one has listed nothing yet:
    // its first holder calls reload().
    static std::shared_ptr<FolderListing> of(const Path& folder, bool showHidden);
    // How many listings are held now, and how many were ever made (for tests
    // and benchmarks).
    static std::size_t openCount();
    static std::size_t madeCount();
    // Whether `order` is the order listings come in (folders first, then by
    // name): only then are a listing's first rows a holder's first rows.
    static bool comesIn(const SortOrder& order);

    ~FolderListing() override;

    const Path& folder() const { return m_folder; }
    bool showHidden() const { return m_showHidden; }
    // Never null; a new snapshot replaces the old one on every change.
    const std::shared_ptr<const FileItemList>& items() const { return m_items; }
    const std::shared_ptr<const ItemIndex>& index() const { return m_index; }
    // The items in `order`, when the newest listing was sorted that way on the
    // pool (the order of a holder when it was made); null otherwise.
    std::shared_ptr<const ItemOrder> sortedFor(const SortOrder& order) const;
    // When items() were made from `earlier` by applying changed entries,
    // where each of `earlier`'s positions went (-1: gone); null otherwise.
    std::shared_ptr<const std::vector<std::int32_t>> positionsFrom(
        const std::shared_ptr<const FileItemList>& earlier) const;
    // Whether a complete listing (or its error) has come in.
    bool isListed() const { return m_listed; }
    bool isLoading() const { return m_isLoading; }
    // Whether items() are only a large folder's first rows, the rest still loading.
    bool showsFirstRowsOnly() const { return m_firstRowsOnly; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    // Whether the folder is on a mount that is re-listed instead of watched;
    // known once the first listing is in.
    bool isPolled() const;
    // Whether the folder is being watched (for tests: one watch per folder).
    bool isWatched() const { return m_watcher != nullptr; }

    // What a holder tells the listing: the order it shows the items in (each
    // listing is sorted on the pool in the orders of its holders) and
    // whether it is shown now (only then is a polled folder listed again).
    void attach(const QObject* holder, SortOrder order, std::function<bool()> shown);
    void setOrderOf(const QObject* holder, SortOrder order);
    void detach(const QObject* holder);

    // Lists the folder again for a holder that asks (Retry, a navigation);
    // every holder hears looked(), as every one gets the fresh items. While a
    // listing is running, one more follows it rather than running beside it,
    // so a folder on a stalled mount never holds more than one pool thread.
    void reload();

    static constexpr std::chrono::milliseconds pollInterval{4000};
    // How long a listing of a server's folder (under a GVfs mount, listed
    // through GIO) may take before it reports the server as not answering.
    static std::chrono::milliseconds remoteTimeout();
    static void setRemoteTimeout(std::chrono::milliseconds timeout);  // for tests

signals:
    // items() changed: a new listing, its first rows or an update.
    void itemsChanged();
    // A complete listing (or its error) is in; isLoading() is false again.
    void loaded();
    void isLoadingChanged();
    // The folder is looked at again: a holder asked, changes were reported
    // on disk, or a poll.
    void looked();

private:
    struct Listing;
    struct Holder {
        const QObject* who;
        SortOrder order;
        std::function<bool()> shown;
    };

    FolderListing(Path folder, bool showHidden);
    void shutDown();
    std::vector<SortOrder> wantedOrders() const;
    void setLoading(bool loading);
    void load();
    void loadLocal(std::uint64_t generation, bool watch);
    void loadRemote(const RemoteLocation& location, std::uint64_t generation);
    void remoteTimedOut();
    void publish(std::uint64_t generation, Listing listing);
    void show(Listing& listing);
    void adoptWatcher(std::shared_ptr<DirectoryWatcher> watcher);
    void poll();
    void changed(DirectoryChange change);
    void update();

    const Path m_folder;
    const bool m_showHidden;
    std::vector<Holder> m_holders;
    std::shared_ptr<const FileItemList> m_items = std::make_shared<const FileItemList>();
    std::shared_ptr<const ItemIndex> m_index = std::make_shared<const ItemIndex>();
    std::vector<std::pair<SortOrder, std::shared_ptr<const ItemOrder>>> m_sorted;  // of m_items
    std::weak_ptr<const FileItemList> m_remapFrom;
    std::shared_ptr<const std::vector<std::int32_t>> m_remap;
    bool m_listed = false;
    bool m_shutDown = false;  // released: queued changes and reloads are ignored
    bool m_firstRowsOnly = false;
    bool m_isLoading = false;
    std::optional<QString> m_loadError;
    std::shared_ptr<DirectoryWatcher> m_watcher;  // made on the pool with the first listing
    bool m_watchAsked = false;
    std::uint64_t m_loadGeneration = 0;    // the newest load; older results are dropped
    bool m_reloadQueued = false;           // load() came while that load was running
    bool m_updating = false;               // changed entries are being looked at on the pool
    std::set<std::string> m_changedNames;  // reported while an update ran: the next update's
    QTimer m_pollTimer;
    // A folder under a GVfs mount: listed through GIO, never watched, given
    // up on after remoteTimeout().
    bool m_remote = false;
    std::unique_ptr<GioListing> m_remoteListing;
    QTimer m_remoteTimer;
};

}  // namespace corvane
