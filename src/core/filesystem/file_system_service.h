#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/archive/zip_names.h"
#include "core/listing/file_item.h"
#include "core/transfers/transfer_types.h"

namespace corvane {

// Every file system operation of the core. Stateless: construct one where it is
// needed; every method is synchronous and may run on any thread. Failures are
// the operating system's errors, thrown as std::filesystem::filesystem_error
// (see core/errors.h for the few errors Corvane makes itself).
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

    // Copy and move into `folder` under the item's own name, without conflict
    // handling: a taken name throws EEXIST. Both return the destination.
    // A copy works like `cp -a` (links copied as links, permissions, owners
    // where allowed, times, extended attributes, hard links and holes kept)
    // and appears under its name only once complete: a failed or cancelled
    // copy leaves nothing behind. A move is a rename within one file system;
    // across file systems the item is copied completely first and the source
    // removed after. Moving or copying a folder into itself or below itself
    // throws Error::folderIntoItself before anything changes.
    Path copy(const Path& item, const Path& folder, const JobControl* control = nullptr) const;
    Path move(const Path& item, const Path& folder, const JobControl* control = nullptr) const;

    // The sources, in order, whose name is already held in `folder` by any
    // directory entry (a dangling link too). Never throws.
    std::vector<Path> collisions(const std::vector<Path>& sources, const Path& folder) const;
    // `name` when nothing in `folder` holds it, otherwise the first free one of
    // "stem copy.ext", "stem copy 2.ext", "stem copy 3.ext", ..., where the
    // extension follows the name's last "." unless that dot is its first or
    // last character (".bashrc copy", "archive.tar copy.gz"). Never throws.
    std::string uniqueDestinationName(const std::string& name, const Path& folder) const;

    // Copy and move with conflict handling. When the name is free, or under
    // keepBoth, the item arrives and the result is completed(destination).
    // skip leaves everything untouched. replace copies the item next to the
    // existing one first, then moves that to the trash and gives the copy its
    // name; if placing fails the old item is put back from the trash. Returns skipped without touching anything when a move's
    // source already lies in `folder` (symbolic links resolved), and when
    // replace would replace the item with itself. Throws
    // Error::replaceContainingFolder when the item to be replaced contains the
    // source. A missing source throws before anything changes.
    TransferOutcome copy(const Path& item, const Path& folder, ConflictResolution resolution,
                         const JobControl* control = nullptr) const;
    TransferOutcome move(const Path& item, const Path& folder, ConflictResolution resolution,
                         const JobControl* control = nullptr) const;

    // Moves the item to the trash (see Trash::moveToTrash) and returns where it
    // lies there.
    Path moveToTrash(const Path& item) const;
    // Puts a trashed item back at `originalPath` and removes its trash entry
    // (see Trash::restore); the inverse of moveToTrash.
    void restoreFromTrash(const Path& trashedItem, const Path& originalPath,
                          const JobControl* control = nullptr) const;
    // Copies the item next to itself under uniqueDestinationName's first free
    // name ("notes copy.txt") and returns the copy's location.
    Path duplicate(const Path& item, const JobControl* control = nullptr) const;

    // The bytes of file data a copy of the items writes (regular files, below
    // folders too, hidden ones included, links not followed): the total that
    // JobControl::report counts towards. Unreadable parts count 0.
    std::int64_t transferByteCount(const std::vector<Path>& items) const;
    // --- Bulk rename, archives, sizes and details ---

    // Long work (compress, extract, folder sizes) takes a JobControl: it
    // checks cancellation and pauses between entries and between chunks of a
    // large file (a cancelled compress or unzip throws filesystem_error with
    // std::errc::operation_canceled) and reports the work done with its total
    // (bytes, or -1 when the total is unknown) on the working thread.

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

    // Writes a zip archive of the items (all in one folder) at `archive`:
    // entries are named relative to that folder, folders are stored
    // recursively, symbolic links as links; other special files are left out.
    // Names are stored as raw bytes, flagged as UTF-8 when they are valid UTF-8.
    // The archive is written under a hidden temporary name next to it and
    // renamed into place at the end, so a failure or cancellation leaves no
    // partial archive. An existing item at `archive` is never replaced
    // (EEXIST). Nothing happens for an empty list. A failure throws the
    // operating system's error naming the item that could not be read or the
    // archive that could not be written; Error::fileWriteUnknown (naming the
    // archive, or an item that changed while it was read) only when nothing
    // better is known; operation_canceled when cancelled.
    void compress(const std::vector<Path>& items, const Path& archive,
                  const JobControl* progress = nullptr) const;

