#include "core/transfers/item_transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include <QUuid>

#include "core/filesystem/errors.h"
#include "core/filesystem/item_paths.h"
#include "core/support/handles.h"
#include "core/transfers/item_copier.h"
#include "core/transfers/verify_copy.h"

namespace corvane::ItemTransfer {

namespace {

namespace fs = std::filesystem;

std::string temporaryName(const JobControl* control)
{
    if (control && control->temporaryName)
        return control->temporaryName();
    return std::string(copyTemporaryPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

void tell(const JobControl* control, JobControl::Phase phase, const Path& path)
{
    if (control)
        control->tell(phase, path);
}

// Hands each entry of the folder `name` in `parentFd` (opened without
// following a link) to `visit(folderFd, entryName, entryPath)`, for a removal
// that empties it; errors name `path`. The folder is closed on return.
template <typename Visit>
void forEachEntryToRemove(int parentFd, const char* name, const Path& path, Visit visit)
{
    FileDescriptor fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        throwErrno("cannot remove", path);
    DirHandle dir(::fdopendir(fd.get()));
    if (!dir)
        throwErrno("cannot remove", path);
    fd.release();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0)
                throwErrno("cannot remove", path);
            return;
        }
        if (!isDotOrDotDot(entry->d_name))
            visit(::dirfd(dir.get()), entry->d_name, path / entry->d_name);
    }
}

void removeAt(int parentFd, const char* name, const Path& path, Permissions permissions)
{
    struct stat st;
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        throwErrno("cannot remove", path);
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parentFd, name, 0) != 0 && errno != ENOENT)
            throwErrno("cannot remove", path);
        return;
    }
    if (permissions == Permissions::makeWritable)
        ::fchmodat(parentFd, name, S_IRWXU, 0);
    forEachEntryToRemove(parentFd, name, path, [permissions](int folderFd, const char* entry, const Path& entryPath) {
        removeAt(folderFd, entry, entryPath, permissions);
    });
    if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
        throwErrno("cannot remove", path);
}

bool changedSince(const Taken& taken, const struct stat& st)
{
    if (taken.device != st.st_dev || taken.inode != st.st_ino)
        return true;
    // A folder's own date moves with every entry added or removed; its
    // entries are checked one by one instead.
    return !S_ISDIR(st.st_mode)
        && (taken.size != st.st_size || taken.modified.tv_sec != st.st_mtim.tv_sec
            || taken.modified.tv_nsec != st.st_mtim.tv_nsec);
}

// The source side of a move across file systems: removes the entry when it
// is still what was copied, and of a folder only the entries that were; the
// rest stays where it is. An entry that appeared or changed since it was
// copied is told to `control` (one the user skipped is not told again).
// True when the entry is gone.
bool removeTaken(int parentFd, const char* name, const Path& path, const Path& item, const TakenEntries& taken,
                 const JobControl* control)
{
    struct stat st;
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true;
        throwErrno("cannot remove", path);
    }
    const auto found = taken.find(path.native());
    if (found != taken.end() && !found->second.copied)
        return false;
    if (found == taken.end() || changedSince(found->second, st)) {
        if (control && control->entryLeft) {
            const fs::filesystem_error left("left at the source", path, make_error_code(Error::leftAtSource));
            control->entryLeft(path, namedWithin(left, item, item));
        }
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parentFd, name, 0) != 0 && errno != ENOENT)
            throwErrno("cannot remove", path);
        return true;
    }
    bool emptied = true;
    forEachEntryToRemove(parentFd, name, path, [&](int folderFd, const char* entry, const Path& entryPath) {
        emptied &= removeTaken(folderFd, entry, entryPath, item, taken, control);
    });
    if (!emptied)
        return false;
    if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
        throwErrno("cannot remove", path);
    return true;
}

std::int64_t byteCountAt(int parentFd, const char* name)
{
    struct stat st;
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return st.st_size;
    if (!S_ISDIR(st.st_mode))
        return 0;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DirHandle dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return 0;
    }
    std::int64_t total = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!isDotOrDotDot(entry->d_name))
            total += byteCountAt(::dirfd(dir.get()), entry->d_name);
    }
    return total;
}

