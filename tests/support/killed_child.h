#pragma once

#include <cstdlib>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "support/private_state.h"

namespace corvane::test {

// For tests of what a crash leaves: the current test runs again in a child
// process with the kill shim preloaded, which kills it by SIGKILL at the call
// `killAt` names ("renameat2:25"), as a crash at that point would.
//
//   if (isKilledChild()) { <the work, reading its folders from getenv>; return; }
//   const bool killed = runKilledChild("renameat2:25", state, {{"WORK", folder}});
//
// The child checks isKilledChild first of all, so that nothing it does before
// the work counts towards the kill point.
inline constexpr const char* killedChildMarker = "CORVANE_TEST_KILLED_CHILD";

inline std::string currentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + '.' + info->name();
}

inline bool isKilledChild()
{
    const char* running = std::getenv(killedChildMarker);
    return running != nullptr && running == currentTestName();
}

// Runs the child with `environment` added and its jobs' journals kept in
// `stateHome`; returns whether the kill came. A kill point past the work lets
// the child end, and then it must have passed.
inline bool runKilledChild(const std::string& killAt, const std::filesystem::path& stateHome,
                           const std::map<std::string, std::string>& environment)
{
    const std::string name = currentTestName();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(killedChildMarker), QString::fromStdString(name));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CORVANE_KILL_AT_LIBRARY));
    env.insert(QStringLiteral("CORVANE_KILL_AT"), QString::fromStdString(killAt));
    env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(stateHome.native()));
    env.insert(QString::fromLatin1(PrivateStateHome::givenMarker), QStringLiteral("1"));
    for (const auto& [key, value] : environment)
        env.insert(QString::fromStdString(key), QString::fromStdString(value));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString("--gtest_filter=" + name)});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << name << " did not end in its child process within two minutes";
        return false;
    }
    if (child.exitStatus() == QProcess::CrashExit)
        return true;
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(child.exitCode() == 0 && output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << name << " failed in its child process:\n" << output.toStdString();
    return false;
}

}  // namespace corvane::test
