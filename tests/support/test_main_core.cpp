#include <cstdlib>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/private_state.h"

int main(int argc, char** argv)
{
    // Test discovery runs this binary at build time, often without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const corvane::test::PrivateStateHome stateHome;
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
