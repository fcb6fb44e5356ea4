#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/support/spread.h"

namespace corvane {

// Every index is worked on exactly once, at the edges of the runs threads take
// too, whichever thread gets there first.
TEST(SpreadOverThreadsTest, EachIndexOnce)
{
    for (std::size_t count : {0, 1, 63, 64, 65, 1000, 5000}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> seen(count);
        spreadOverThreads(count, 10, [&](std::size_t i) { ++seen[i]; });
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(seen[i].load(), 1) << i;
    }
}

}  // namespace corvane
