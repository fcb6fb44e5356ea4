#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/listing/file_item.h"

namespace corvane {

// What one long core call (a copy, a move, an archive, a folder size) gets
// from the job running it: cancellation, pausing and a progress channel.
// Passed by pointer (null: none of them); every member is optional. The call
// uses it on its own thread only.
struct JobControl {
    // Set from any thread; read before every item and every chunk of a large
    // file.
    const std::atomic<bool>* cancel = nullptr;
    // Blocks while the job is paused and returns once it is resumed or
    // cancelled. Called at the same points as the cancel check, where the
    // call holds no lock and has nothing half-placed under a user's name.
    std::function<void()> waitWhilePaused;
    // Work done by this one call so far (monotonic) and its total, or -1 when
    // the call does not know it (a copy's total is measured by the job
    // beforehand). Called after every file and every chunk of a large file
    // (at most 16 MiB apart), so it may be called very often: throttle in the
    // callback.
    std::function<void(std::int64_t done, std::int64_t total)> report;

    bool cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
    // Waits while paused, then throws filesystem_error with
    // std::errc::operation_canceled naming `item` when cancelled.
    void checkpoint(const Path& item) const;
    void reportProgress(std::int64_t done, std::int64_t total = -1) const
    {
        if (report)
            report(done, total);
    }
};

}  // namespace corvane
