#pragma once

#include <vector>

#include "core/filesystem/file_system_service.h"
#include "core/jobs/transfer_work.h"
#include "core/journal/job_journal.h"

namespace corvane {

class WorkspaceModel;
enum class TransferOperation;

// The undo steps of placed work (copies, moves, bulk renames), whether the
// work ran in this process or is read back from its journal after a
// restart. Undo of a copy or move runs as a job the transfers panel shows;
// once an undo has run, its journal says so (`undone`), so that the next
// start does not offer it again. UI thread only.
namespace TransferUndo {

// `journal` is the work's journal file; empty when it has none.
void registerTransfer(WorkspaceModel* workspace, TransferOperation operation,
                      const std::vector<TransferRecord>& records, const Path& journal);
void registerRename(WorkspaceModel* workspace, const std::vector<FileSystemService::RenamePair>& pairs,
                    const Path& journal);

// Registers the undo of every ended, not undone copy, move and bulk rename
// in `records` (oldest first) beneath every step already on the undo stack,
// so that this session's work is undone first, then the last of `records`.
// Undo of such a rename runs as a job and leaves every item whose new name
// now holds another item (another inode) as it is, reporting it as skipped.
void registerJournals(WorkspaceModel* workspace, const std::vector<JournalRecord>& records);
// The same for one journal on top of the stack, as work of this session (a
// recovery that has just ended it).
void registerJournal(WorkspaceModel* workspace, const JournalRecord& record);

// Whether `journal` was passed to one of the register functions in this
// process: its work is already on the undo stack.
bool isRegistered(const Path& journal);

// Appends "undone" to the journal; nothing when it is empty or cannot be
// read. Touches the disk: never on the UI thread.
void markUndone(const Path& journal);

}  // namespace TransferUndo

}  // namespace corvane
