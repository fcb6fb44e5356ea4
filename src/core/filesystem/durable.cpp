#include "core/filesystem/durable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/filesystem/handles.h"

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

}  // namespace corvane
