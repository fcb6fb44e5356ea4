// The recursive walk behind the fuzzy finder, over the shared tree reader.
#include <algorithm>
#include <functional>
#include <memory>
#include <new>

#include "core/filesystem/file_system_service.h"
#include "core/filesystem/tree_walk.h"

namespace corvane {

namespace {

using walk::EntryChunk;
using walk::TreeWalk;

// Turns the entries into batches of FileItems on the calling thread, while
// the walk's reading thread reads the folders ahead of it: the reading is
// mostly time in the kernel, building the items mostly time splitting paths,
// and the two overlap. Both callbacks run only on the calling thread.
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
        walk::TreeReader::Options options;
        options.showHidden = m_showHidden;
        options.ignored = m_ignored;
        TreeWalk walk(root, std::move(options));
        const auto outcome = walk.run(fd, TreeWalk::Threads{}, [this] {
            return [this](const EntryChunk& chunk) { return consume(chunk); };
        });
        // A walk that stopped early has delivered its last batch already.
        if (outcome == TreeWalk::Outcome::completed)
            deliver(walk.skippedAny());
    }

private:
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
