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
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        qAddPostRoutine([] {
            backgroundPool().clear();
            backgroundPool().waitForDone(3000);
        });
        return p;
    }();
    return *pool;
}

}  // namespace corvane
