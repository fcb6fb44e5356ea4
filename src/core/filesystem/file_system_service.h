#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/filesystem/job_control.h"
#include "core/listing/file_item.h"

namespace corvane {

// Every file system operation of the core. Stateless: construct one where it is
// needed; every method is synchronous and may run on any thread. Failures are
// the operating system's errors, thrown as std::filesystem::filesystem_error
// (see core/filesystem/errors.h for the few errors Corvane makes itself).
// Copying and moving items are FileTransfers' (jobs/), the trash is Trash's
// and archives are Archive's: this service is what those build on.
class FileSystemService {
public:
    // What exists at a location, following a final symbolic link (so a link to
    // a folder is a folder). Anything unreadable counts as missing.
    enum class ItemKind { missing, directory, other };
    ItemKind itemKind(const Path& path) const;
    // The nearest folder at or above `path` (by itemKind), or "/" when none is.
    Path nearestExistingFolder(const Path& path) const;

    // The folder's direct children, folders first, then in the standard name
    // order (see NameCollation); names equal under that order keep the order
    // the directory returned them in. Hidden means a name beginning with ".".
    // A folder given through a symbolic link is listed at its resolved path.
    // Throws when the folder cannot be read; an entry whose details cannot be
    // read is still listed, with defaults.
    // A folder of firstRowsThreshold entries or more is sorted before its
    // entries are looked at: `firstRows`, when given, then receives the first
    // firstRowsCount records of the final order, complete, while the rest are
    // still being looked at.
    using FirstRows = std::function<void(std::vector<FileItem>)>;
    static constexpr std::size_t firstRowsThreshold = 20000;
    static constexpr std::size_t firstRowsCount = 1000;
    std::vector<FileItem> listDirectory(const Path& directory, bool showHidden,
                                        const FirstRows& firstRows = {}) const;
    // The folder's listing once its entries `names` changed: `listing` (an
    // earlier listDirectory of it) with only those names looked at again,
    // ending as listDirectory would list it now. Throws as listDirectory.
    std::vector<FileItem> updateListing(const Path& directory, const std::vector<FileItem>& listing,
                                        const std::vector<std::string>& names, bool showHidden) const;

    // --- Changing the file system. Names are raw bytes; a name that cannot
    // name an item ("", ".", "..", or one holding "/") throws
    // Error::fileWriteInvalidFileName and changes nothing.

    // Creates the folder `name` directly inside `folder`; a taken name throws
    // EEXIST (no other name is tried).
    Path createDirectory(const std::string& name, const Path& folder) const;
    // Creates an empty file; throws Error::fileWriteFileExists (516) when
    // anything, even a dangling link, holds the name, and
    // Error::fileWriteUnknown (512) when the file cannot be created otherwise.
    Path createFile(const std::string& name, const Path& folder) const;
    // Renames the item within its folder and returns its new location; a taken
    // name throws EEXIST (nothing is replaced). The item's own name is a no-op.
    // With `journalFile`, the rename is also written, ended, to a rename
    // journal of its own in Journal::folder() (so that undo outlives the
    // process) and that journal's path is put there (empty when none).
    Path rename(const Path& item, const std::string& newName, Path* journalFile = nullptr) const;

    // The sources, in order, whose name is already held in `folder` by any
    // directory entry (a dangling link too). Never throws.
    std::vector<Path> collisions(const std::vector<Path>& sources, const Path& folder) const;
    // `name` when nothing in `folder` holds it, otherwise the first free one of
    // "stem copy.ext", "stem copy 2.ext", "stem copy 3.ext", ..., where the
    // extension follows the name's last "." unless that dot is its first or
    // last character (".bashrc copy", "archive.tar copy.gz"). Never throws.
    std::string uniqueDestinationName(const std::string& name, const Path& folder) const;

    // --- Bulk rename, sizes and details ---

    // One item of a bulk rename: the item and its new name (raw bytes).
    struct RenamePair {
        Path url;
        std::string newName;
    };

