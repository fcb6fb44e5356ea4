/*
 * Runs one search over a tree. FileSearch keeps a NamePattern and, when content is asked for, a
 * ContentMatcher. run opens the root and hands it to a TreeWalk, and each consuming thread gets a
 * tester from Run that filters every entry by kind and name, then by stat details or a content
 * scan. Hits and failures pass through the Collector, which gathers them under one mutex and calls
 * the handler one delivery at a time, stamping each batch with the shared counters. Every path
 * through run ends with one call to finish, so the last batch is the finished one.
 */
#include "core/search/file_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <new>
#include <thread>

#include "core/support/handles.h"
#include "core/filesystem/tree_walk.h"
#include "core/search/content_file.h"

namespace corvane {

namespace {

// Only tooComplex has a message of its own; any other code gives "unknown search error" and its
// number.
class SearchCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "search"; }
    std::string message(int code) const override
    {
        switch (static_cast<SearchError>(code)) {
        case SearchError::tooComplex:
            return "too complex to search";
        }
        return "unknown search error " + std::to_string(code);
    }
};

using SteadyClock = std::chrono::steady_clock;

// Adds the seconds and nanoseconds of st_mtim into one duration of Clock: 5 s and 250000000 ns
// give 5.25 s after the epoch.
TimePoint modificationTime(const struct stat& st)
{
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec)
                                                                 + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// Gathers what the threads find and hands it out in batches, one delivery
// at a time.
class Collector {
public:
    // m_lastHits starts one interval in the past, so the first hit of a search goes out at once.
    // The handler and pacing are held by reference and must outlive the collector, as run's
    // parameters do.
    Collector(const FileSearch::BatchHandler& onBatch, const FileSearch::Pacing& pacing)
        : m_onBatch(onBatch),
          m_pacing(pacing),
          m_lastDelivery(SteadyClock::now()),
          m_lastHits(SteadyClock::now() - pacing.interval)
    {
    }

    void add(SearchHit&& hit)
    {
        std::lock_guard lock(m_mutex);
        m_batch.hits.push_back(std::move(hit));
        // A hit after a quiet spell goes out at once rather than waiting for
        // the next delivery.
        if (m_batch.hits.size() == 1 && SteadyClock::now() - m_lastHits >= m_pacing.interval)
            deliver();
        else
            deliverIfDue();
    }
    void add(SearchFailure&& failure)
    {
        std::lock_guard lock(m_mutex);
        m_batch.failures.push_back(std::move(failure));
        deliverIfDue();
    }
    // Delivers what waits, or the progress alone, once the interval has
    // passed.
    void poll()
    {
        std::lock_guard lock(m_mutex);
        deliverIfDue();
    }
    // Delivers even an empty batch, so the handler always sees a finished batch, with the totals
    // as they stand.
    void finish(bool cancelled)
    {
        std::lock_guard lock(m_mutex);
        m_batch.finished = true;
        m_batch.cancelled = cancelled;
        deliver();
    }

    // Bumped by the threads outside the mutex and only read when a batch goes out, so the progress
    // may lag behind entries still being tested.
    std::atomic<std::uint64_t> folders{0};
    std::atomic<std::uint64_t> entries{0};
    std::atomic<std::uint64_t> bytes{0};

private:
    void deliverIfDue()
    {
        // Either 1000 hits (by default) or one interval since any delivery is enough; the second
        // holds with nothing pending, which is how progress alone goes out.
        if (m_batch.hits.size() >= m_pacing.batchSize || SteadyClock::now() - m_lastDelivery >= m_pacing.interval)
            deliver();
    }
    void deliver()
    {
        m_batch.progress = {folders.load(), entries.load(), bytes.load()};
        // Checked before the call, because the handler may move the hits out of the batch; both
        // vectors are cleared afterwards either way.
        const bool hadHits = !m_batch.hits.empty();
        m_onBatch(m_batch);
        m_batch.hits.clear();
        m_batch.failures.clear();
        m_lastDelivery = SteadyClock::now();
        if (hadHits)
            m_lastHits = m_lastDelivery;
    }

