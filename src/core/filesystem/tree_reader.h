#pragma once
// The folder reader shared by the fuzzy finder's walk and the file search:
// raw getdents64 reads with the entry types the directory reports, so that a
// walk costs no stat call per entry (only for the rare file system that
// reports no type), and a queue handing the entries to other threads in
// chunks. Internal to the core.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/filesystem/file_system_service.h"

namespace corvane::walk {

inline constexpr std::size_t readBufferSize = 32 * 1024;

// Folders at this depth and below are read whole into memory sized to them
// instead of through a buffer of their own per level, so that a deep chain of
// small folders costs little memory. Their descriptors stay open all the same:
// every folder is reached relative to its parent's, so no path is ever longer
// than one name.
inline constexpr std::size_t streamedDepth = 64;

// Descriptors the rest of the process keeps for itself while a walk runs.
inline constexpr rlim_t reservedDescriptors = 128;

// How many folders one walk may hold open at once: the deepest level it can
// reach. Most of the soft limit, so that only absurd depths are cut off.
inline std::size_t descriptorBudget()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 4096;
    const rlim_t current = limit.rlim_cur;
    return static_cast<std::size_t>(current > 2 * reservedDescriptors ? current - reservedDescriptors : current / 2);
}

inline bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A reader over the records of one folder, either streamed through a fixed
// buffer, or read whole at once (through `buffer`) into memory of its own.
// The folder stays open either way; its descriptor is closed with the reader.
class FolderReader {
public:
    FolderReader(int fd, char* buffer, bool readWhole) : m_fd(fd), m_buffer(buffer)
    {
        if (!readWhole)
            return;
        for (;;) {
            const ssize_t n = ::getdents64(m_fd, buffer, readBufferSize);
            if (n <= 0) {
                m_failed = n < 0;
                break;
            }
            m_whole.insert(m_whole.end(), buffer, buffer + n);
        }
        m_buffer = m_whole.data();
        m_end = m_whole.size();
        m_exhausted = true;
    }
    ~FolderReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    int fd() const { return m_fd; }
    // A read of the folder failed: entries after what was read are missing.
    bool failed() const { return m_failed; }

    const dirent64* next()
    {
        if (m_offset >= m_end) {
            if (m_exhausted)
                return nullptr;
            const ssize_t n = ::getdents64(m_fd, m_buffer, readBufferSize);
            if (n <= 0) {
                m_failed = n < 0;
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
    int m_fd;
    char* m_buffer;
    std::vector<char> m_whole;
    std::size_t m_offset = 0;
    std::size_t m_end = 0;
    bool m_exhausted = false;
    bool m_failed = false;
};

// Entries read from disk, in walk order, with their full paths back to back.
struct EntryChunk {
    struct Entry {
        std::uint32_t pathEnd;    // end of this entry's path in `paths`; it starts where the previous ends
        std::uint32_t nameStart;  // start of its last component
        bool isDirectory;
        bool ignored;        // a folder whose name is ignored: enumerated, never delivered or entered
        unsigned char type;  // d_type, by stat when not reported or for a followed link
        bool isLink;         // a symbolic link, followed or not
    };
    std::string paths;
    std::vector<Entry> entries;
};

inline constexpr std::size_t chunkEntries = 256;
// Chunks read ahead of the caller at most: bounds the memory and the work
// wasted when the caller stops early.
inline constexpr std::size_t maxQueuedChunks = 16;

// Hands chunks from the reading thread to the calling thread, in order.
class ChunkQueue {
public:
    // Reader side. False once the consumer has stopped.
    bool push(std::unique_ptr<EntryChunk>& chunk)
    {
        std::unique_lock lock(m_mutex);
        m_spaceFreed.wait(lock, [this] { return m_stopped || m_ready.size() < maxQueuedChunks; });
        if (m_stopped)
            return false;
        m_ready.push_back(std::move(chunk));
        chunk = takeSpare();
        m_chunkReady.notify_one();
        return true;
    }
    void finish()
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_chunkReady.notify_all();  // every consumer waiting learns the end
    }
    bool stopped() const { return m_stoppedFlag.load(std::memory_order_relaxed); }

    // Consumer side. No chunk once the reader has finished and all were taken.
    std::unique_ptr<EntryChunk> pop()
    {
        std::unique_lock lock(m_mutex);
        m_chunkReady.wait(lock, [this] { return m_finished || !m_ready.empty(); });
        if (m_ready.empty())
            return nullptr;
        std::unique_ptr<EntryChunk> chunk = std::move(m_ready.front());
        m_ready.pop_front();
        m_spaceFreed.notify_one();
        return chunk;
    }
    void recycle(std::unique_ptr<EntryChunk> chunk)
    {
        chunk->paths.clear();
        chunk->entries.clear();
        std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(chunk));
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_stoppedFlag = true;
        m_spaceFreed.notify_one();
    }

private:
    std::unique_ptr<EntryChunk> takeSpare()
    {
        if (m_spare.empty())
            return std::make_unique<EntryChunk>();
        std::unique_ptr<EntryChunk> chunk = std::move(m_spare.back());
        m_spare.pop_back();
        return chunk;
    }

    std::mutex m_mutex;
    std::condition_variable m_chunkReady;
    std::condition_variable m_spaceFreed;
    std::deque<std::unique_ptr<EntryChunk>> m_ready;
    std::vector<std::unique_ptr<EntryChunk>> m_spare;
    bool m_finished = false;
    bool m_stopped = false;
    std::atomic<bool> m_stoppedFlag{false};
};

// Reads the tree depth-first, each folder before its contents, and passes
// the entries on in chunks. `sink` takes a full chunk (leaving an empty one
// in its place) and answers whether to go on.
class TreeReader {
public:
    using Sink = std::function<bool(std::unique_ptr<EntryChunk>&)>;

