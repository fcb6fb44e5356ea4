#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include "app/models/gio/gio_listing.h"
#include "app/models/items/item_sorter.h"
#include "core/listing/file_item.h"
#include "core/listing/name_index.h"
#include "core/paths/navigation_history.h"
#include "core/watch/directory_watcher.h"

namespace corvane {

enum class PathBarMode { breadcrumb, text };

using UrlSet = std::set<Path>;
// Where each URL of a listing sits in it, by the URL's bytes (views into the
// listing's own items).
using ItemIndex = NameIndex;

// The state of one tab: its folder and history, the folder's listing, the
// selection, presentation, filter and sort order. Lives on the UI thread and is
// only touched there. Listing runs on the background pool; only the most
// recently started load publishes. The folder is watched and reloaded when it
// changes on disk; a folder on a network or FUSE mount, which inotify cannot
// follow, is listed again every few seconds instead while its tab is the
// active one of its pane. Nothing here touches the file system on the UI
// thread: the watch is set up with the listing, on the pool, so a folder
// whose server stopped answering leaves the tab loading, not the window
// frozen. Every setter notifies only when the value changes.
class TabModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString filterQuery READ filterQuery WRITE setFilterQuery NOTIFY filterQueryChanged)
    Q_PROPERTY(bool filterActive READ filterActive WRITE setFilterActive NOTIFY filterActiveChanged)
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY showHiddenChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int reloadCount READ reloadCount NOTIFY reloadCountChanged)

