#include "app/models/support/async.h"

#include <mutex>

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

}  // namespace corvane
