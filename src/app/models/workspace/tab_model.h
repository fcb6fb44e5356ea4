#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QString>
#include <QUuid>

#include "app/models/listing/folder_listing.h"
#include "app/models/listing/item_sorter.h"
#include "core/listing/file_item.h"
#include "core/paths/navigation_history.h"

namespace corvane {

enum class PathBarMode { breadcrumb, text };

using UrlSet = std::set<Path>;

// The state of one tab: its folder and history, the selection, presentation,
// filter and sort order over the folder's listing. The listing itself (read,
// watched or polled, updated) is the folder's FolderListing, shared with every
// other tab showing the same folder; this tab shows its items in its own
// order and filter. A polled folder is listed again while a tab showing it is
// the active one of its pane. Lives on the UI thread and is only touched
// there; nothing here touches the file system on the UI thread, so a folder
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
    bool isPolled() const { return m_listing && m_listing->isPolled(); }
    static constexpr std::chrono::milliseconds pollInterval = FolderListing::pollInterval;
    // How long a listing of a server's folder (under a GVfs mount, listed
    // through GIO) may take before the tab shows the server as not
    // answering; Retry (reload) tries again.
    static std::chrono::milliseconds remoteTimeout() { return FolderListing::remoteTimeout(); }
    static void setRemoteTimeout(std::chrono::milliseconds timeout) { FolderListing::setRemoteTimeout(timeout); }
    // The shared listing of the folder shown; null while a missing first
    // folder is being replaced by its fallback.
    const std::shared_ptr<FolderListing>& listing() const { return m_listing; }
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
    // visibleOrder() changed: after the items, the sort order or the filter
    // query. In a large folder a new order or filter is worked out on the
    // pool, and this follows once it is in (sortOrderChanged and
    // filterQueryChanged come at once, the old order showing meanwhile).
    void visibleOrderChanged();

private:
    enum class Arrival { anew, fromHistory };
    // A complete listing of a folder this tab showed, kept for Back and Forward.
    struct EarlierListing {
        Path folder;
        std::shared_ptr<const FileItemList> items;
        std::shared_ptr<const ItemIndex> index;
    };

    void open(const Path& folder);
    void openFallback(const Path& url);
    void afterNavigation(const Path& from, Arrival arrival);
    void rememberListing();
    void showEarlierListing();
    void dropFilteredOut(UrlSet& selection) const;
    void setLoading(bool loading);
    void showListing();
    void show(std::shared_ptr<const FileItemList> items, std::shared_ptr<const ItemIndex> index,
              std::shared_ptr<const ItemOrder> sorted);
    void listingLoaded();
    void revealPending();
    enum class Reorder { sort, filter };
    void reorderInBackground(Reorder what, bool selectFirst);

    // From this many items on, a new order or filter is worked out on the
    // pool: sorting a million records takes a fifth of a second.
    static constexpr std::size_t orderInBackgroundFrom = 20'000;

    const QUuid m_id = QUuid::createUuid();
    NavigationHistory m_history;
    std::shared_ptr<FolderListing> m_listing;
    std::vector<QMetaObject::Connection> m_listingConnections;
    // What this tab shows: its listing's items, or an earlier listing of the
    // folder while it is listed again.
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
    // A new order or filter is being worked out on the pool: visibleOrder()
    // gives the one shown until it is in. The generation drops stale ones.
    bool m_orderPending = false;
    bool m_sortPending = false;  // of those, a new sort order
    std::uint64_t m_orderGeneration = 0;
    // The newest generation, read by the pool to skip work already stale.
    std::shared_ptr<std::atomic<std::uint64_t>> m_newestOrder = std::make_shared<std::atomic<std::uint64_t>>(0);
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
    std::uint64_t m_fallbackGeneration = 0;  // a fallback check still out; a navigation drops it
};

}  // namespace corvane