public:
    // With a `fallback`, a `url` that is not a folder when first listed is
    // replaced by the nearest existing folder at or above `fallback` (a
    // default place missing on this machine, or a restored folder that is
    // gone: then its parent), with nothing to go back to.
    TabModel(const Path& url, bool showHidden, QObject* parent = nullptr, Path fallback = {});
    ~TabModel() override;

    const QUuid& id() const { return m_id; }
    const NavigationHistory& history() const { return m_history; }
    const Path& currentDirectory() const { return m_history.current(); }
    const FileItemList& items() const { return *m_items; }
    const UrlSet& selection() const { return m_selection; }
    PathBarMode pathBarMode() const { return m_pathBarMode; }
    ViewMode viewMode() const { return m_viewMode; }
    const FileItemList& columnSelection() const { return m_columnSelection; }
    const std::optional<Path>& columnFocusDirectory() const { return m_columnFocusDirectory; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    QString filterQuery() const { return m_filterQuery; }
    bool filterActive() const { return m_filterActive; }
    const SortOrder& sortOrder() const { return m_sortOrder; }
    bool showHidden() const { return m_showHidden; }
    bool isLoading() const { return m_isLoading; }
    // Whether items() are only a large folder's first rows, the rest still loading.
    bool showsFirstRowsOnly() const { return m_firstRowsOnly; }
    // Whether items() are the listing this tab last had of the folder, shown
    // at once on Back or Forward while the folder is listed again (a server
    // that stopped answering takes remoteTimeout() to say so). Cleared when
    // that listing, or its error, is in; isLoadingChanged follows.
    bool showsEarlierListing() const { return m_showsEarlier; }
    int reloadCount() const { return m_reloadCount; }

    // The selected items in items order, ignoring URLs no longer listed; never
    // an item the filter hides, since the filter drops those from the
    // selection. Kept until the selection or the listing changes, so that the
    // texts summing up a selection of any size (status bar, title) cost
    // nothing per read.
    std::shared_ptr<const FileItemList> selectedSnapshot() const;
    FileItemList selectedItems() const { return *selectedSnapshot(); }  // a copy
    // How many items selectedSnapshot() holds and their summed size; folders
    // count 0 bytes.
    struct SelectionTotals {
        std::size_t count = 0;
        std::size_t files = 0;  // of `count`, the ones that are not folders
        std::int64_t fileBytes = 0;
    };
    SelectionTotals selectionTotals() const;
    // Derived on every read.
    FileItemList visibleItems() const;  // sorted, then filtered by filterQuery (a copy)
    Path newItemDirectory() const;

    // Shared, immutable forms of the listing for adapters that must not copy
    // it: a new snapshot replaces the old one on every change, so a holder may
    // keep one across changes (and diff against it). visibleOrder() holds
    // positions into itemsSnapshot(); it is cached and recomputed only after
    // the items, the sort order or the filter query change.
    std::shared_ptr<const FileItemList> itemsSnapshot() const { return m_items; }
    // Where `url` sits in itemsSnapshot(), or -1: a lookup, not a search.
    std::int64_t positionOf(const Path& url) const;
    // When the current listing was made from `earlier` by applying changed
    // entries, where each of `earlier`'s positions went in it (-1: gone);
    // null otherwise. Lets adapters follow an update without matching paths.
    std::shared_ptr<const std::vector<std::int32_t>> positionsFrom(
        const std::shared_ptr<const FileItemList>& earlier) const;
    std::shared_ptr<const ItemOrder> visibleOrder() const;
    // The folder `items` was listed from; differs from currentDirectory()
    // while a navigation's first load is still running.
    const Path& listedDirectory() const { return m_listedDirectory; }

    // The item shown next to `leaving` that the keyboard moves to when they
    // go (trashed, moved away): the first shown after the last of them, else
    // the last shown before the first; none when they are not shown or
    // nothing else is.
    std::optional<Path> neighbourOf(const UrlSet& leaving) const;

    void setSelection(UrlSet selection);  // leaves out what the filter hides
    void setPathBarMode(PathBarMode mode);
    void setViewMode(ViewMode mode);  // to column: clears and closes the filter
    void setColumnSelection(FileItemList items);
    void setColumnFocusDirectory(std::optional<Path> directory);
    // A query that leaves rows while nothing shown is selected selects the
    // first row shown.
    void setFilterQuery(const QString& query);
    void setFilterActive(bool active);
    void setSortOrder(SortOrder order);
    void setShowHidden(bool show);  // always reloads, even when unchanged

    // Lists the folder again. While a listing of the same folder is running,
    // one more follows it rather than running beside it, so a folder on a
    // stalled mount never holds more than one pool thread per tab.
    void reload();
    // Whether the folder is on a mount that is re-listed instead of watched;
    // known once the first listing after a navigation is in.
    bool isPolled() const { return m_remote || (m_watcher && m_watcher->isRemote()); }
    static constexpr std::chrono::milliseconds pollInterval{4000};
    // How long a listing of a server's folder (under a GVfs mount, listed
    // through GIO) may take before the tab shows the server as not
    // answering; Retry (reload) tries again.
    static std::chrono::milliseconds remoteTimeout();
    static void setRemoteTimeout(std::chrono::milliseconds timeout);  // for tests
    // Each also clears the selection and filter and reloads, even when the
    // history did not change. Going up or back out of a folder reveals, once
    // listed, the entry of the new folder that leads to the one left.
    void navigate(const Path& url);
    // Opens the item's folder; once that listing is in, selects just the item
    // (when listed) and emits revealed so views scroll to it.
    void reveal(const Path& item) { reveal(std::vector<Path>{item}); }
    // The same for several items of one folder (the first item's).
    void reveal(const std::vector<Path>& items);
    // Lists the folder again and then selects and reveals `item` as reveal()
    // does, staying in the folder with its filter.
    void reloadRevealing(const Path& item);
    void goBack();
    void goForward();
    void togglePathBarMode();

signals:
    void historyChanged();
    void itemsChanged();
    void selectionChanged();
    void pathBarModeChanged();
    void viewModeChanged();
    void columnSelectionChanged();
    void columnFocusDirectoryChanged();
    void loadErrorChanged();
    void filterQueryChanged();
    void filterActiveChanged();
    void sortOrderChanged();
    void showHiddenChanged();
    void isLoadingChanged();
    void reloadCountChanged();
    void revealed(const Path& item);

private:
    struct Listing;
    enum class Watch { keep, renew };
    enum class Arrival { anew, fromHistory };
    // A complete listing of a folder this tab showed, kept for Back and Forward.
    struct EarlierListing {
        Path folder;
        std::shared_ptr<const FileItemList> items;
        std::shared_ptr<const ItemIndex> index;
    };

    void afterNavigation(const Path& from, Arrival arrival);
    void rememberListing();
    void showEarlierListing();
    void dropFilteredOut(UrlSet& selection) const;
    void load(Watch watch);
    void loadRemote(const RemoteLocation& location, const Path& url, bool showHidden, std::uint64_t generation);
    void remoteTimedOut();
    void setLoading(bool loading);
    void publish(std::uint64_t generation, Listing listing);
    void show(Listing& listing);
    void adoptWatcher(std::uint64_t watchGeneration, std::shared_ptr<DirectoryWatcher> watcher);
    void poll();
    void changed(DirectoryChange change);
    void update();
    void revealPending();

    const QUuid m_id = QUuid::createUuid();
    NavigationHistory m_history;
    std::shared_ptr<const FileItemList> m_items = std::make_shared<const FileItemList>();
    std::shared_ptr<const ItemIndex> m_index = std::make_shared<const ItemIndex>();  // of m_items
    // positionsFrom() for the listing m_items was made from by an update.
    std::weak_ptr<const FileItemList> m_remapFrom;
    std::shared_ptr<const std::vector<std::int32_t>> m_remap;
    Path m_listedDirectory;
    // The sorted listing (valid for m_items and m_sortOrder) and the filtered
    // one (valid for m_sorted and m_visibleNeedle); null when stale.
    mutable std::shared_ptr<const ItemOrder> m_sorted;
    mutable std::shared_ptr<const ItemOrder> m_visible;
    mutable QString m_visibleNeedle;
    UrlSet m_selection;
    bool m_firstRowsOnly = false;
    bool m_showsEarlier = false;
    std::vector<EarlierListing> m_earlier;  // the most recently listed last
    // selectedSnapshot() for m_selection and the listing it was taken from;
    // dropped on every selectionChanged, whatever route changed the selection.
    mutable std::shared_ptr<const FileItemList> m_selected;
    mutable std::weak_ptr<const FileItemList> m_selectedFrom;
    mutable SelectionTotals m_selectedTotals;
    mutable std::weak_ptr<const FileItemList> m_totalsFrom;  // the listing m_selectedTotals counts
    std::vector<Path> m_pendingReveal;
    PathBarMode m_pathBarMode = PathBarMode::breadcrumb;
    ViewMode m_viewMode = ViewMode::list;
    FileItemList m_columnSelection;
    std::optional<Path> m_columnFocusDirectory;
    std::optional<QString> m_loadError;
    QString m_filterQuery;
    bool m_filterActive = false;
    SortOrder m_sortOrder = defaultSortOrder();
    bool m_showHidden = false;
    bool m_isLoading = false;
    int m_reloadCount = 0;
    // Made on the pool with the first listing after each navigation.
    std::shared_ptr<DirectoryWatcher> m_watcher;
    std::uint64_t m_watchGeneration = 0;  // the newest navigation; older watchers are dropped
    std::uint64_t m_loadGeneration = 0;   // the newest load; older results are dropped
    bool m_loadShowsHidden = false;       // what the newest load lists
    bool m_reloadQueued = false;          // reload() came while that load was running
    bool m_updating = false;              // changed entries are being looked at on the pool
    std::set<std::string> m_changedNames; // reported while an update ran: the next update's
    Path m_fallback;                      // until the first navigation
    QTimer m_pollTimer;
    // A folder under a GVfs mount: listed through GIO, never watched, given
    // up on after remoteTimeout().
    bool m_remote = false;
    std::unique_ptr<GioListing> m_remoteListing;
    QTimer m_remoteTimer;
};

}  // namespace corvane
