#include "core/filesystem/move_no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace corvane {

int moveNoReplace(const Path& from, const Path& to) noexcept
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // Some file systems (older network and FUSE ones) lack the atomic flag:
    // check, then rename. The gap between the two is unavoidable there.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    if (::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    return errno;
}

}  // namespace corvane
