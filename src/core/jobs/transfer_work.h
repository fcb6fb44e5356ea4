#pragma once

#include <functional>
#include <vector>

#include "core/jobs/job.h"
#include "core/listing/file_item.h"

namespace corvane {

// What a copy or move job placed, item by item: undo reverses exactly these.
struct TransferRecord {
    Path source;
    Path destination;
    // The copy's modification time when it was placed, so that undo can tell
    // whether it was changed since.
    TimePoint placedDate;
    bool operator==(const TransferRecord&) const = default;
};

// The body of a copy or move job of `sources` into `folder` (kind copy or
// move), on the job's thread. It measures the work first (items and bytes,
// and how many names clash), then transfers item by item. A name the folder
// already holds is asked about when met (Job::ask), unless an earlier answer
// applies to all; a failure on one item asks retry, skip, skip all or
// cancel, and a skipped item is listed on the job. A move of an item within
// its own folder does nothing. What was placed is added to `placed` (when
// given) item by item, so that it is known also when the job is cancelled:
// a cancellation throws operation_canceled after removing the item
// half-written.
//
// `step` moves one item; by default FileSystemService's copy or move with
// the resolution given. Tests put faults in here.
using TransferStep = std::function<TransferOutcome(const Path& source, const Path& folder,
                                                   ConflictResolution resolution, const JobControl& control)>;
void runTransfer(Job& job, const std::vector<Path>& sources, const Path& folder, TransferStep step = {},
                 std::vector<TransferRecord>* placed = nullptr);

// Undo and redo of a move: moves each item from `first` to exactly `second`
// (never replacing what holds that name). An item that cannot go is listed
// as skipped on the job and the rest still go.
void relocate(Job& job, const std::vector<std::pair<Path, Path>>& moves);

// Undo of a copy: moves to the trash each copy that is as it was placed
// (the same modification time). A copy changed or removed since stays, and
// is listed as skipped on the job.
void trashUnchangedCopies(Job& job, const std::vector<TransferRecord>& records);

// Both versions of a name that clashes: the source and what `folder` holds
// under its name, and for two files of equal size whether their bytes are
// the same (compared up to a size limit; unknown beyond it).
ConflictQuestion describeConflict(const Path& source, const Path& existing, int clashesLeft);

}  // namespace corvane