// Makes what was written to the file system holding `item` durable: its
// data, its folders' entries and its name. One syncfs per item costs one
// flush, where fsync of each file would cost one per file.
void makeDurable(const Path& item)
{
    FileDescriptor folder(::open(containingFolder(item).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || ::syncfs(folder.get()) != 0)
        throwErrno("cannot write", item);
}

// How often a placement takes the next free name before giving up: only a
// folder filling with that very name faster than we look could exhaust it.
constexpr int maxPlacementAttempts = 1000;

}  // namespace

void removeQuietly(const Path& path) noexcept
{
    try {
        removeTree(path, Permissions::makeWritable);
    } catch (...) {
        // Cleaning up after a failure must not hide the failure itself.
    }
}

void checkNotIntoItself(const Path& source, const Path& folder)
{
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    const auto resolvedSource = resolvedPath(source);
    const auto resolvedFolder = resolvedPath(folder);
    if (!resolvedSource || !resolvedFolder)
        return;
    const std::string& s = *resolvedSource;
    const std::string& f = *resolvedFolder;
    const bool inside = f == s
        || (f.size() > s.size() && f.compare(0, s.size(), s) == 0 && (s == "/" || f[s.size()] == '/'));
    if (inside)
        throw fs::filesystem_error("cannot copy or move into itself", source, folder,
                                   make_error_code(Error::folderIntoItself));
}

void checkCancelled(const JobControl* control, const Path& item)
{
    if (control)
        control->checkpoint(item);
}

