#include "app/models/support/async.h"

#include <mutex>
#include <vector>

#include <QCoreApplication>

namespace corvane {

void startInBackground(WorkPool::Task task, Priority priority, CancelToken cancel)
{
    // The pool is never destroyed, but drained when the application object
    // goes: a task still running during static destruction would use what is
    // already gone. A task stuck on a dead disk does not hold the exit up for
    // long.
    static std::once_flag drainAtExit;
    std::call_once(drainAtExit, [] {
        if (QCoreApplication::instance() != nullptr)
            qAddPostRoutine([] { WorkPool::shared().shutdown(std::chrono::milliseconds(3000)); });
    });
    WorkPool::shared().submit(std::move(task), priority, std::move(cancel));
}

namespace {

struct SeparatePool {
    WorkPool* pool;
    std::chrono::milliseconds patience;
};

std::mutex separateMutex;
std::vector<SeparatePool> separatePools;

}  // namespace

WorkPool& makeSeparatePool(WorkPool::Limits limits, std::chrono::milliseconds patience)
{
    auto* pool = new WorkPool(limits);
    std::lock_guard lock(separateMutex);
    // One routine for all: a post routine is a plain function.
    if (separatePools.empty() && QCoreApplication::instance() != nullptr)
        qAddPostRoutine([] {
            std::lock_guard lock(separateMutex);
            for (const SeparatePool& separate : separatePools)
                separate.pool->shutdown(separate.patience);
        });
    separatePools.push_back(SeparatePool{pool, patience});
    return *pool;
}

}  // namespace corvane
