#include <cstdlib>
#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/private_state.h"

int main(int argc, char** argv)
{
    // Test discovery runs this binary at build time, often without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const corvane::test::PrivateStateHome stateHome;
    ::testing::InitGoogleTest(&argc, argv);
    // Jobs keep journals; the tests' go to a folder of their own, never to
    // the user's.
    std::string state = "/tmp/corvane-test-state-XXXXXX";
    if (::mkdtemp(state.data()) != nullptr)
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    QCoreApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    return result;
}
