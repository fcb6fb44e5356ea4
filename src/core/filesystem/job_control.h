#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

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

    // What a copy does about an entry inside its item that failed (a file it
    // may not read in a folder it may): try it again or leave it out and go
    // on with the rest of the item. Throws to stop the call. Unset: the whole
    // item fails, as it does for an error on the item itself.
    enum class EntryFailure { retry, skip };
    std::function<EntryFailure(const Path& entry, std::exception_ptr error)> entryFailed;
    // An entry inside the item that the call left out without asking, and
    // why: a move across file systems leaves at its source what appeared or
    // changed there while it was being copied. Unset: left out silently.
    std::function<void(const Path& entry, std::exception_ptr why)> entryLeft;

    // Read each copied file back and compare it with its source before the
    // copy takes its name; a difference fails the item, naming both.
    bool verifyCopies = false;

    // The name for each hidden temporary the call makes, when its job keeps
    // a journal: the job's id in it ties a leftover to its job. Unset: a
    // fresh unique name.
    std::function<std::string()> temporaryName;
    // Where the call stands with its one item, for the job's journal. Told
    // before the change for copying (the temporary's path), replacing (the
    // item whose name is taken) and removing (the source); after it for
    // replaced (where that item lies in the trash), placed (the item under
    // its final name), durable and removed.
    enum class Phase { copying, replacing, replaced, placed, durable, removing, removed };
    std::function<void(Phase phase, const Path& path)> phaseReached;

    bool cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
    // Waits while paused, then throws filesystem_error with
    // std::errc::operation_canceled naming `item` when cancelled.
    void checkpoint(const Path& item) const;
    void tell(Phase phase, const Path& path) const
    {
        if (phaseReached)
            phaseReached(phase, path);
    }
    void reportProgress(std::int64_t done, std::int64_t total = -1) const
    {
        if (report)
            report(done, total);
    }
};

}  // namespace corvane