    const FileSearch::BatchHandler& m_onBatch;
    const FileSearch::Pacing& m_pacing;
    std::mutex m_mutex;
    SearchBatch m_batch;
    SteadyClock::time_point m_lastDelivery;
    SteadyClock::time_point m_lastHits;  // the last delivery that carried hits
};

}  // namespace

// One search: the reading thread, the testing threads and what they share.
class FileSearch::Run {
public:
    Run(const FileSearch& search, const std::atomic<bool>& cancel, Collector& collector)
        : m_search(search), m_query(search.m_query), m_cancel(cancel), m_collector(collector)
    {
    }

    // A consumer of the walk: tests the entries of each chunk it is handed,
    // with scratch memory of its own; false once the search is cancelled.
    walk::TreeWalk::ChunkHandler tester()
    {
        // Held by shared_ptr so the lambda stays copyable; copies of one tester share this
        // scratch, and each call to tester makes a new one. It stays null without a content
        // search, which testEntry takes as the cue to stat instead.
        std::shared_ptr<ContentMatcher::Scratch> scratch;
        if (m_search.m_content)
            scratch = m_search.m_content->makeScratch();
        return [this, scratch](const walk::EntryChunk& chunk) {
            // The paths lie one after another in chunk.paths: each entry's pathEnd closes its path
            // and opens the next, and nameStart points into the same buffer.
            std::uint32_t start = 0;
            for (const walk::EntryChunk::Entry& entry : chunk.entries) {
                const std::string_view path(chunk.paths.data() + start, entry.pathEnd - start);
                start = entry.pathEnd;
                if (m_cancel.load(std::memory_order_relaxed))
                    return false;
                testEntry(path, entry, chunk.paths.data() + entry.nameStart, scratch.get());
            }
            // Not reached on cancellation, so the entries of a chunk that was cut short are not
            // counted.
            m_collector.entries += chunk.entries.size();
            m_collector.poll();
            return true;
        };
    }

private:
    void testEntry(std::string_view path, const walk::EntryChunk::Entry& entry, const char* nameStart,
                   ContentMatcher::Scratch* scratch)
    {
        // Counted before any filter, so ignored and unwanted folders still add to the progress.
        if (entry.isDirectory)
            ++m_collector.folders;
        if (entry.ignored || !kindWanted(entry))
            return;
        if (!m_search.m_name.matches(std::string_view(nameStart, static_cast<std::size_t>(path.end() - nameStart))))
            return;
        SearchHit hit;
        hit.isDirectory = entry.isDirectory;
        hit.isSymbolicLink = entry.isLink;
        if (scratch != nullptr) {
            if (!searchContent(path, hit, *scratch))
                return;
        } else {
            // The path is taken relative to the current directory; a stat that fails drops the
            // entry without reporting a failure.
            struct stat st;
            const std::string terminated(path);
            const int flags = m_query.followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
            if (::fstatat(AT_FDCWD, terminated.c_str(), &st, flags) != 0 || !detailsWanted(st, hit))
                return;
        }
        hit.path = Path(path);
        m_collector.add(std::move(hit));
    }

    bool kindWanted(const walk::EntryChunk::Entry& entry) const
    {
        // A content search takes only entries whose dirent type is a regular file, whatever kinds
        // asks for.
        if (m_search.m_content)
            return entry.type == DT_REG;
        switch (m_query.kinds) {
        case SearchQuery::Kinds::files:
            return !entry.isDirectory;
        case SearchQuery::Kinds::folders:
            return entry.isDirectory;
        case SearchQuery::Kinds::all:
            break;
        }
        return true;
    }

    // Fills in the hit's size and date; false when the filters leave it out.
    bool detailsWanted(const struct stat& st, SearchHit& hit) const
    {
        // Folders get size 0 and skip the size bounds, while the date bounds apply to all: with
        // minSize 100, a 99-byte file is left out and a folder is not.
        hit.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
        hit.modified = modificationTime(st);
        if (!S_ISDIR(st.st_mode)) {
            if ((m_query.minSize && hit.size < *m_query.minSize) || (m_query.maxSize && hit.size > *m_query.maxSize))
                return false;
        }
        return !(m_query.modifiedFrom && hit.modified < *m_query.modifiedFrom)
               && !(m_query.modifiedTo && hit.modified > *m_query.modifiedTo);
    }