    // Renames the items in two phases, through hidden temporary names
    // ".cvrename-<job id>-<n>" in each item's folder, so that a batch may
    // exchange or rotate names among its own items. Pairs whose new name is
    // empty or equal to the current name are left alone. Nothing is ever
    // replaced: a new name taken outside the batch fails with EEXIST. A new
    // name holding "/" or NUL, or equal to "." or "..", fails with EINVAL, and
    // a missing item with ENOENT, before anything moves.
    // The whole plan (old name, temporary, new name, inode) is written to a
    // rename journal in Journal::folder() and flushed before the first
    // rename, so that recoverRename can finish or undo a batch a crash cut
    // short; the folders are flushed before it returns. Returns the journal,
    // ended, for undo to mark (empty when it could not be written).
    // On the first failing move, every item still under a temporary name goes
    // back to its old name (or, when that is taken, on to its new name when
    // free), items already renamed keep their new names, and that first error
    // is thrown (path1 names the intended location). An item that can take
    // neither name stays hidden and its journal stays open, for the next start.
    Path applyBulkRename(const std::vector<RenamePair>& pairs) const;

    // Details of one item. A symbolic link is not followed for its name and
    // dates; it carries its target text, and its target's kind, size and
    // permissions where the target resolves. Throws when the item cannot be
    // read (for example when it is missing).
    FileInfo info(const Path& url) const;

    // Sets the item's permission bits (07777) to `mode`, following a final
    // symbolic link as chmod does. Throws filesystem_error naming the item
    // when refused (only the owner, or the superuser, may change them).
    void setPermissions(const Path& url, int mode) const;

    // Total size in bytes of the regular files below the folder, hidden
    // entries (and everything below hidden folders) left out, symbolic links
    // not followed, unreadable folders passed over. Never throws: a missing
    // folder gives 0. When cancelled, returns what it had counted so far.
    std::int64_t directorySize(const Path& folder, const JobControl* progress = nullptr) const;

    // Free bytes of the volume holding `url` available to the user, or none
    // when unknown (for example for a missing path).
    std::optional<std::int64_t> volumeAvailableCapacity(const Path& url) const;
    // Folder names compared exactly (case-sensitive, whole name).
    using NameSet = std::set<std::string, std::less<>>;

    // What the collecting walk found.
    struct RecursiveScanResult {
        std::vector<FileItem> items;  // in walk order
        bool truncated = false;       // the walk stopped before the end or left something out

        bool operator==(const RecursiveScanResult&) const = default;
    };

    // Folders whose contents the fuzzy finder's walk never enters.
    static inline const NameSet defaultIgnoredDirectoryNames{
        "Library", "node_modules", "Pods", "DerivedData", "Caches", "__pycache__"};

    // Receives one batch of the walk and whether the walk stopped early. It may
    // move the entries out; once it returns, the walk overwrites the batch's
    // entries with the next ones, reusing their storage.
    using BatchHandler = std::function<void(std::vector<FileItem>& batch, bool truncated)>;

    // Walks everything below `root` (not `root` itself) depth-first, each folder
    // before its contents, siblings in directory order. Symbolic links are never
    // followed (a link is delivered as a file; only `root` itself may be one).
    // Unless `showHidden`, entries whose name begins with "." are skipped with
    // everything below them. A folder named in `ignoredDirectoryNames` is
    // neither delivered nor entered. Unreadable folders are delivered but not
    // entered; nothing is thrown.
    //
    // Items carry `url`, `name` and `isDirectory`; size 0, the epoch and
    // `isSymbolicLink` false. `shouldContinue` is asked once per entry before any
    // work on it. `onBatch` gets each `batchSize` entries as they fill, and a
    // last call with the rest (possibly none): that last call alone may carry
    // `truncated` true, when `shouldContinue` answered false, `limit` entries
    // had been delivered with entries left, or part of the tree was left out
    // (a folder deeper than the descriptors the walk may hold open, a folder
    // whose reading failed half-way). Depth is otherwise unlimited: folders
    // are opened relative to their parent, never by a long path. A root that cannot be opened gives
    // one empty, non-truncated batch. Both callbacks run on the calling thread
    // and are not kept after the call returns; folders are read on a helper
    // thread at most a few thousand entries ahead, stopped when the walk ends.
    void enumerateRecursively(const Path& root, bool showHidden, int limit, int batchSize,
                              const NameSet& ignoredDirectoryNames, const std::function<bool()>& shouldContinue,
                              const BatchHandler& onBatch) const;

    // The same walk collected in one list (batches of `limit` entries);
    // `truncated` is the flag of the last delivery.
    RecursiveScanResult enumerateRecursively(const Path& root, bool showHidden, int limit,
                                             const NameSet& ignoredDirectoryNames,
                                             const std::function<bool()>& shouldContinue) const;
};

// Sorts records folders first, then by name in the standard order (stable).
void sortFoldersFirstByName(std::vector<FileItem>& items);

}  // namespace corvane
