#include "core/search/content_file.h"

#include <fcntl.h>

#include <cerrno>

#include "core/filesystem/handles.h"

namespace corvane {

ContentFile openContentFile(const char* path, bool followLinks)
{
    ContentFile file;
    // O_NONBLOCK changes nothing for a regular file's reads.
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
    if (S_ISREG(file.st.st_mode))
        file.fd = fd.release();
    return file;
}

}  // namespace corvane
