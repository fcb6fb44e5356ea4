/*
 * Runs the built program as a child process with every display variable removed, and checks that
 * command-line options are answered, with the right exit code and text, before anything needs a
 * display. runWithoutDisplay gives the child a temporary HOME and config folder so it reads no
 * real settings, merges stdout and stderr into one text, and returns a default Outcome when the
 * program does not finish in time.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "support/temp_tree.h"

namespace corvane {

namespace {

// The defaults, exit code -1 and not crashed, are what a timed-out run returns.
struct Outcome {
    int exitCode = -1;
    bool crashed = false;
    QString output;  // stdout and stderr together
};

// The built program, with no display of any kind: the command line must be
// answered before anything needs one.
Outcome runWithoutDisplay(const QStringList& arguments, const test::TempTree& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM all gone, the child has no display to
    // open, so a passing case shows the option was handled without one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.root().native()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home / "config").native()));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(CORVANE_EXECUTABLE), arguments);
    // Waits thirty seconds; on timeout the child is killed and reaped, and the empty Outcome's -1
    // then fails the exit-code check.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
            QString::fromLocal8Bit(process.readAll())};
}

}  // namespace

TEST(CommandLineTest, OptionsAreAnsweredWithoutADisplay)
{
    const test::TempTree home;
    // Each case gives the arguments, the expected exit code (2 for an unknown option, 0 for help
    // and version) and a text the output must contain.
    const struct {
        QStringList arguments;
        int exitCode;
        QString says;
    } cases[] = {
        {{"--bogus"}, 2, "Unknown option 'bogus'"},
        // Qt's own options and their values are not Corvane's to reject.
        {{"-platform", "offscreen", "--style=Fusion", "--bogus"}, 2, "Unknown option 'bogus'"},
        {{"--help"}, 0, "[options] [locations...]"},
        {{"-style", "Fusion", "--version"}, 0, "corvane " CORVANE_VERSION},
    };
    for (const auto& c : cases) {
        // Labels any failure with the arguments of the case that produced it.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome run = runWithoutDisplay(c.arguments, home);
        EXPECT_FALSE(run.crashed) << run.output.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(c.says)) << run.output.toStdString();
    }
}

}  // namespace corvane
