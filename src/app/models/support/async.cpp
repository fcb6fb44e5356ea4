#include "app/models/support/async.h"

#include <algorithm>

#include <QCoreApplication>
#include <QThread>

namespace corvane {

QThreadPool& backgroundPool()
{
    // Never destroyed, but drained when the application object goes: a task
    // still running during static destruction would use what is already gone.
    // A task stuck on a dead disk does not hold the exit up for long.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // Generous: a task that lists a folder on a mount whose server stopped
        // answering holds its thread until the server is back, and the other
        // tabs must still be listed meanwhile. Threads start only on demand.
        p->setMaxThreadCount(std::max(32, 4 * QThread::idealThreadCount()));
        qAddPostRoutine([] {
            backgroundPool().clear();
            backgroundPool().waitForDone(3000);
        });
        return p;
    }();
    return *pool;
}

}  // namespace corvane
