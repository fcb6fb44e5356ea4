#pragma once

#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace corvane::test {

// For tests of state a library keeps once per process (GIO reads the XDG
// folders and the application registry once): the current test runs again
// alone in a child process, so it neither sees nor leaves such state for the
// others, whatever their order. Returns true in that child, where the test
// goes on; in the parent it waits for the child, reports its failures and
// returns false, and the test ends there.
inline bool inOwnProcess()
{
    static constexpr const char* marker = "CORVANE_TEST_OWN_PROCESS";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + '.' + info->name();
    if (const char* running = std::getenv(marker); running != nullptr && running == name)
        return true;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(marker), QString::fromStdString(name));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromStdString("--gtest_filter=" + name)});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << name << " did not end in its own process within two minutes";
        return false;
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                && output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << name << " failed in its own process:\n" << output.toStdString();
    return false;
}

}  // namespace corvane::test
