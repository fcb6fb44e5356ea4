#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <gtest/gtest.h>

#include "support/private_state.h"

int main(int argc, char** argv)
{
    // Test discovery runs this binary at build time, often without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Grids make thumbnails; they go to a cache of the run's own, never the user's.
    char cache[] = "/tmp/corvane-views-cache-XXXXXX";
    if (mkdtemp(cache) != nullptr)
        setenv("XDG_CACHE_HOME", cache, 1);
    const corvane::test::PrivateStateHome stateHome;
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(cache);
    return result;
}