    bool searchContent(std::string_view path, SearchHit& hit, ContentMatcher::Scratch& scratch)
    {
        // An open error is reported as a failure, yet the entry is dropped only if there is no
        // valid descriptor or the details are filtered out.
        const ContentFile file = openContentFile(std::string(path).c_str(), m_query.followLinks);
        const FileDescriptor fd(file.fd);
        if (file.error != 0)
            fail(path, std::error_code(file.error, std::generic_category()));
        if (!fd.valid() || !detailsWanted(file.st, hit))
            return false;
        const ContentMatcher::Scan scan
            = m_search.m_content->scan(fd.get(), static_cast<std::uint64_t>(file.st.st_size), m_cancel, scratch);
        // Bytes count for every outcome, failed and cancelled ones included.
        m_collector.bytes += scan.bytesRead;
        if (scan.outcome == ContentMatcher::Outcome::failed)
            fail(path, std::error_code(scan.error, std::generic_category()));
        else if (scan.outcome == ContentMatcher::Outcome::tooComplex)
            fail(path, SearchError::tooComplex);
        // binary, noMatch and cancelled drop the file silently; only failed and tooComplex were
        // reported above.
        if (scan.outcome != ContentMatcher::Outcome::matched)
            return false;
        hit.line = scan.match;
        return true;
    }

    void fail(std::string_view path, std::error_code error)
    {
        m_collector.add(SearchFailure{Path(path), error});
    }

    const FileSearch& m_search;
    const SearchQuery& m_query;
    const std::atomic<bool>& m_cancel;
    Collector& m_collector;
};

const std::error_category& searchCategory() noexcept
{
    static const SearchCategory category;
    return category;
}

std::error_code make_error_code(SearchError error) noexcept
{
    return {static_cast<int>(error), searchCategory()};
}

// m_name is built from m_query's members, which works because m_query is declared first. A regular
// expression that does not compile throws out of here.
FileSearch::FileSearch(SearchQuery query)
    : m_query(std::move(query)), m_name(m_query.name, m_query.nameKind, m_query.nameCase)
{
    if (!m_query.content.empty())
        m_content = std::make_unique<ContentMatcher>(m_query.content, m_query.contentSyntax, m_query.contentCase);
}

FileSearch::~FileSearch() = default;

void FileSearch::run(const Path& root, const std::atomic<bool>& cancel, const BatchHandler& onBatch,
                     const Pacing& pacing) const
{
    Collector collector(onBatch, pacing);
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // An unreadable root gives one failure naming it, then the finished batch, and no walk.
    if (fd < 0) {
        collector.add(SearchFailure{root, std::error_code(errno, std::generic_category())});
        collector.finish(false);
        return;
    }
    walk::TreeReader::Options options;
    options.showHidden = m_query.includeHidden;
    options.followLinks = m_query.followLinks;
    options.oneFileSystem = m_query.oneFileSystem;
    // Folders the walk cannot read become failures too.
    options.onUnreadable = [&collector](std::string_view path, int error) {
        collector.add(SearchFailure{Path(path), std::error_code(error, std::generic_category())});
    };
    walk::TreeWalk walk(root, std::move(options));
    Run work(*this, cancel, collector);
    walk::TreeWalk::Threads threads;
    // hardware_concurrency may return 0, hence at least one thread.
    threads.consumers = pacing.threads != 0 ? pacing.threads : std::max(1u, std::thread::hardware_concurrency());
    // In the background every thread of the search runs below the window's
    // priority, the caller's too: it only waits.
    const bool background = pacing.priority == Pacing::Priority::background;
    threads.priority = background ? Priority::background : Priority::interactive;
    threads.callerConsumes = !background;
    walk.run(fd, threads, [&work] { return work.tester(); });
    // The flag is read after the walk, so a cancel set just as it ended still marks the search
    // cancelled.
    collector.finish(cancel.load());
}

}  // namespace corvane
