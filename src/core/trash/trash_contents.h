#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/listing/file_item.h"

// What the trash holds, seen as a place: the user's trash folders (the home
// trash and those of mounted file systems), their items with where they came
// from and when they were trashed, and deleting for good. Items trashed by
// any program that follows the freedesktop.org trash layout are included.
// Stateless; every function may run on any thread.
namespace corvane::Trash {

struct TrashedItem {
    Path location;      // TRASH/files/NAME, the item itself
    Path infoFile;      // TRASH/info/NAME.trashinfo
    Path originalPath;  // absolute; from the entry's Path=
    std::string deletionDate;  // the entry's DeletionDate= as written (local time, YYYY-MM-DDThh:mm:ss)
    std::optional<std::int64_t> deletedAt;  // deletionDate read once when listed; absent when invalid
    bool isDirectory = false;
    std::int64_t size = 0;  // bytes; a folder's is the sum of what it holds
    // False for a folder listed with FolderSizes::later until measureFolders
    // has walked it; its size is 0 meanwhile.
    bool sizeKnown = true;
    // The item's inode and change time: a trashed folder with the same ones
    // still holds what it held, so its size need not be walked again.
    std::pair<std::uint64_t, std::int64_t> identity{};
};

// Sizes of trashed folders known from an earlier listing, by entry file.
using KnownFolderSizes = std::unordered_map<std::string, std::pair<std::pair<std::uint64_t, std::int64_t>, std::int64_t>>;
KnownFolderSizes folderSizesOf(const std::vector<TrashedItem>& items);

// The trash folders of this user that exist now: the home trash first, then
// $topdir/.Trash/$uid and $topdir/.Trash-$uid of every mounted file system.
std::vector<Path> userTrashFolders();

// The trash folders of the mount at `topDirectory` that exist now and may be
// trusted (isTrustedTopTrash): $topdir/.Trash/$uid first.
std::vector<Path> topDirectoryTrashes(const Path& topDirectory);

// Whether a listing walks trashed folders for their sizes, or leaves that
// to measureFolders so that the items can be shown before a large folder
// has been walked.
enum class FolderSizes { walk, later };

// The items of `trashFolders` that have both their entry and their file, in
// no particular order. Entries that do not parse or whose file is gone are
// left out, as are files without an entry.
// A folder whose size `known` holds for its identity is not walked again.
std::vector<TrashedItem> list(const std::vector<Path>& trashFolders, const KnownFolderSizes* known = nullptr,
                              FolderSizes sizes = FolderSizes::walk);

// The same for one folder's entries (a watcher reports per folder).
std::vector<TrashedItem> listFolder(const Path& trashFolder, const KnownFolderSizes* known = nullptr,
                                    FolderSizes sizes = FolderSizes::walk);

// Walks each folder of `items` whose size is not known yet, on up to four
// threads, and makes it known. The walk stops at `cancel` (when given),
// leaving the rest unknown.
void measureFolders(std::vector<TrashedItem>& items, const std::atomic<bool>* cancel = nullptr);

// Deletes the item for good, then its entry. When `cancel` becomes true the
// deletion stops between two files and both stay, so the trash never holds
// an entry without its file or a file without its entry. Throws
// filesystem_error naming what could not be removed (the rest stays).
// Returns false when cancelled.
bool erase(const TrashedItem& item, const std::atomic<bool>* cancel = nullptr);

// Removes from each of `trashFolders` the .trashinfo entries whose item is
// gone from files/, as a deletion or a restore interrupted between removing
// the item and removing its entry leaves them (both remove the item first,
// so an item is never left without its entry). Only regular files named
// NAME.trashinfo directly in info/ go, and only when files/ is a real
// folder that has no NAME, not even a link; no link is followed. An entry
// changed less than `minimumAge` ago stays: moving to the trash writes the
// entry first and the item arrives a moment later. Returns how many went.
int removeOrphanEntries(const std::vector<Path>& trashFolders, std::chrono::seconds minimumAge);

// The item a job sent to the trash from `originalPath` at or after
// `sinceNs` (wall clock): the one at `recorded` (TRASH/files/NAME) when its
// entry bears that out, else, with no `recorded`, the newest such item in
// the user's trash folders. Trash names are given out again once the trash
// is emptied, so a name alone proves nothing.
std::optional<Path> trashedSince(const Path& originalPath, std::int64_t sinceNs, const Path& recorded = {});

// DeletionDate= text ("2026-12-13T02:15:00") as seconds since the epoch in
// local time; nothing when malformed or not a real date from 1970 on.
std::optional<std::int64_t> parseDeletionDate(const std::string& text);

}  // namespace corvane::Trash
