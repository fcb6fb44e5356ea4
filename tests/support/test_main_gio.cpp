#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <gtest/gtest.h>

#include "support/gvfs_session.h"

// The GIO tests share one private GVfs session, started before anything in
// the process touches GIO, and stopped after the last test.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing)
        corvane::test::GvfsSession::start();
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    corvane::test::GvfsSession::stop();
    return result;
}
