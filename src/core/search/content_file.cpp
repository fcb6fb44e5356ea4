#include "core/search/content_file.h"

#include <fcntl.h>

#include <cerrno>

#include "core/support/handles.h"

namespace corvane {

ContentFile openContentFile(const char* path, bool followLinks)
{
    ContentFile file;
    // Non-blocking only until it is known to be a regular file.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    FileDescriptor fd(::open(path, flags));
    if (!fd.valid()) {
        if (errno != ELOOP && errno != ENOENT)
            file.error = errno;
        return file;
    }
    if (::fstat(fd.get(), &file.st) != 0) {
        file.error = errno;
        return file;
    }
    if (!S_ISREG(file.st.st_mode))
        return file;
    // FUSE and network file systems may answer a non-blocking read with EAGAIN.
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        file.error = errno;
        return file;
    }
    file.fd = fd.release();
    return file;
}

}  // namespace corvane
