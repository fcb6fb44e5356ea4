#pragma once
// The one tree walk of the core: a reading thread from the work pool fills a
// queue of entry chunks while consumers (the caller among them, unless it
// only waits) take them. Used by the fuzzy finder's scan and by the file
// search. Internal to the core.
#include <atomic>
#include <functional>
#include <memory>

#include "core/filesystem/tree_reader.h"
#include "core/support/work_pool.h"

namespace corvane::walk {

class TreeWalk {
public:
    // Handles one chunk; false ends the walk early. Each consuming thread
    // has its own, made by the factory on that thread.
    using ChunkHandler = std::function<bool(const EntryChunk&)>;
    using HandlerFactory = std::function<ChunkHandler()>;

    struct Threads {
        unsigned consumers = 1;  // at least one
        Priority priority = Priority::interactive;
        // The caller takes chunks too (rather than only waiting): its own
        // thread then does not run at `priority`.
        bool callerConsumes = true;
        // Pool threads a walk at background priority takes at most, its
        // reader included: the other background slots stay free for other
        // work, even while the walk hangs on a dead server.
        unsigned maxPoolThreads = WorkPool::Limits{}.background / 2;
    };

    enum class Outcome {
        completed,  // every entry was handed to a consumer
        stopped,    // a consumer ended the walk early
    };

    TreeWalk(const Path& root, TreeReader::Options options);

    // Walks below the folder open at `rootFd` (and closes it). When no pool
    // thread is free to read, the caller reads and handles each chunk as it
    // fills, so the walk never waits for a thread.
    Outcome run(int rootFd, const Threads& threads, const HandlerFactory& makeHandler);

    // Something below the root was left out (see TreeReader::skippedAny), or
    // memory ran out while reading.
    bool skippedAny() const { return m_reader.skippedAny(); }

private:
    Outcome runInline(int rootFd, const HandlerFactory& makeHandler);
    // One consumer's loop: handles chunks until the reader is done or the walk stopped.
    void consume(const HandlerFactory& makeHandler);
    bool take(std::unique_ptr<EntryChunk>& chunk);

    ChunkQueue m_queue;
    ChunkHandler m_inline;  // set when the caller reads: chunks go to it instead of the queue
    TreeReader m_reader;
    std::atomic<bool> m_stopped{false};
};

}  // namespace corvane::walk
