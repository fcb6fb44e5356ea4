#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/jobs/job.h"
#include "core/journal/job_journal.h"
#include "core/listing/file_item.h"

namespace corvane {

// What a copy or move job placed, item by item: undo reverses exactly these.
struct TransferRecord {
    Path source;
    Path destination;
    // The copy's modification time when it was placed, so that undo can tell
    // whether it was changed since.
    TimePoint placedDate;
    // Where the item that held the destination's name went in the trash
    // (the transfer replaced it); empty when none.
    Path replaced;
    // The replaced item as undo of a move put it back, so that redo trashes
    // that item and never one that took its name since. The inode alone
    // could be a new file's: a freed inode number is soon given out again.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t bornNs = 0;  // creation time, or status change time where unknown
        bool operator==(const Identity&) const = default;
    };
    std::optional<Identity> restored = std::nullopt;
    bool operator==(const TransferRecord&) const = default;
};

// The body of a copy or move job of `sources` into `folder` (kind copy or
// move), on the job's thread. It measures the work first (items and bytes,
// and how many names clash), then transfers item by item. A name the folder
// already holds is asked about when met (Job::ask), unless an earlier answer
// applies to all; a failure on one item, or on one entry inside a folder,
// asks retry, skip, skip all or cancel, and a skipped item or entry is
// listed on the job (a skipped entry costs only itself: its folder and the
// rest arrive). What a move across file systems leaves at its source is
// listed too. A move of an item within its own folder does nothing. What
// was placed is added to `placed` (when given) item by item, so that it is
// known also when the job is cancelled: a cancellation throws
// operation_canceled after removing the item half-written.
//
// `step` moves one item; by default FileTransfers' copy or move with
// the resolution given. Tests put faults in here.
using TransferStep = std::function<TransferOutcome(const Path& source, const Path& folder,
                                                   ConflictResolution resolution, const JobControl& control)>;
// What the user chose for one job beyond its items.
struct TransferOptions {
    // Read every copy back and compare it with its source, from the first
    // item on; Job::setVerifyCopies changes it for the items not yet begun.
    bool verify = false;
};
//
// The job keeps a journal (Job::journalFile), written before each change,
// and its temporaries carry the journal's id. It says it is done only once
// what it placed is on the disk, data and folder entries.
void runTransfer(Job& job, const std::vector<Path>& sources, const Path& folder, TransferStep step = {},
                 std::vector<TransferRecord>* placed = nullptr, TransferOptions options = {});

// One item an interrupted job still has to transfer: its index in the
// job's journal and the answer already given to its conflict, if any.
struct RemainingTransfer {
    std::size_t index = 0;
    Path source;
    std::optional<ConflictResolution> resolution;
};
// The rest of an interrupted job, as runTransfer would have done it,
// recorded in (and ending) the job's reopened journal.
void continueTransfer(Job& job, JobJournal& journal, std::vector<RemainingTransfer> items, const Path& folder,
                      std::vector<TransferRecord>* placed = nullptr);

// `path` as journals hold it: absolute, without "." or ".." parts or a
// trailing slash.
Path journalPath(const Path& path);

// What an ended copy or move journal says the job placed, for undo after a
// restart: the items that arrived, with where they came from and what they
// replaced.
std::vector<TransferRecord> transferRecordsOf(const JournalRecord& record);

// Undo (back) and redo (again) of a move: moves each recorded item from its
// destination back to exactly its source, or from its source to its
// destination once more, never replacing what holds that name. An item the
// move replaced comes back out of the trash once its name is free again, and
// goes back to the trash before the name is taken again (`records` notes
// where it went). An item that cannot go is listed as skipped on the job and
// the rest still go.
enum class MoveDirection { back, again };
void relocate(Job& job, std::vector<TransferRecord>& records, MoveDirection direction);

// Undo of a copy: moves to the trash each copy that is as it was placed
// (the same modification time), then puts back from the trash the item it
// replaced, if any. A copy changed or removed since stays, listed as skipped
// on the job, and what it replaced stays in the trash.
void trashUnchangedCopies(Job& job, const std::vector<TransferRecord>& records);

// Both versions of a name that clashes: the source and what `folder` holds
// under its name, and for two files of equal size whether their bytes are
// the same (compared up to a size limit; unknown beyond it).
ConflictQuestion describeConflict(const Path& source, const Path& existing, int clashesLeft);

}  // namespace corvane
