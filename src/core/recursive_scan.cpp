// The recursive walk behind the fuzzy finder: raw getdents64 reads with the
// entry types the directory reports, so that a walk costs no stat call per
// entry (only for the rare file system that reports no type).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "core/file_system_service.h"

namespace corvane {

namespace {

constexpr std::size_t readBufferSize = 32 * 1024;

// Folders at this depth and below are read whole and closed before their
// contents are walked, so that a very deep tree cannot exhaust the process's
// descriptors; their subfolders are then opened by full path.
constexpr std::size_t maxHeldDescriptors = 64;

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A reader over the records of one folder, either streamed through a fixed
// buffer while the folder stays open, or read whole and closed at once.
class FolderReader {
public:
    FolderReader(int fd, char* buffer, bool readWhole) : m_fd(fd), m_buffer(buffer)
    {
        if (!readWhole)
            return;
        for (;;) {
            m_whole.resize(m_end + readBufferSize);
            const ssize_t n = ::getdents64(m_fd, m_whole.data() + m_end, readBufferSize);
            if (n <= 0)
                break;
            m_end += static_cast<std::size_t>(n);
        }
        m_buffer = m_whole.data();
        close();
        m_exhausted = true;
    }
    ~FolderReader() { close(); }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // The open descriptor, or -1 once the folder was read whole.
    int fd() const { return m_fd; }

    const dirent64* next()
    {
        if (m_offset >= m_end) {
            if (m_exhausted)
                return nullptr;
            // A failed read ends the folder silently: what was read is kept.
            const ssize_t n = ::getdents64(m_fd, m_buffer, readBufferSize);
            if (n <= 0) {
                m_exhausted = true;
                return nullptr;
            }
            m_offset = 0;
            m_end = static_cast<std::size_t>(n);
        }
        const auto* entry = reinterpret_cast<const dirent64*>(m_buffer + m_offset);
        m_offset += entry->d_reclen;
        return entry;
    }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
    char* m_buffer;
    std::vector<char> m_whole;
    std::size_t m_offset = 0;
    std::size_t m_end = 0;
    bool m_exhausted = false;
};

class RecursiveWalk {
public:
    RecursiveWalk(bool showHidden, int limit, int batchSize, const FileSystemService::NameSet& ignored,
                  const std::function<bool()>& shouldContinue, const FileSystemService::BatchHandler& onBatch)
        : m_showHidden(showHidden),
          m_limit(static_cast<std::size_t>(std::max(limit, 0))),
          m_batchSize(static_cast<std::size_t>(std::max(batchSize, 0))),
          m_ignored(ignored),
          m_shouldContinue(shouldContinue),
          m_onBatch(onBatch)
    {
        m_batch.reserve(std::min<std::size_t>({m_batchSize, m_limit, 4096}));
    }

    void run(const Path& root)
    {
        // The root itself may be a symbolic link to a folder: it is what the
        // user asked to search. Links below it are never followed.
        const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            deliver(false);
            return;
        }
        m_path = root.native();
        if (m_path.empty() || m_path.back() != '/')
            m_path.push_back('/');
        if (walkFolder(fd, 0))
            deliver(false);
    }

private:
    // Walks one folder whose path is m_path; takes ownership of `fd`. Returns
    // false once the walk has ended early.
    bool walkFolder(int fd, std::size_t depth)
    {
        while (m_buffers.size() <= depth)
            m_buffers.push_back(std::make_unique<char[]>(readBufferSize));
        FolderReader reader(fd, m_buffers[depth].get(), depth >= maxHeldDescriptors);
        while (const dirent64* entry = reader.next()) {
            if (!visit(reader.fd(), entry->d_name, entry->d_type, depth))
                return false;
        }
        return true;
    }

    bool visit(int dirFd, const char* name, unsigned char type, std::size_t depth)
    {
        if (isDotOrDotDot(name) || (!m_showHidden && name[0] == '.'))
            return true;
        if (!m_shouldContinue() || m_delivered >= m_limit) {
            deliver(true);
            return false;
        }
        const std::size_t base = m_path.size();
        m_path.append(name);
        // With an open folder the entry is reached relative to it; a folder
        // read whole is closed, so its entries are reached by full path.
        const int atFd = dirFd >= 0 ? dirFd : AT_FDCWD;
        const char* at = dirFd >= 0 ? name : m_path.c_str();

        bool isDirectory = type == DT_DIR;
        if (type == DT_UNKNOWN) {
            struct stat st;
            isDirectory = ::fstatat(atFd, at, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDirectory && m_ignored.find(std::string_view(name)) != m_ignored.end()) {
            m_path.resize(base);
            return true;
        }

        FileItem& item = nextSlot();
        // Built from the folder's own path, whose split components are copied
        // into storage the slot already has: constructing each path from its
        // text would split and allocate it anew for every entry.
        item.url = Path(m_path);
        item.name.assign(name);
        item.isDirectory = isDirectory;
        item.size = 0;
        item.modificationDate = TimePoint();
        item.isSymbolicLink = false;
        if (m_filled >= m_batchSize)
            deliver(false);
        ++m_delivered;

        bool goOn = true;
        if (isDirectory) {
            // O_NOFOLLOW: the entry may have been replaced by a link since it
            // was read. An unreadable folder is skipped silently.
            const int child = ::openat(atFd, at, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                m_path.push_back('/');
                goOn = walkFolder(child, depth + 1);
            }
        }
        m_path.resize(base);
        return goOn;
    }

    // The entries of a delivered batch stay in place as slots for the next
    // one, so that their strings and paths reuse their storage instead of
    // being freed and allocated again for every entry.
    FileItem& nextSlot()
    {
        if (m_filled < m_batch.size())
            return m_batch[m_filled++];
        ++m_filled;
        return m_batch.emplace_back();
    }

    void deliver(bool truncated)
    {
        m_batch.resize(m_filled);
        m_onBatch(m_batch, truncated);
        m_filled = 0;
    }

    const bool m_showHidden;
    const std::size_t m_limit;
    const std::size_t m_batchSize;
    const FileSystemService::NameSet& m_ignored;
    const std::function<bool()>& m_shouldContinue;
    const FileSystemService::BatchHandler& m_onBatch;

    std::string m_path;  // the folder being walked, ending with "/", plus the current entry's name
    std::vector<std::unique_ptr<char[]>> m_buffers;  // one read buffer per depth
    std::vector<FileItem> m_batch;
    std::size_t m_filled = 0;  // entries of m_batch that belong to the batch being filled
    std::size_t m_delivered = 0;
};

}  // namespace

void FileSystemService::enumerateRecursively(const Path& root, bool showHidden, int limit, int batchSize,
                                             const NameSet& ignoredDirectoryNames,
                                             const std::function<bool()>& shouldContinue,
                                             const BatchHandler& onBatch) const
{
    RecursiveWalk(showHidden, limit, batchSize, ignoredDirectoryNames, shouldContinue, onBatch).run(root);
}

FileSystemService::RecursiveScanResult FileSystemService::enumerateRecursively(
    const Path& root, bool showHidden, int limit, const NameSet& ignoredDirectoryNames,
    const std::function<bool()>& shouldContinue) const
{
    RecursiveScanResult result;
    enumerateRecursively(root, showHidden, limit, limit, ignoredDirectoryNames, shouldContinue,
                         [&result](std::vector<FileItem>& batch, bool truncated) {
                             if (result.items.empty())
                                 result.items = std::move(batch);
                             else
                                 std::move(batch.begin(), batch.end(), std::back_inserter(result.items));
                             result.truncated = truncated;
                         });
    return result;
}

}  // namespace corvane
