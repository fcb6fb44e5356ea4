// The operations of FileSystemService that change the file system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "core/filesystem/errors.h"
#include "core/filesystem/durable.h"
#include "core/filesystem/file_system_service.h"
#include "core/journal/job_journal.h"
#include "core/transfers/item_transfer.h"
#include "core/trash/trash.h"

namespace corvane {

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

void checkName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos)
        throwError(Error::fileWriteInvalidFileName, "invalid name", Path(name));
}

Path parentOf(const Path& path)
{
    const Path parent = path.parent_path();
    return parent.empty() ? Path(".") : parent;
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
    const auto itemFolder = ItemTransfer::resolvedPath(parentOf(item));
    if (!folder || !itemFolder)
        return false;
    const std::string prefix = *folder == "/" ? *folder : *folder + "/";
    return (*itemFolder + "/").compare(0, prefix.size(), prefix) == 0;
}

std::string freeName(const std::string& name, const Path& folder)
{
    if (!holdsName(folder / name))
        return name;
    ItemTransfer::NameParts parts = ItemTransfer::splitExtension(name);
    // An extension too long to keep beside any stem is part of the stem.
    if (parts.extension.size() + 32 >= NAME_MAX) {
        parts.stem = name;
        parts.extension.clear();
    }
    // Long names lose the end of their stem, never the suffix or the
    // extension, so that every candidate still fits in a file name.
    const auto candidate = [&parts](const std::string& suffix) {
        const std::string tail = parts.extension.empty() ? suffix : suffix + "." + parts.extension;
        return ItemTransfer::shortenedStem(parts.stem, NAME_MAX - tail.size()) + tail;
    };
    std::string name2 = candidate(" copy");
    for (std::uint64_t n = 2; holdsName(folder / name2); ++n)
        name2 = candidate(" copy " + std::to_string(n));
    return name2;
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
    if (operation == Operation::move && sameFolder(parentOf(source), folder))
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
        freeDestination = [&] { return folder / freeName(name, folder); };
    return TransferOutcome::completed(transferItem(operation, source, destination, control, freeDestination));
}

}  // namespace

Path FileSystemService::createDirectory(const std::string& name, const Path& folder) const
{
    checkName(name);
    const Path path = folder / name;
    if (::mkdir(path.c_str(), 0777) != 0)
        throwErrno("cannot create folder", path);
    return path;
}

Path FileSystemService::createFile(const std::string& name, const Path& folder) const
{
    checkName(name);
    const Path path = folder / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        throwError(errno == EEXIST ? Error::fileWriteFileExists : Error::fileWriteUnknown, "cannot create file",
                   path);
    }
    if (::close(fd) != 0)
        throwError(Error::fileWriteUnknown, "cannot create file", path);
    return path;
}

Path FileSystemService::rename(const Path& item, const std::string& newName, Path* journalFile) const
{
    checkName(newName);
    const Path source = ItemTransfer::withoutTrailingSlash(item);
    if (journalFile != nullptr)
        journalFile->clear();
    if (lastComponent(source) == newName)
        return source;
    const Path destination = source.parent_path() / newName;
    if (journalFile == nullptr) {
        ItemTransfer::renameNoReplace(source, destination);
        return destination;
    }
    // A one-step plan: a single rename needs no temporary, but recording it
    // as a batch of one lets undo and recovery treat both alike. Not flushed:
    // losing the last undo step to a power cut costs nothing on the disk.
    JobJournal journal(JournalKind::rename, {});
    journal.plan(0, source, Journal::temporaryName(".cvrename-", journal.id(), "0"), newName, inodeAt(source));
    try {
        ItemTransfer::renameNoReplace(source, destination);
    } catch (...) {
        journal.ended(JournalEnd::failed);
        throw;
    }
    journal.ended(JournalEnd::finished);
    if (journal.ok())
        *journalFile = journal.file();
    return destination;
}

Path FileSystemService::copy(const Path& item, const Path& folder, const JobControl* control) const
{
    const Path source = ItemTransfer::withoutTrailingSlash(item);
    const Path destination = folder / lastComponent(source);
    ItemTransfer::copyItem(source, destination, control);
    return destination;
}

Path FileSystemService::move(const Path& item, const Path& folder, const JobControl* control) const
{
    const Path source = ItemTransfer::withoutTrailingSlash(item);
    const Path destination = folder / lastComponent(source);
    ItemTransfer::moveItem(source, destination, control);
    return destination;
}

std::vector<Path> FileSystemService::collisions(const std::vector<Path>& sources, const Path& folder) const
{
    std::vector<Path> result;
    for (const Path& source : sources) {
        if (holdsName(folder / lastComponent(source)))
            result.push_back(source);
    }
    return result;
}

std::string FileSystemService::uniqueDestinationName(const std::string& name, const Path& folder) const
{
    return freeName(name, folder);
}

TransferOutcome FileSystemService::copy(const Path& item, const Path& folder, ConflictResolution resolution,
                                        const JobControl* control) const
{
    return transfer(Operation::copy, item, folder, resolution, control);
}

TransferOutcome FileSystemService::move(const Path& item, const Path& folder, ConflictResolution resolution,
                                        const JobControl* control) const
{
    return transfer(Operation::move, item, folder, resolution, control);
}

Path FileSystemService::moveToTrash(const Path& item) const
{
    return Trash::moveToTrash(item);
}

void FileSystemService::restoreFromTrash(const Path& trashedItem, const Path& originalPath,
                                         const JobControl* control) const
{
    Trash::restore(trashedItem, originalPath, control);
}

Path FileSystemService::duplicate(const Path& item, const JobControl* control) const
{
    const Path source = ItemTransfer::withoutTrailingSlash(item);
    const Path folder = parentOf(source);
    const Path destination = folder / freeName(lastComponent(source), folder);
    ItemTransfer::copyItem(source, destination, control);
    return destination;
}

std::int64_t FileSystemService::transferByteCount(const std::vector<Path>& items) const
{
    return ItemTransfer::byteCount(items);
}

}  // namespace corvane
