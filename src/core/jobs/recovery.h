#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/jobs/job.h"
#include "core/journal/job_journal.h"

// What the next start does with work a crash or a power cut interrupted,
// read from the jobs' journals.
namespace corvane {

enum class RecoveryChoice {
    resume,    // finish the job: placed items stay, the rest arrive
    rollBack,  // put everything back as it was before the job
    discard,   // keep what is placed, remove the temporaries, forget the job
};

// One journal without an end, as the question about it needs it.
struct InterruptedJob {
    JournalRecord record;
    std::int64_t bytesDone = 0;   // what had arrived: placed items and partial copies
    std::int64_t bytesTotal = 0;  // the sources as measured when the job began
    // False once a move began removing its sources: only Resume is left.
    bool canRollBack = true;
    // False while the destination's folder is missing (its disk is not
    // mounted): the job waits, listed, until it is.
    bool destinationPresent = true;
};

struct Recovery {
    std::vector<InterruptedJob> jobs;  // oldest first
    std::vector<Journal::Refused> refused;
};

// Reads the journals in `folder` (Journal::folder() when empty). Touches the
// disk: never on the UI thread.
Recovery findInterruptedJobs(const Path& folder = {});

// Carries out the user's choice as the body of `job` (progress, questions
// and cancellation as any job), then ends the journal; a choice the job no
// longer allows (Roll Back after a move began removing its sources) throws.
void recover(Job& job, const JournalRecord& record, RecoveryChoice choice);

// The hidden partial copies and extractions (".cvcopy-", ".cvextract-") in
// `folder` that no job in `claimed` (journal ids, running jobs' included)
// owns. Bulk rename temporaries are never listed: they are whole items.
std::vector<Path> orphanTemporaries(const Path& folder, const std::set<std::string>& claimed);

// Whether `folder` is still the folder the job recorded when it began (same
// device and inode), so that its items may be looked for there: a disk not
// mounted leaves an empty mount point under the same path. For a folder the
// journal holds no identity of, whether a folder is there at all.
bool isSameFolder(const JournalRecord& record, const Path& folder);

// Whether every folder the job works in is there and still the one it
// began in (InterruptedJob::destinationPresent). Touches the disk.
bool foldersPresent(const JournalRecord& record);

// Per kind, for recover().
void recoverTransfer(Job& job, const JournalRecord& record, RecoveryChoice choice);
void recoverRename(Job& job, const JournalRecord& record, RecoveryChoice choice);
void recoverExtraction(Job& job, const JournalRecord& record, RecoveryChoice choice);

}  // namespace corvane
