#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QSignalSpy>

#include "app/models/workspace/free_space_model.h"
#include "core/support/work_pool.h"

namespace corvane {

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

// Hands over what the pool's tasks have posted so far.
void settle()
{
    WorkPool::shared().waitForIdle();
    QCoreApplication::processEvents();
}

}  // namespace

// A slow volume's answer that comes after a newer request's, or after a
// reset, never replaces what is shown.
TEST(FreeSpaceModelTest, KeepsOnlyTheNewestAnswer)
{
    auto gate = std::make_shared<Gate>();
    FreeSpaceModel model([gate](const Path& folder) -> std::optional<std::int64_t> {
        if (folder == Path("/slow")) {
            std::unique_lock lock(gate->mutex);
            gate->opened.wait(lock, [&] { return gate->open; });
            return 1;
        }
        return 2;
    });
    QSignalSpy changed(&model, &FreeSpaceModel::capacityChanged);
    model.request("/slow");
    model.request("/fast");
    ASSERT_TRUE(changed.wait());
    EXPECT_EQ(model.capacity(), std::optional<std::int64_t>(2));
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    settle();
    EXPECT_EQ(model.capacity(), std::optional<std::int64_t>(2));

    model.request("/slow");
    model.reset();
    settle();
    EXPECT_EQ(model.capacity(), std::nullopt);
}

}  // namespace corvane
