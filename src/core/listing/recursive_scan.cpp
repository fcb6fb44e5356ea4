// The recursive walk behind the fuzzy finder: raw getdents64 reads with the
// entry types the directory reports, so that a walk costs no stat call per
// entry (only for the rare file system that reports no type).
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "core/filesystem/file_system_service.h"

namespace corvane {

namespace {

constexpr std::size_t readBufferSize = 32 * 1024;

// Folders at this depth and below are read whole into memory sized to them
// instead of through a buffer of their own per level, so that a deep chain of
// small folders costs little memory. Their descriptors stay open all the same:
// every folder is reached relative to its parent's, so no path is ever longer
// than one name.
constexpr std::size_t streamedDepth = 64;

// Descriptors the rest of the process keeps for itself while a walk runs.
constexpr rlim_t reservedDescriptors = 128;

// How many folders one walk may hold open at once: the deepest level it can
// reach. Most of the soft limit, so that only absurd depths are cut off.
std::size_t descriptorBudget()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 4096;
    const rlim_t current = limit.rlim_cur;
    return static_cast<std::size_t>(current > 2 * reservedDescriptors ? current - reservedDescriptors : current / 2);
}

bool isDotOrDotDot(const char* name)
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
        bool ignored;  // a folder whose name is ignored: enumerated, never delivered or entered
    };
    std::string paths;
    std::vector<Entry> entries;
};

constexpr std::size_t chunkEntries = 256;
// Chunks read ahead of the caller at most: bounds the memory and the work
// wasted when the caller stops early.
constexpr std::size_t maxQueuedChunks = 16;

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
        m_chunkReady.notify_one();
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

    TreeReader(const Path& root, bool showHidden, FileSystemService::NameSet ignored, Sink sink)
        : m_showHidden(showHidden), m_ignored(std::move(ignored)), m_sink(std::move(sink))
    {
        m_path = root.native();
        if (m_path.empty() || m_path.back() != '/')
            m_path.push_back('/');
        m_chunk = std::make_unique<EntryChunk>();
    }

    // Reads everything below the folder open at `rootFd` (and closes it).
    // Returns false when the sink stopped the read.
    bool run(int rootFd)
    {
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
        if (reader.failed())
            m_skipped = true;
        return true;
    }

    bool visit(int dirFd, const char* name, unsigned char type, std::size_t depth)
    {
        if (isDotOrDotDot(name) || (!m_showHidden && name[0] == '.'))
            return true;
        const std::size_t base = m_path.size();
        m_path.append(name);

        bool isDirectory = type == DT_DIR;
        if (type == DT_UNKNOWN) {
            struct stat st;
            isDirectory = ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        const bool ignored = isDirectory && m_ignored.find(std::string_view(name)) != m_ignored.end();
        if (!addEntry(base, isDirectory, ignored)) {
            m_path.resize(base);
            return false;
        }

        bool goOn = true;
        if (isDirectory && !ignored) {
            // The root and every folder down to this one are open.
            if (depth + 2 > m_descriptorBudget) {
                m_skipped = true;
            } else {
                // O_NOFOLLOW: the entry may have been replaced by a link since
                // it was read.
                const int child = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0) {
                    m_path.push_back('/');
                    goOn = walkFolder(child, depth + 1);
                } else if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
                    m_skipped = true;
                }
            }
        }
        m_path.resize(base);
        return goOn;
    }

    bool addEntry(std::size_t nameStart, bool isDirectory, bool ignored)
    {
        EntryChunk& chunk = *m_chunk;
        const std::size_t start = chunk.paths.size();
        chunk.paths.append(m_path);
        chunk.entries.push_back({static_cast<std::uint32_t>(chunk.paths.size()),
                                 static_cast<std::uint32_t>(start + nameStart), isDirectory, ignored});
        if (chunk.entries.size() < chunkEntries)
            return true;
        return m_sink(m_chunk);
    }

    const bool m_showHidden;
    const FileSystemService::NameSet m_ignored;
    const Sink m_sink;
    std::string m_path;  // the folder being read, ending with "/", plus the current entry's name
    // One read buffer per streamed depth, then one shared by the deeper ones.
    std::vector<std::unique_ptr<char[]>> m_buffers;
    std::unique_ptr<EntryChunk> m_chunk;
    const std::size_t m_descriptorBudget = descriptorBudget();
    bool m_skipped = false;
};

// Turns the entries into batches of FileItems on the calling thread, while
// a second thread reads the folders ahead of it: the reading is mostly time
// in the kernel, building the items mostly time splitting paths, and the two
// overlap. Both callbacks run only on the calling thread.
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
        if (runWithReaderThread(root, fd))
            return;
        // No thread could be started: read on this thread, consuming each
        // chunk as it fills.
        TreeReader reader(root, m_showHidden, m_ignored, [this](std::unique_ptr<EntryChunk>& chunk) {
            const bool goOn = consume(*chunk);
            chunk->paths.clear();
            chunk->entries.clear();
            return goOn;
        });
        if (reader.run(fd))
            deliver(reader.skippedAny());
    }

private:
    // False when no thread could be started; `fd` is then still open.
    bool runWithReaderThread(const Path& root, int fd)
    {
        ChunkQueue queue;
        TreeReader reader(root, m_showHidden, m_ignored,
                          [&queue](std::unique_ptr<EntryChunk>& chunk) { return queue.push(chunk); });
        std::thread thread;
        try {
            thread = std::thread([&reader, &queue, fd] {
                try {
                    reader.run(fd);
                } catch (const std::bad_alloc&) {
                    // Out of memory: the entries read so far are delivered,
                    // and the walk says it is incomplete.
                    reader.markSkipped();
                }
                queue.finish();
            });
        } catch (const std::system_error&) {
            return false;
        }
        // Stops and waits for the reader however this ends, callbacks that
        // throw included.
        struct Join {
            ChunkQueue& queue;
            std::thread& thread;
            ~Join()
            {
                queue.stop();
                thread.join();
            }
        } join{queue, thread};

        while (std::unique_ptr<EntryChunk> chunk = queue.pop()) {
            if (!consume(*chunk)) {
                queue.stop();
                return true;
            }
            queue.recycle(std::move(chunk));
        }
        // The reader has finished (the queue said so under its lock).
        deliver(reader.skippedAny());
        return true;
    }

    // Delivers the chunk's entries; false once the walk has ended early.
    bool consume(const EntryChunk& chunk)
    {
        std::uint32_t start = 0;
        for (const EntryChunk::Entry& entry : chunk.entries) {
            const std::string_view path(chunk.paths.data() + start, entry.pathEnd - start);
            start = entry.pathEnd;
            if (!m_shouldContinue() || m_delivered >= m_limit) {
                deliver(true);
                return false;
            }
            if (entry.ignored)
                continue;
            FileItem& item = nextSlot();
            item.url = Path(path);
            item.name.assign(chunk.paths.data() + entry.nameStart, entry.pathEnd - entry.nameStart);
            item.isDirectory = entry.isDirectory;
            item.size = 0;
            item.modificationDate = TimePoint();
            item.isSymbolicLink = false;
            if (m_filled >= m_batchSize)
                deliver(false);
            ++m_delivered;
        }
        return true;
    }

    // The entries of a delivered batch stay in place as slots for the next
    // one, so that their strings reuse their storage instead of being freed
    // and allocated again for every entry.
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