    struct Options {
        bool showHidden = false;
        FileSystemService::NameSet ignored;
        // Enter folders reached through symbolic links (a link is then
        // delivered as what it points to); a folder already open above is
        // never entered again, so a loop ends.
        bool followLinks = false;
        // Folders on another file system than the root are delivered but not
        // entered.
        bool oneFileSystem = false;
        // Called on the reading thread for a folder that could not be opened
        // or read to its end, with its path and the error number.
        std::function<void(std::string_view path, int error)> onUnreadable;
    };

    TreeReader(const Path& root, bool showHidden, FileSystemService::NameSet ignored, Sink sink)
        : TreeReader(root, Options{showHidden, std::move(ignored), false, false, {}}, std::move(sink))
    {
    }
    TreeReader(const Path& root, Options options, Sink sink) : m_options(std::move(options)), m_sink(std::move(sink))
    {
        m_path = root.native();
        if (m_path.empty() || m_path.back() != '/')
            m_path.push_back('/');
        m_chunk = std::make_unique<EntryChunk>();
        m_tracksFolders = m_options.followLinks || m_options.oneFileSystem;
    }

    // Reads everything below the folder open at `rootFd` (and closes it).
    // Returns false when the sink stopped the read.
    bool run(int rootFd)
    {
        if (m_tracksFolders && !enterFolder(rootFd)) {
            ::close(rootFd);
            return true;
        }
        if (m_tracksFolders)
            m_rootDevice = m_openFolders.front().first;
        return walkFolder(rootFd, 0) && (m_chunk->entries.empty() || m_sink(m_chunk));
    }

    // Something below the root was left out for lack of descriptors or
    // memory, or a folder could not be read to its end (an unreadable folder
    // is not counted: there is nothing in it the user could search).
    bool skippedAny() const { return m_skipped; }
    void markSkipped() { m_skipped = true; }

private:
    // Walks the folder whose path is m_path; takes ownership of `fd`.
    bool walkFolder(int fd, std::size_t depth)
    {
        const bool streamed = depth < streamedDepth;
        const std::size_t bufferIndex = streamed ? depth : streamedDepth;
        while (m_buffers.size() <= bufferIndex)
            m_buffers.push_back(std::make_unique<char[]>(readBufferSize));
        FolderReader reader(fd, m_buffers[bufferIndex].get(), !streamed);
        while (const dirent64* entry = reader.next()) {
            if (!visit(reader.fd(), entry->d_name, entry->d_type, depth))
                return false;
        }
        if (reader.failed()) {
            m_skipped = true;
            reportUnreadable(errno);
        }
        if (m_tracksFolders)
            m_openFolders.pop_back();
        return true;
    }

