#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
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

    // Folder names compared exactly (case-sensitive, whole name).
    using NameSet = std::set<std::string, std::less<>>;

    // What the collecting walk found.
    struct RecursiveScanResult {
        std::vector<FileItem> items;  // in walk order
        bool truncated = false;       // the walk stopped before the end (limit or cancellation)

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
    // `truncated` true, when `shouldContinue` answered false or `limit` entries
    // had been delivered with entries left. A root that cannot be opened gives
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
