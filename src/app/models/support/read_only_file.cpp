/*
 * Opens a file read-only through a raw POSIX descriptor, which the returned QFile owns and closes.
 */
#include "app/models/support/read_only_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace corvane {

std::unique_ptr<QFile> openForReading(const Path& file)
{
    // O_NONBLOCK lets opening a FIFO return at once instead of waiting for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    auto device = std::make_unique<QFile>();
    if (!device->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return device;
}

}  // namespace corvane
