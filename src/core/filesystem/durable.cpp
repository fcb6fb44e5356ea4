/*
 * Wraps the Linux calls that flush either a folder's own entries or a whole file system to disk.
 * It also reads an item's inode or identity without following a final link. Each flush returns 0
 * or the errno of the failing open or flush, and the descriptor handle closes on return.
 */
#include "core/filesystem/durable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "core/support/handles.h"

namespace corvane {

int syncFolder(const Path& folder) noexcept
{
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

int syncFileSystemOf(const Path& path) noexcept
{
    // O_NONBLOCK keeps the open from waiting when the path names a FIFO with no writer.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return errno;
    return ::syncfs(fd.get()) == 0 ? 0 : errno;
}

std::uint64_t inodeAt(const Path& path) noexcept
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_ino) : 0;
}

ItemIdentity identityAt(const Path& path) noexcept
{
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_CTIME, &sx) != 0)
        return {};
    // Where no birth time is reported, the change time stands in. Both are turned into
    // nanoseconds: 3 s and 5 ns give 3000000005.
    const statx_timestamp& born = (sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime : sx.stx_ctime;
    return {std::uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor)), std::uint64_t(sx.stx_ino),
            std::int64_t(born.tv_sec) * 1'000'000'000 + born.tv_nsec};
}

}  // namespace corvane
