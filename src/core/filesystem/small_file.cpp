#include "core/filesystem/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/support/handles.h"

namespace corvane {

std::optional<std::string> readSmallFile(int folder, const char* name, std::size_t limit, FinalLink link)
{
    // Non-blocking so that opening a FIFO does not wait for a writer.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (link == FinalLink::refuse ? O_NOFOLLOW : 0);
    const FileDescriptor fd(::openat(folder, name, flags));
    if (!fd.valid())
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) > limit)
        return std::nullopt;
    const std::size_t size = std::size_t(st.st_size);
    std::string text;
    text.reserve(size);
    char buffer[4096];
    bool waits = false;
    // A read that brings the size fstat gave is the whole file: asking again
    // only to learn of its end costs a call per file, in a listing of many.
    while (text.empty() || text.size() < size) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // FUSE and network file systems may answer a non-blocking read of a
        // regular file with EAGAIN: from here on it may wait.
        if (n < 0 && errno == EAGAIN && !waits) {
            const int status = ::fcntl(fd.get(), F_GETFL);
            if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
                return std::nullopt;
            waits = true;
            continue;
        }
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        text.append(buffer, std::size_t(n));
        if (text.size() > limit)  // it grew while read
            return std::nullopt;
    }
    return text;
}

}  // namespace corvane