    // Extracts a zip archive into `destination` (created when missing). Never
    // writes outside it: an entry with an absolute name, a ".." component, a
    // path through a symbolic link or one below a file (the archive's own or
    // one already there, which is never deleted to make room for a folder)
    // stops the extraction with Error::fileReadCorruptFile. Before anything is written the archive's
    // central directory is read: an archive without one (cut off), with
    // entries that overlap in the file or that is otherwise malformed fails
    // as corrupt; one with encrypted entries or an encrypted directory fails
    // with Error::archiveEncrypted; one whose declared sizes add up to more
    // than the destination's free space fails with NotEnoughSpaceError.
    // Leading data (a self-extracting stub) is passed over. Only folders,
    // links and regular files are extracted, each at the size the central
    // directory gives: an entry of another type, or whose local header or data
    // (a CRC, a size) disagree, fails as corrupt naming it. The operating system's errors (an unreadable
    // archive, a read-only destination, a full disk) pass through naming the
    // archive, the destination or the entry. The file being written when a
    // failure strikes is removed; whatever was extracted before stays. An
    // existing item is never replaced: an entry whose name is taken (other
    // than a folder onto a folder) stops it with EEXIST naming that item.
    // Names made on Unix keep their bytes; see ZipDirectoryEntry::extractName
    // for the others, read with `legacyNames`.
    void unzip(const Path& archive, const Path& destination, const JobControl* progress = nullptr,
               LegacyNameEncoding legacyNames = LegacyNameEncoding::cp437) const;

    // Extracts a tar archive (plain or compressed with gzip, bzip2, xz or
    // zstd), a 7z or a rar archive into `destination`, under the rules of
    // unzip: nothing outside the destination, nothing replaced, only folders,
    // links (hard links only to a file the archive put there) and regular
    // files; an unreadable or damaged archive or entry fails as corrupt. These
    // formats declare no sizes up front, so free space is not checked first.
    void extractStream(const Path& archive, const Path& destination, const JobControl* progress = nullptr) const;

    // The distinct first components of the entries' names, in archive order,
    // at most `limit` of them. Throws as extracting would when the archive
    // cannot be read or holds a name that reaches outside.
    std::vector<std::string> archiveTopLevelNames(const Path& archive, std::size_t limit,
                                                  LegacyNameEncoding legacyNames = LegacyNameEncoding::cp437) const;

    // Where extracting `archive` into `folder` puts its contents: an archive
    // whose entries share one top-level item places that item as it is; one
    // with several gets a new folder named after the archive, made free with
    // " copy", " copy 2"... `taken` tells that the single item's name is
    // already used in `folder` (the question to ask before extracting).
    struct ExtractionTarget {
        std::string name;
        bool singleItem = false;
        bool taken = false;
        bool operator==(const ExtractionTarget&) const = default;
    };
    ExtractionTarget extractionTarget(const Path& archive, const Path& folder,
                                      LegacyNameEncoding legacyNames = LegacyNameEncoding::cp437) const;

    // The item of `archive` stored under `name` (as extractionTarget names
    // it): a folder, or a file with its stored size, with its stored date. A
    // folder the archive holds only the contents of is dated as the archive.
    // For the question asked when the name is taken. Throws as extracting
    // would when the archive cannot be read.
    struct ArchivedItem {
        bool isDirectory = false;
        std::int64_t size = 0;
        TimePoint modified;
        bool operator==(const ArchivedItem&) const = default;
    };
    ArchivedItem archivedItem(const Path& archive, const std::string& name,
                              LegacyNameEncoding legacyNames = LegacyNameEncoding::cp437) const;

    // Extracts any archive ArchiveNames::kindOf recognises into `folder` as
    // extractionTarget describes. Everything is first written into a hidden
    // folder ".cvextract-<job id>-<n>" inside `folder`, flushed to the disk,
    // and moved into place at the end, so a failure or cancellation leaves
    // nothing behind. When the single item's name is taken, `resolution`
    // decides as for copies: replace moves the existing item to the trash
    // (and puts it back if the move in fails), keepBoth gives a free name,
    // skip extracts nothing. Returns the placed item, or nothing when skipped
    // or empty. Each step goes to an extract journal in Journal::folder()
    // (see ArchivePlace::extractRecorded), ended before it returns or throws,
    // whose path is put in `journalFile` as soon as it exists (empty when it
    // could not be written).
    std::optional<Path> extractArchive(const Path& archive, const Path& folder, ConflictResolution resolution,
                                       const JobControl* progress = nullptr,
                                       LegacyNameEncoding legacyNames = LegacyNameEncoding::cp437,
                                       Path* journalFile = nullptr) const;

    // Where compressing `items` into `folder` puts the archive: the single
    // item's name without its extension plus ".zip", or "Archive.zip" for
    // several, made free with " copy", " copy 2"... .
    Path archiveDestination(const std::vector<Path>& items, const Path& folder) const;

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
