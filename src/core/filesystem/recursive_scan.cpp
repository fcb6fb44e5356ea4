// The recursive walk behind the fuzzy finder, over the shared tree reader.
#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "core/filesystem/file_system_service.h"
#include "core/filesystem/tree_reader.h"

namespace corvane {

namespace {

using walk::ChunkQueue;
using walk::EntryChunk;
using walk::TreeReader;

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
            const std::string_view folder(chunk.paths.data() + start, entry.nameStart - start);
            start = entry.pathEnd;
            if (!m_shouldContinue() || m_delivered >= m_limit) {
                deliver(true);
                return false;
            }
            if (entry.ignored)
                continue;
            FileItem& item = nextSlot();
            item.name.assign(chunk.paths.data() + entry.nameStart, entry.pathEnd - entry.nameStart);
            item.setFolder(sharedFolder(folder));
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
    // Entries of one folder come in a row, so they share one copy of it.
    const std::shared_ptr<const Path>& sharedFolder(std::string_view folder)
    {
        folder = withoutTrailingSlashes(folder);
        if (!m_folder || m_folder->native() != folder)
            m_folder = std::make_shared<const Path>(std::string(folder));
        return m_folder;
    }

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
    std::shared_ptr<const Path> m_folder;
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
