#pragma once

#include <atomic>
#include <filesystem>
#include <vector>

#include "core/file_item.h"

namespace corvane {

// Every file system operation of the core. Stateless: construct one where it is
// needed; every method is synchronous and may run on any thread. Failures are
// the operating system's errors, thrown as std::filesystem::filesystem_error
// (see core/errors.h for the few errors Corvane makes itself).
class FileSystemService {
public:
    // The folder's direct children, folders first, then in the standard name
    // order (see NameCollation); names equal under that order keep the order
    // the directory returned them in. Hidden means a name beginning with ".".
    // A folder given through a symbolic link is listed at its resolved path.
    // Throws when the folder cannot be read; an entry whose details cannot be
    // read is still listed, with defaults.
    std::vector<FileItem> listDirectory(const Path& directory, bool showHidden) const;

    // --- Bulk rename, archives, sizes and details ---

    // Progress and cancellation for long work run off the UI thread. Both
    // members are optional. `cancel` is polled between entries and between
    // chunks of a large file; a cancelled compress or unzip throws
    // filesystem_error with std::errc::operation_canceled. `report` is called
    // on the working thread with the work done so far and the total (bytes,
    // or -1 when the total is unknown); it must be cheap and thread-safe, and
    // a caller that shows it throttles it itself.
    struct Progress {
        std::atomic<bool>* cancel = nullptr;
        std::function<void(std::int64_t done, std::int64_t total)> report;

        bool cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
    };

    // One item of a bulk rename: the item and its new name (raw bytes).
    struct RenamePair {
        Path url;
        std::string newName;
    };

    // Renames the items in two phases, through hidden temporary names
    // ".cvrename-" + UUID in each item's folder, so that a batch may exchange
    // or rotate names among its own items. Pairs whose new name is empty or
    // equal to the current name are left alone. Nothing is ever replaced: a new
    // name taken outside the batch fails with EEXIST. A new name holding "/" or
    // NUL, or equal to "." or "..", fails with EINVAL before anything moves.
    // On the first failing move, every item still under a temporary name goes
    // back to its old name (or, when that is taken, on to its new name when
    // free), items already renamed keep their new names, and that first error
    // is thrown (path1 names the intended location).
    void applyBulkRename(const std::vector<RenamePair>& pairs) const;

    // Writes a zip archive of the items (all in one folder) at `archive`:
    // entries are named relative to that folder, folders are stored
    // recursively, symbolic links as links; other special files are left out.
    // Names are stored as raw bytes, flagged as UTF-8 when they are valid UTF-8.
    // The archive is written under a hidden temporary name next to it and
    // renamed into place at the end, so a failure or cancellation leaves no
    // partial archive. An existing item at `archive` is never replaced
    // (EEXIST). Nothing happens for an empty list. Failures throw
    // Error::fileWriteUnknown naming the archive (operation_canceled when
    // cancelled).
    void compress(const std::vector<Path>& items, const Path& archive,
                  const Progress* progress = nullptr) const;

    // Extracts a zip archive into `destination` (created when missing). Never
    // writes outside it: an entry with an absolute name, a ".." component or a
    // path through a symbolic link stops the extraction with
    // Error::fileReadCorruptFile, as does any unreadable archive. An existing
    // item is never replaced: an entry whose name is taken (other than a
    // folder onto a folder) stops it with EEXIST naming that item. Whatever was
    // extracted before a failure stays, inside `destination`. Unflagged names
    // that are not valid UTF-8 are read as CP437.
    void unzip(const Path& archive, const Path& destination, const Progress* progress = nullptr) const;

    // Where compressing `items` into `folder` puts the archive: the single
    // item's name without its extension plus ".zip", or "Archive.zip" for
    // several, made free with " copy", " copy 2"... .
    Path archiveDestination(const std::vector<Path>& items, const Path& folder) const;

    // Details of one item, not following a final symbolic link. Throws when
    // the item cannot be read (for example when it is missing).
    FileInfo info(const Path& url) const;

    // Total size in bytes of the regular files below the folder, hidden
    // entries (and everything below hidden folders) left out, symbolic links
    // not followed, unreadable folders passed over. Never throws: a missing
    // folder gives 0. When cancelled, returns what it had counted so far.
    std::int64_t directorySize(const Path& folder, const Progress* progress = nullptr) const;

    // Free bytes of the volume holding `url` available to the user, or none
    // when unknown (for example for a missing path).
    std::optional<std::int64_t> volumeAvailableCapacity(const Path& url) const;
};

// Sorts records folders first, then by name in the standard order (stable).
void sortFoldersFirstByName(std::vector<FileItem>& items);

}  // namespace corvane
