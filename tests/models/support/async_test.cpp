#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QObject>

#include "app/models/support/async.h"

namespace corvane {

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

}  // namespace

// A result reaches the UI thread only while its receiver lives: one whose
// receiver went while the work ran is dropped, not handed to a dead object.
TEST(AsyncTest, AResultForAReceiverThatWentIsDropped)
{
    auto gate = std::make_shared<Gate>();
    auto* gone = new QObject;
    QObject kept;
    int goneResults = 0;
    int keptResults = 0;
    runInBackground(gone, [gate] {
        gate->wait();
        return 1;
    }, [&](int) { ++goneResults; });
    runInBackground(&kept, [gate] {
        gate->wait();
        return 2;
    }, [&](int value) { keptResults += value; });
    delete gone;
    gate->release();
    WorkPool::shared().waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(goneResults, 0);
    EXPECT_EQ(keptResults, 2);
}

}  // namespace corvane
