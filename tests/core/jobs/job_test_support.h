#pragma once

#include <chrono>
#include <cstdio>
#include <vector>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "core/filesystem/file_system_service.h"
#include "core/jobs/job.h"
#include "core/jobs/job_pool.h"
#include "core/jobs/transfer_work.h"
#include "core/jobs/file_transfers.h"

namespace corvane::test {

// Runs the job on a pool of its own until it ends (or a generous deadline
// passes, which fails the test) and returns how it ended. `onChange` sees
// every notification, on the job's thread: it may answer questions, pause,
// resume or cancel there.
inline Job::Snapshot runToEnd(const std::shared_ptr<Job>& job, std::function<void(Job&)> onChange = {})
{
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    job->setObserver([&] {
        if (onChange)
            onChange(*job);
        if (isOver(job->state())) {
            std::lock_guard lock(mutex);
            over = true;
            ended.notify_all();
        }
    });
    {
        JobPool pool;
        pool.submit(job);
        std::unique_lock lock(mutex);
        ended.wait_for(lock, std::chrono::seconds(60), [&] { return over; });
    }
    job->setObserver({});
    return job->snapshot();
}

// A real copy whose chunk reports also go to `onChunk` (bytes done by the
// item so far), on the job's thread, right after each chunk is written.
inline TransferStep copyWatchingChunks(std::function<void(std::int64_t)> onChunk)
{
    return [onChunk](const Path& source, const Path& folder, ConflictResolution resolution, const JobControl& control) {
        JobControl watched = control;
        watched.report = [&control, onChunk](std::int64_t done, std::int64_t total) {
            control.reportProgress(done, total);
            onChunk(done);
        };
        return FileTransfers::copy(source, folder, resolution, &watched);
    };
}

// A file of `size` bytes that are not all the same and not sparse, so that
// it is copied chunk by chunk and a chunk out of place shows.
inline void writeVariedFile(const Path& path, std::int64_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<std::int64_t> block(512);
    for (std::int64_t at = 0; at < size; at += std::int64_t(block.size() * sizeof(std::int64_t))) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = at + std::int64_t(i);
        std::fwrite(block.data(), 1, std::size_t(std::min<std::int64_t>(size - at, 4096)), f);
    }
    std::fclose(f);
}

}  // namespace corvane::test