namespace {

// copyToTemporary, recording in `taken` (when given) what it copied.
Path copyTaking(const Path& source, const Path& destination, const JobControl* control, TakenEntries* taken)
{
    const Path src = withoutTrailingSlash(source);
    const Path folder = containingFolder(destination);
    checkNotIntoItself(src, folder);

    const std::string name = lastComponent(src);
    FileDescriptor srcDir(::open(containingFolder(src).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!srcDir.valid())
        throwErrno("cannot copy", src);
    struct stat st;
    if (::fstatat(srcDir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throwErrno("cannot copy", src);
    FileDescriptor dstDir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dstDir.valid())
        throwErrno("cannot copy into folder", folder);

    const std::string temporary = temporaryName(control);
    const Path temporaryPath = folder / temporary;
    tell(control, JobControl::Phase::copying, temporaryPath);
    Copier copier(control, src, temporaryPath, destination, taken);
    try {
        copier.copyEntry(srcDir.get(), name.c_str(), st, dstDir.get(), temporary.c_str(), src, temporaryPath);
        if (control && control->verifyCopies)
            verifyCopy(src, temporaryPath, destination, control);
    } catch (const fs::filesystem_error& error) {
        removeQuietly(temporaryPath);
        throwNamedWithin(error, src, destination);
    } catch (...) {
        removeQuietly(temporaryPath);
        throw;
    }
    return temporaryPath;
}

// copyItem, recording in `taken` what it copied.
Path copyItemTaking(const Path& source, const Path& destination, const JobControl* control,
                    const FreeDestination& freeDestination, TakenEntries* taken, const MakeRoom& makeRoom = {})
{
    // Fail before copying anything when the name is already taken (and is
    // not about to be freed).
    Path target = destination;
    struct stat st;
    if (!makeRoom && ::lstat(target.c_str(), &st) == 0) {
        if (!freeDestination) {
            errno = EEXIST;
            throwErrno("cannot copy", target);
        }
        target = freeDestination();
    }
    const Path temporary = copyTaking(source, target, control, taken);
    if (makeRoom) {
        try {
            makeRoom();
            // The new item's data on the disk before it takes the name the
            // old one left (one flush, which also keeps the old one's trash
            // entry): a power cut must not leave an empty file under the name
            // and the old version hidden in the trash.
            makeDurable(temporary);
        } catch (...) {
            removeQuietly(temporary);
            throw;
        }
    }
    const Path placed = placeTemporary(temporary, target, freeDestination);
    tell(control, JobControl::Phase::placed, placed);
    return placed;
}

bool onSameDevice(const Path& item, const Path& folder)
{
    struct stat a;
    struct stat b;
    return ::lstat(item.c_str(), &a) == 0 && ::stat(folder.c_str(), &b) == 0 && a.st_dev == b.st_dev;
}

}  // namespace

Path copyToTemporary(const Path& source, const Path& destination, const JobControl* control)
{
    return copyTaking(source, destination, control, nullptr);
}

Path placeTemporary(const Path& temporary, const Path& destination, const FreeDestination& freeDestination)
{
    Path target = destination;
    for (int attempt = 1;; ++attempt) {
        try {
            renameNoReplace(temporary, target);
            return target;
        } catch (const fs::filesystem_error& error) {
            if (error.code() == std::errc::file_exists && freeDestination && attempt < maxPlacementAttempts) {
                target = freeDestination();
                continue;
            }
            removeQuietly(temporary);
            throw fs::filesystem_error("cannot copy", target, error.code());
        }
    }
}

Path copyItem(const Path& source, const Path& destination, const JobControl* control,
              const FreeDestination& freeDestination, const MakeRoom& makeRoom)
{
    return copyItemTaking(source, destination, control, freeDestination, nullptr, makeRoom);
}

namespace {

// The partial copy opened for writing. Only a regular file of our own,
// linked nowhere else, is continued: writing into another's file or a
// second name of one would change it there too. Anything else under the
// name is removed and the copy starts from nothing. -1 with errno set on
// failure.
int openPartial(const Path& temporary)
{
    FileDescriptor out(::open(temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!out.valid() || ::fstat(out.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    if (st.st_uid == ::geteuid() && st.st_nlink == 1)
        return out.release();
    out.close();
    if (::unlink(temporary.c_str()) != 0)
        return -1;
    return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

void continueCopy(const Path& source, const Path& temporary, const JobControl* control)
{
    try {
        FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!in.valid())
            throwErrno("cannot open", source);
        FileDescriptor out(openPartial(temporary));
        struct stat st;
        if (!out.valid() || ::fstat(out.get(), &st) != 0)
            throwErrno("cannot write", temporary);
        Copier copier(control, source, temporary, temporary, nullptr);
        copier.continueFile(in.get(), out.get(), st.st_size, source, temporary);
        if (out.close() != 0)
            throwErrno("cannot write", temporary);
    } catch (...) {
        removeQuietly(temporary);
        throw;
    }
}

Path moveItem(const Path& source, const Path& destination, const JobControl* control,
              const FreeDestination& freeDestination, const MakeRoom& makeRoom)
{
    const Path src = withoutTrailingSlash(source);
    checkNotIntoItself(src, containingFolder(destination));
    checkCancelled(control, src);
    // Within one file system the item is whole at once: the taken name is
    // freed right before the rename. Across file systems only once the copy
    // is complete, below.
    MakeRoom beforeCopyPlaced = makeRoom;
    if (makeRoom && onSameDevice(src, containingFolder(destination))) {
        makeRoom();
        beforeCopyPlaced = {};
    }
    Path target = destination;
    for (int attempt = 1;; ++attempt) {
        try {
            renameNoReplace(src, target);
            tell(control, JobControl::Phase::placed, target);
            return target;
        } catch (const fs::filesystem_error& error) {
            if (error.code() == std::errc::cross_device_link)
                break;
            if (error.code() == std::errc::file_exists && freeDestination && attempt < maxPlacementAttempts) {
                target = freeDestination();
                continue;
            }
            throw;
        }
    }
    // Another file system: the source goes only once the copy is complete
    // and on the disk, not merely in the page cache, and only as far as it
    // was copied.
    TakenEntries taken;
    const Path placed = copyItemTaking(src, target, control, freeDestination, &taken, beforeCopyPlaced);
    try {
        makeDurable(placed);
    } catch (...) {
        removeQuietly(placed);
        throw;
    }
    tell(control, JobControl::Phase::durable, placed);
    tell(control, JobControl::Phase::removing, src);
    try {
        FileDescriptor parent(::open(containingFolder(src).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent.valid())
            throwErrno("cannot remove", src);
        removeTaken(parent.get(), lastComponent(src).c_str(), src, src, taken, control);
    } catch (const fs::filesystem_error& error) {
        throwNamedWithin(error, src, src);
    }
    tell(control, JobControl::Phase::removed, src);
    return placed;
}

void removeTree(const Path& path, Permissions permissions)
{
    const Path item = withoutTrailingSlash(path);
    FileDescriptor parent(::open(containingFolder(item).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        throwErrno("cannot remove", item);
    removeAt(parent.get(), lastComponent(item).c_str(), item, permissions);
}

std::int64_t byteCount(const std::vector<Path>& items)
{
    std::int64_t total = 0;
    for (const Path& item : items)
        total += byteCountAt(AT_FDCWD, withoutTrailingSlash(item).c_str());
    return total;
}

}  // namespace corvane::ItemTransfer
