#pragma once

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <utility>

// Owning guards for the raw handles the core works with, so that every early
// return and every exception closes them. Internal to the core.
namespace corvane {

// A file descriptor, closed when the guard goes (-1 holds nothing).
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    // Some file systems (NFS, FUSE) report write errors only when closing.
    int close() { return m_fd >= 0 ? ::close(std::exchange(m_fd, -1)) : 0; }

private:
    int m_fd;
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
// An open folder stream (opendir, fdopendir), closed when the guard goes.
using DirHandle = std::unique_ptr<DIR, DirCloser>;

}  // namespace corvane
