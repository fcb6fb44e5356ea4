#include "core/jobs/file_transfers.h"

#include <sys/stat.h>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/filesystem/item_paths.h"
#include "core/transfers/item_transfer.h"
#include "core/trash/trash.h"

namespace corvane::FileTransfers {

namespace {

namespace fs = std::filesystem;

enum class Operation { copy, move };

// Any directory entry holds a name, a dangling link too: the copy or move
// that would use the name fails on it just the same.
bool holdsName(const Path& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool sameFolder(const Path& a, const Path& b)
{
    const auto ra = ItemTransfer::resolvedPath(a);
    const auto rb = ItemTransfer::resolvedPath(b);
    if (ra && rb)
        return *ra == *rb;
    return a.lexically_normal() == b.lexically_normal();
}

// Both names lead to one directory entry (or to one file through hard links).
bool sameItem(const Path& a, const Path& b)
{
    struct stat sa;
    struct stat sb;
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

// `container` is a folder (not a link to one) with `item` somewhere inside.
bool contains(const Path& container, const Path& item)
{
    struct stat st;
    if (::lstat(container.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const auto folder = ItemTransfer::resolvedPath(container);
    const auto itemFolder = ItemTransfer::resolvedPath(containingFolder(item));
    if (!folder || !itemFolder)
        return false;
    const std::string prefix = *folder == "/" ? *folder : *folder + "/";
    return (*itemFolder + "/").compare(0, prefix.size(), prefix) == 0;
}

Path transferItem(Operation operation, const Path& source, const Path& destination, const JobControl* control,
                  const ItemTransfer::FreeDestination& freeDestination = {},
                  const ItemTransfer::MakeRoom& makeRoom = {})
{
    if (operation == Operation::copy)
        return ItemTransfer::copyItem(source, destination, control, freeDestination, makeRoom);
    return ItemTransfer::moveItem(source, destination, control, freeDestination, makeRoom);
}

TransferOutcome replaceItem(Operation operation, const Path& source, const Path& destination,
                            const JobControl* control)
{
    // Replacing an item with itself would trash the only copy.
    if (sameItem(source, destination))
        return TransferOutcome::skipped();
    if (contains(destination, source))
        throw fs::filesystem_error("cannot replace", destination, source,
                                   make_error_code(Error::replaceContainingFolder));
    // The old item goes only once the new one is ready to take its name, so
    // that a failed or killed copy leaves it where it was.
    Path trashed;
    const auto makeRoom = [&] {
        if (control)
            control->tell(JobControl::Phase::replacing, destination);
        trashed = Trash::moveToTrash(destination);
        if (control)
            control->tell(JobControl::Phase::replaced, trashed);
    };
    try {
        transferItem(operation, source, destination, control, {}, makeRoom);
    } catch (...) {
        if (!trashed.empty()) {
            try {
                Trash::restore(trashed, destination);
            } catch (...) {
                // It stays in the trash, still recoverable; the transfer's own
                // error is the one to report.
            }
        }
        throw;
    }
    return TransferOutcome::completed(destination, trashed);
}

TransferOutcome transfer(Operation operation, const Path& item, const Path& folder, ConflictResolution resolution,
                         const JobControl* control)
{
    const Path source = ItemTransfer::withoutTrailingSlash(item);
    // A vanished source must not cost the destination its item under replace.
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0)
        throwErrno(operation == Operation::copy ? "cannot copy" : "cannot move", source);
    if (operation == Operation::move && sameFolder(containingFolder(source), folder))
        return TransferOutcome::skipped();
    ItemTransfer::checkNotIntoItself(source, folder);
    ItemTransfer::checkCancelled(control, source);

    const std::string name = lastComponent(source);
    const Path destination = folder / name;
    if (holdsName(destination)) {
        if (resolution == ConflictResolution::skip)
            return TransferOutcome::skipped();
        if (resolution == ConflictResolution::replace)
            return replaceItem(operation, source, destination, control);
    }
    // Under keepBoth a name taken while the item was on its way (a second
    // transfer into this folder placed its item first) gives way to the next
    // free one; the other resolutions were decided on what the folder held.
    ItemTransfer::FreeDestination freeDestination;
    if (resolution == ConflictResolution::keepBoth)
        freeDestination = [&] { return folder / FileSystemService().uniqueDestinationName(name, folder); };
    return TransferOutcome::completed(transferItem(operation, source, destination, control, freeDestination));
}

}  // namespace

Path copy(const Path& item, const Path& folder, const JobControl* control)
{
    const Path source = withoutTrailingSlash(item);
    const Path destination = folder / lastComponent(source);
    ItemTransfer::copyItem(source, destination, control);
    return destination;
}

Path move(const Path& item, const Path& folder, const JobControl* control)
{
    const Path source = withoutTrailingSlash(item);
    const Path destination = folder / lastComponent(source);
    ItemTransfer::moveItem(source, destination, control);
    return destination;
}

TransferOutcome copy(const Path& item, const Path& folder, ConflictResolution resolution, const JobControl* control)
{
    return transfer(Operation::copy, item, folder, resolution, control);
}

TransferOutcome move(const Path& item, const Path& folder, ConflictResolution resolution, const JobControl* control)
{
    return transfer(Operation::move, item, folder, resolution, control);
}

Path duplicate(const Path& item, const JobControl* control)
{
    const Path source = withoutTrailingSlash(item);
    const Path folder = containingFolder(source);
    const Path destination = folder / FileSystemService().uniqueDestinationName(lastComponent(source), folder);
    ItemTransfer::copyItem(source, destination, control);
    return destination;
}

std::int64_t byteCount(const std::vector<Path>& items)
{
    return ItemTransfer::byteCount(items);
}

}  // namespace corvane::FileTransfers