    bool visit(int dirFd, const char* name, unsigned char type, std::size_t depth)
    {
        if (isDotOrDotDot(name) || (!m_options.showHidden && name[0] == '.'))
            return true;
        const std::size_t base = m_path.size();
        m_path.append(name);

        const bool isLink = type == DT_LNK;
        if (type == DT_UNKNOWN || (isLink && m_options.followLinks))
            type = typeOf(dirFd, name, isLink && m_options.followLinks);
        const bool isDirectory = type == DT_DIR;
        const bool ignored = isDirectory && m_options.ignored.find(std::string_view(name)) != m_options.ignored.end();
        if (!addEntry(base, type, isLink, ignored)) {
            m_path.resize(base);
            return false;
        }

        bool goOn = true;
        if (isDirectory && !ignored)
            goOn = enterChild(dirFd, name, isLink, depth);
        m_path.resize(base);
        return goOn;
    }

    static unsigned char typeOf(int dirFd, const char* name, bool follow)
    {
        struct stat st;
        if (::fstatat(dirFd, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
            return follow ? DT_LNK : DT_REG;
        if (S_ISDIR(st.st_mode))
            return DT_DIR;
        if (S_ISLNK(st.st_mode))
            return DT_LNK;
        return S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }

    bool enterChild(int dirFd, const char* name, bool throughLink, std::size_t depth)
    {
        // The root and every folder down to this one are open.
        if (depth + 2 > m_descriptorBudget) {
            m_skipped = true;
            return true;
        }
        // O_NOFOLLOW: the entry may have been replaced by a link since it was
        // read (unless it is a link being followed on purpose).
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (throughLink ? 0 : O_NOFOLLOW);
        const int child = ::openat(dirFd, name, flags);
        if (child < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOMEM)
                m_skipped = true;
            else
                reportUnreadable(errno);
            return true;
        }
        if (m_tracksFolders && !enterFolder(child)) {
            ::close(child);
            return true;
        }
        m_path.push_back('/');
        return walkFolder(child, depth + 1);
    }

    // Records the folder as open; false when it must not be entered (another
    // file system, or already open above: a loop through links).
    bool enterFolder(int fd)
    {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return false;
        if (!m_openFolders.empty() && m_options.oneFileSystem && st.st_dev != m_rootDevice)
            return false;
        for (const auto& [device, inode] : m_openFolders) {
            if (device == st.st_dev && inode == st.st_ino)
                return false;
        }
        m_openFolders.emplace_back(st.st_dev, st.st_ino);
        return true;
    }

    void reportUnreadable(int error)
    {
        if (!m_options.onUnreadable)
            return;
        std::string_view path(m_path);
        if (path.size() > 1 && path.back() == '/')
            path.remove_suffix(1);
        m_options.onUnreadable(path, error);
    }

    bool addEntry(std::size_t nameStart, unsigned char type, bool isLink, bool ignored)
    {
        EntryChunk& chunk = *m_chunk;
        const std::size_t start = chunk.paths.size();
        chunk.paths.append(m_path);
        chunk.entries.push_back({static_cast<std::uint32_t>(chunk.paths.size()),
                                 static_cast<std::uint32_t>(start + nameStart), type == DT_DIR, ignored, type,
                                 isLink});
        if (chunk.entries.size() < chunkEntries)
            return true;
        return m_sink(m_chunk);
    }

    const Options m_options;
    const Sink m_sink;
    std::string m_path;  // the folder being read, ending with "/", plus the current entry's name
    // One read buffer per streamed depth, then one shared by the deeper ones.
    std::vector<std::unique_ptr<char[]>> m_buffers;
    std::unique_ptr<EntryChunk> m_chunk;
    const std::size_t m_descriptorBudget = descriptorBudget();
    bool m_skipped = false;
    // Device and inode of the root and every folder open below it, kept only
    // when links are followed or the walk stays on one file system.
    bool m_tracksFolders = false;
    std::vector<std::pair<dev_t, ino_t>> m_openFolders;
    dev_t m_rootDevice = 0;
};

}  // namespace corvane::walk
