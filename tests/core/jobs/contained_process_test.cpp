#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <unistd.h>

#include "core/jobs/contained_process.h"
#include "support/process_probe.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using Ending = ContainedProcess::Ending;

namespace {

Path script(TempTree& tree, const std::string& name, const std::string& body)
{
    const Path file = tree.file(name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
}

}  // namespace

// Whatever way the program ends, what it started in the background ends
// with it, and its chatter on standard error never reaches ours.
TEST(ContainedProcessTest, TheWholeGroupGoesAndStandardErrorIsDropped)
{
    struct Case {
        const char* name;
        const char* body;  // starts `sleep` in the background and writes its pid to $1
        std::chrono::milliseconds timeout;
        Ending ending;
    };
    const Case cases[] = {
        {"times out", "sleep 300 & echo $! > \"$1\"\nwhile :; do echo noise >&2; done\n", std::chrono::milliseconds(1000),
         Ending::timedOut},
        {"ends first", "sleep 300 & echo $! > \"$1\"\nhead -c 3000000 /dev/zero >&2\nexit 0\n",
         std::chrono::seconds(60), Ending::exited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const Path program = script(tree, "program", c.body);
        const Path pidFile = tree / "pid";
        ContainedProcess::Outcome outcome;
        const std::string log = test::capturingStandardError(tree / "stderr.log", [&] {
            const std::atomic<bool> cancelled{false};
            outcome = ContainedProcess::run({program.native(), pidFile.native()}, {.timeout = c.timeout}, cancelled);
        });
        EXPECT_EQ(outcome.ending, c.ending);
        EXPECT_EQ(log, "");
        const pid_t background = std::stoi(test::readFile(pidFile));
        EXPECT_TRUE(test::waitUntil([&] { return test::hasEnded(background); }, std::chrono::seconds(10)))
            << "the background child outlived its program";
    }
}

TEST(ContainedProcessTest, OutputIsKeptWithinItsCapAndLimitsApply)
{
    TempTree tree;
    const std::atomic<bool> cancelled{false};
    const ContainedProcess::Limits limits{.timeout = std::chrono::seconds(60),
                                          .addressSpaceBytes = 512ULL << 20,
                                          .cpuSeconds = 7,
                                          .maxOutputBytes = 100'000};
    // Large output passes through a pipe of a few pages while the program still runs.
    const auto fits = ContainedProcess::run(
        {script(tree, "fits", "head -c 99000 /dev/zero | tr '\\0' a\n").native()}, limits, cancelled);
    EXPECT_EQ(fits.ending, Ending::exited);
    EXPECT_EQ(fits.exitCode, 0);
    EXPECT_TRUE(fits.output == std::string(99000, 'a')) << fits.output.size() << " bytes";

    const auto tooMuch = ContainedProcess::run({script(tree, "floods", "cat /dev/zero\n").native()}, limits, cancelled);
    EXPECT_EQ(tooMuch.ending, Ending::outputTooLarge);
    EXPECT_EQ(tooMuch.output, "");

    const auto limitsSeen = ContainedProcess::run(
        {script(tree, "limits", "ulimit -v; ulimit -t; exit 3\n").native()}, limits, cancelled);
    EXPECT_EQ(limitsSeen.ending, Ending::exited);
    EXPECT_EQ(limitsSeen.exitCode, 3);
    EXPECT_EQ(limitsSeen.output, "524288\n7\n");

    EXPECT_EQ(ContainedProcess::run({"/nonexistent/program"}, limits, cancelled).ending, Ending::notStarted);
}

// An app started with its standard descriptors closed gets its pipes
// numbered 0 to 2: the program must still get its output pipe as standard
// output, not lose it to /dev/null or to the descriptor closed at its start.
TEST(ContainedProcessTest, ThePipesArriveEvenWhenTheAppHasNoStandardDescriptors)
{
    TempTree tree;
    const Path program = script(tree, "talks", "echo out\necho err >&2\n");
    EXPECT_EXIT(
        {
            for (int fd = 0; fd <= 2; ++fd)
                ::close(fd);
            const std::atomic<bool> never{false};
            const auto outcome = ContainedProcess::run(
                {program.native()}, {.timeout = std::chrono::seconds(60), .maxOutputBytes = 1000}, never);
            std::_Exit(outcome.ending == Ending::exited && outcome.output == "out\n" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ContainedProcessTest, CancellingAndStoppingEndTheProgramAtOnce)
{
    TempTree tree;
    // Tells its pid once it runs, so that the cancel comes while it does.
    const Path program = script(tree, "sleeper", "echo $$ > \"$1.new\" && mv \"$1.new\" \"$1\"\nexec sleep 300\n");
    const auto runningPid = [](const Path& pidFile) {
        return test::waitUntil([&] { return std::filesystem::exists(pidFile); }, std::chrono::seconds(60))
                   ? pid_t(std::stoi(test::readFile(pidFile)))
                   : pid_t(-1);
    };
    const Path cancelledPid = tree / "cancelled.pid";
    std::atomic<bool> cancelled{false};
    pid_t started = -1;
    std::thread canceller([&] {
        started = runningPid(cancelledPid);
        cancelled = true;
    });
    EXPECT_EQ(ContainedProcess::run({program.native(), cancelledPid.native()}, {.timeout = std::chrono::seconds(300)},
                                    cancelled)
                  .ending,
              Ending::cancelled);
    canceller.join();
    ASSERT_GT(started, 0) << "the program never ran";
    EXPECT_TRUE(test::hasEnded(started));

    // Stopping is for good, so it is tried in a child process of the test.
    const Path stoppedPid = tree / "stopped.pid";
    EXPECT_EXIT(
        {
            const std::atomic<bool> never{false};
            pid_t running = -1;
            std::thread stopper([&] {
                running = runningPid(stoppedPid);
                ContainedProcess::stopAll();
            });
            const auto first = ContainedProcess::run({program.native(), stoppedPid.native()},
                                                     {.timeout = std::chrono::seconds(300)}, never);
            stopper.join();
            const auto later = ContainedProcess::run({program.native(), stoppedPid.native()},
                                                     {.timeout = std::chrono::seconds(300)}, never);
            const bool ok = running > 0 && test::hasEnded(running) && first.ending == Ending::cancelled
                            && later.ending == Ending::cancelled;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace corvane
