/*
 * Runs a TreeReader on a pool thread that pushes chunks into the queue while consumers, each with
 * its own handler from the factory, pop and handle them. When no pool thread can start, the caller
 * reads and handles each chunk itself through m_inline instead. take is the reader's sink and
 * picks between these two paths. m_stopped is shared by all consumers and decides the outcome.
 */
#include "core/filesystem/tree_walk.h"

#include <algorithm>
#include <new>

namespace corvane::walk {

TreeWalk::TreeWalk(const Path& root, TreeReader::Options options)
    : m_reader(root, std::move(options), [this](std::unique_ptr<EntryChunk>& chunk) { return take(chunk); })
{
}

bool TreeWalk::take(std::unique_ptr<EntryChunk>& chunk)
{
    // m_inline is set only before an inline read starts, so the choice holds for the whole walk.
    if (!m_inline)
        return m_queue.push(chunk);
    const bool goOn = m_inline(*chunk);
    // No queue recycles the chunk inline, so it is emptied here and refilled in place.
    chunk->paths.clear();
    chunk->entries.clear();
    return goOn;
}

TreeWalk::Outcome TreeWalk::run(int rootFd, const Threads& threads, const HandlerFactory& makeHandler)
{
    WorkGroup reading;
    const bool started = reading.tryStart(
        [this, rootFd] {
            try {
                m_reader.run(rootFd);
            } catch (const std::bad_alloc&) {
                // Out of memory: the entries read so far are handled, and the
                // walk says it is incomplete.
                m_reader.markSkipped();
            }
            m_queue.finish();
        },
        threads.priority);
    if (!started)
        return runInline(rootFd, makeHandler);

    WorkGroup consuming;
    // Waits for the consumers, then stops and waits for the reader, however
    // this ends (handlers that throw included).
    struct Join {
        TreeWalk& walk;
        WorkGroup& consuming;
        WorkGroup& reading;
        ~Join()
        {
            consuming.wait();
            // Stopping wakes a reader blocked on a full queue and makes its push fail; without it
            // reading.wait could hang once no consumer remains.
            walk.m_queue.stop();
            reading.wait();
        }
    } join{*this, consuming, reading};

    // With 4 consumers and the caller consuming, 3 helpers are wanted; at background priority with
    // maxPoolThreads 2 the cap is 2 - 1 = 1, leaving one thread for the reader.
    const unsigned wanted = std::max(1u, threads.consumers) - (threads.callerConsumes ? 1 : 0);
    const unsigned helpers
        = threads.priority == Priority::background ? std::min(wanted, std::max(2u, threads.maxPoolThreads) - 1) : wanted;
    unsigned helping = 0;
    while (helping < helpers
           && consuming.tryStart([this, &makeHandler] { consume(makeHandler); }, threads.priority))
        ++helping;
    // With no helper free, the caller consumes after all.
    if (threads.callerConsumes || helping == 0) {
        try {
            consume(makeHandler);
        } catch (...) {
            m_stopped = true;
            // Stops the queue before rethrowing so the other consumers and the reader end.
            m_queue.stop();
            throw;
        }
    }
    consuming.wait();
    return m_stopped ? Outcome::stopped : Outcome::completed;
}

TreeWalk::Outcome TreeWalk::runInline(int rootFd, const HandlerFactory& makeHandler)
{
    m_inline = makeHandler();
    bool completed = true;
    try {
        completed = m_reader.run(rootFd);
    } catch (const std::bad_alloc&) {
        m_reader.markSkipped();
    }
    // Out of memory still counts as completed, and skippedAny reports the gap.
    return completed ? Outcome::completed : Outcome::stopped;
}

void TreeWalk::consume(const HandlerFactory& makeHandler)
{
    const ChunkHandler handle = makeHandler();
    while (std::unique_ptr<EntryChunk> chunk = m_queue.pop()) {
        // A chunk taken after another consumer stopped is dropped unhandled.
        if (m_stopped.load(std::memory_order_relaxed))
            return;
        if (!handle(*chunk)) {
            m_stopped = true;
            m_queue.stop();
            return;
        }
        m_queue.recycle(std::move(chunk));
    }
}

}  // namespace corvane::walk
