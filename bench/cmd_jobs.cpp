// corvane-bench queue [--parallel] DESTDIR SRC...
// Copies each SRC into DESTDIR as a job of its own on one job pool, as the
// window does: jobs onto one disk run one after another, or with --parallel
// all at once (as Run Now does). Prints "queued N ms" or "parallel N ms".
//
// corvane-bench pause SRC DESTDIR
// Copies SRC into DESTDIR as a job, pauses it a quarter of the way, resumes
// it after half a second and lets it finish. Prints how long after the pause
// the copy still wrote ("pause latency N ms") and where it stood.
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "bench/commands.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/jobs/job_pool.h"
#include "core/jobs/transfer_work.h"
#include "core/jobs/file_transfers.h"

namespace corvane::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until every job is over; false when one of them failed.
bool waitForAll(const std::vector<std::shared_ptr<Job>>& jobs)
{
    for (const auto& job : jobs) {
        while (!isOver(job->state()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (job->state() != JobState::finished)
            return false;
    }
    return true;
}

}  // namespace

int queueCommand(const Args& args)
{
    const bool parallel = !args.empty() && args[0] == "--parallel";
    const std::size_t first = parallel ? 1 : 0;
    if (args.size() < first + 2)
        return fail("usage: corvane-bench queue [--parallel] DESTDIR SRC...");
    const Path destination = args[first];
    const auto start = Clock::now();
    std::vector<std::shared_ptr<Job>> jobs;
    {
        JobPool pool;
        for (std::size_t i = first + 1; i < args.size(); ++i) {
            const std::vector<Path> sources{Path(args[i])};
            jobs.push_back(std::make_shared<Job>(
                JobKind::copy, [sources, destination](Job& job) { runTransfer(job, sources, destination); },
                destination));
            pool.submit(jobs.back());
            if (parallel)
                pool.runNow(jobs.back()->id());
        }
        if (!waitForAll(jobs))
            return fail("a copy failed");
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::cout << (parallel ? "parallel " : "queued ") << ms << " ms\n";
    return 0;
}

int pauseCommand(const Args& args)
{
    if (args.size() != 2)
        return fail("usage: corvane-bench pause SRC DESTDIR");
    const std::vector<Path> sources{Path(args[0])};
    const Path destination = args[1];
    const std::int64_t total = FileTransfers::byteCount(sources);
    std::mutex mutex;
    Clock::time_point lastWrite;
    // Every chunk's report comes right after the chunk is written.
    TransferStep step = [&](const Path& source, const Path& folder, ConflictResolution resolution,
                            const JobControl& control) {
        JobControl watched = control;
        watched.report = [&](std::int64_t done, std::int64_t all) {
            control.reportProgress(done, all);
            std::lock_guard lock(mutex);
            lastWrite = Clock::now();
        };
        return FileTransfers::copy(source, folder, resolution, &watched);
    };
    auto job = std::make_shared<Job>(JobKind::copy, [&](Job& j) { runTransfer(j, sources, destination, step); },
                                     destination);
    JobPool pool;
    pool.submit(job);
    while (job->snapshot().progress.bytesDone < total / 4 && !isOver(job->state()))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto pausedAt = Clock::now();
    job->pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Clock::time_point written;
    {
        std::lock_guard lock(mutex);
        written = lastWrite;
    }
    const std::int64_t stoppedAt = job->snapshot().progress.bytesDone;
    job->resume();
    if (!waitForAll({job}))
        return fail("the copy failed");
    const double latency = written > pausedAt ? std::chrono::duration<double, std::milli>(written - pausedAt).count() : 0;
    std::cout << "pause latency " << latency << " ms (stopped at " << (stoppedAt >> 20) << " of " << (total >> 20)
              << " MiB)\n";
    return 0;
}

}  // namespace corvane::bench
