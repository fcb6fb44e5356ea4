#include "app/models/support/async.h"

#include <algorithm>

#include <QThread>

namespace corvane {

QThreadPool& backgroundPool()
{
    // Never destroyed: background tasks may still be running at exit.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

}  // namespace corvane
