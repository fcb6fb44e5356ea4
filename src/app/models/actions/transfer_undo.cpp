#include "app/models/actions/transfer_undo.h"

#include <sys/stat.h>

#include <set>

#include <QPointer>

#include "app/models/actions/pane_actions.h"
#include "app/models/jobs/jobs_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/workspace/workspace_model.h"
#include "core/filesystem/errors.h"

namespace corvane {

namespace {

void reloadPanes(WorkspaceModel* workspace)
{
    for (PaneModel* pane : workspace->panes())
        pane->activeTab()->reload();
}

// An undo step of a transfer is a job like the transfer itself, so the panel
// shows it and what it had to leave; the next undo waits until it is over.
// Like the transfer, it ends by reloading every pane: their listings and
// free space may have changed.
UndoCoordinator::Step asJob(WorkspaceModel* workspace, JobKind kind, Job::Body body, std::vector<Path> sources,
                            Path destination)
{
    QPointer<WorkspaceModel> model(workspace);
    return [model, kind, body = std::move(body), sources = std::move(sources),
            destination = std::move(destination)](std::function<void()> done) {
        if (!model) {
            done();
            return;
        }
        model->jobs()->start(kind, body, sources, destination, nullptr, [model, done](const Job::Snapshot&) {
            if (model)
                reloadPanes(model);
            done();
        });
    };
}

// The undo has run even when it stopped part-way: what it reversed must not
// be reversed again after a restart.
template <typename F>
void thenMarkUndone(Job& job, const Path& journal, F undo)
{
    try {
        undo(job);
    } catch (...) {
        TransferUndo::markUndone(journal);
        throw;
    }
    TransferUndo::markUndone(journal);
}

// The journals whose work is on an undo stack of this process; UI thread only.
std::set<Path>& registeredJournals()
{
    static std::set<Path> journals;
    return journals;
}

void noteRegistered(const Path& journal)
{
    if (!journal.empty())
        registeredJournals().insert(journal);
}

// The renames of an earlier run whose new name still holds the item the
// rename moved (the journal's inode); the others are reported as skipped, as
// reversing them would rename whatever took the name since.
std::vector<JournalItem> stillRenamed(Job& job, const std::vector<JournalItem>& items)
{
    std::vector<JournalItem> kept;
    for (const JournalItem& item : items) {
        const Path renamed = item.source.parent_path() / item.newName;
        job.checkpoint(renamed);
        struct stat st;
        const bool same = ::lstat(renamed.c_str(), &st) == 0 && item.sourceInode != 0
                          && std::uint64_t(st.st_ino) == item.sourceInode;
        if (same)
            kept.push_back(item);
        else
            job.addSkipped({renamed, std::make_exception_ptr(std::filesystem::filesystem_error(
                                         "renamed since", renamed, make_error_code(Error::renamedItemReplaced)))});
        job.itemDone();
    }
    return kept;
}

// Undo of a bulk rename read back from its journal runs as a job, so that
// the items it had to leave are shown with their reason; redo renames again
// only what the undo put back. Undo marks the journal of the rename it
// reverses (the first one, or the last redo's) and its own.
void registerJournalRename(WorkspaceModel* workspace, const JournalRecord& record)
{
    std::vector<JournalItem> items;
    for (const JournalItem& item : record.items)
        if (!item.newName.empty() && item.newName != lastComponent(item.source))
            items.push_back(item);
    if (items.empty())
        return;
    noteRegistered(record.file);
    const Path folder = items.front().source.parent_path();
    std::vector<Path> originals, renamed;
    for (const JournalItem& item : items) {
        originals.push_back(item.source);
        renamed.push_back(folder / item.newName);
    }
    // Undo and redo run one at a time, so they share these without a lock.
    auto reverted = std::make_shared<std::vector<JournalItem>>();
    auto journal = std::make_shared<Path>(record.file);
    auto back = asJob(
        workspace, JobKind::rename,
        [items, reverted, journal](Job& job) {
            job.setTotals(int(items.size()), 0);
            reverted->clear();
            const std::vector<JournalItem> kept = stillRenamed(job, items);
            std::vector<FileSystemService::RenamePair> inverse;
            for (const JournalItem& item : kept)
                inverse.push_back({item.source.parent_path() / item.newName, lastComponent(item.source)});
            thenMarkUndone(job, *journal, [&](Job&) {
                if (!inverse.empty())
                    TransferUndo::markUndone(FileSystemService().applyBulkRename(inverse));
            });
            *reverted = kept;
        },
        renamed, folder);
    auto again = asJob(
        workspace, JobKind::rename,
        [reverted, journal](Job& job) {
            std::vector<FileSystemService::RenamePair> pairs;
            for (const JournalItem& item : *reverted)
                pairs.push_back({item.source, item.newName});
            job.setTotals(int(pairs.size()), 0);
            if (!pairs.empty())
                *journal = FileSystemService().applyBulkRename(pairs);
        },
        originals, folder);
    workspace->undo()->registerSteps(again, back);
}

template <typename F>
void quietly(F f)
{
    try {
        f();
    } catch (...) {
        // Undo and redo of a rename have nobody to tell; a name that did not
        // change shows in the reloaded listing.
    }
}

}  // namespace

void TransferUndo::markUndone(const Path& journal)
{
    if (journal.empty())
        return;
    try {
        JobJournal reopened = JobJournal::reopen(Journal::read(journal));
        reopened.undone();
        reopened.sync();
    } catch (const std::exception&) {
        // A journal that cannot be read offers no undo at the next start anyway.
    }
}

void TransferUndo::registerTransfer(WorkspaceModel* workspace, TransferOperation operation,
                                    const std::vector<TransferRecord>& records, const Path& journal)
{
    if (records.empty())
        return;
    noteRegistered(journal);
    if (operation == TransferOperation::copy) {
        std::vector<Path> copies;
        for (const TransferRecord& record : records)
            copies.push_back(record.destination);
        const Path folder = copies.front().parent_path();
        workspace->undo()->registerUndoOnlyStep(asJob(
            workspace, JobKind::trash,
            [records, journal](Job& job) {
                thenMarkUndone(job, journal, [&](Job& j) { trashUnchangedCopies(j, records); });
            },
            copies, folder));
        return;
    }
    // Undo and redo share the records: each notes where the item a move
    // replaced went in the trash for the other.
    auto shared = std::make_shared<std::vector<TransferRecord>>(records);
    auto relocation = [workspace, shared, journal](MoveDirection direction) {
        std::vector<Path> sources;
        for (const TransferRecord& record : *shared)
            sources.push_back(direction == MoveDirection::back ? record.destination : record.source);
        const TransferRecord& first = shared->front();
        const Path destination = (direction == MoveDirection::back ? first.source : first.destination).parent_path();
        return asJob(
            workspace, JobKind::move,
            [shared, direction, journal](Job& job) {
                if (direction == MoveDirection::again)
                    relocate(job, *shared, direction);
                else
                    thenMarkUndone(job, journal, [&](Job& j) { relocate(j, *shared, direction); });
            },
            sources, destination);
    };
    workspace->undo()->registerSteps(relocation(MoveDirection::again), relocation(MoveDirection::back));
}

void TransferUndo::registerRename(WorkspaceModel* workspace, const std::vector<FileSystemService::RenamePair>& pairs,
                                  const Path& journal)
{
    if (pairs.empty())
        return;
    noteRegistered(journal);
    std::vector<FileSystemService::RenamePair> inverse;
    for (const auto& pair : pairs)
        inverse.push_back({pair.url.parent_path() / pair.newName, lastComponent(pair.url)});
    // Undo marks the journal of the rename it reverses (the first one, or
    // the last redo's) and its own: no later start should offer either.
    // Undo and redo run one at a time, so they share this without a lock.
    auto current = std::make_shared<Path>(journal);
    workspace->undo()->registerAction(
        [pairs, current] { quietly([&] { *current = FileSystemService().applyBulkRename(pairs); }); },
        [inverse, current] {
            quietly([&] { markUndone(FileSystemService().applyBulkRename(inverse)); });
            markUndone(*current);
        });
}

bool TransferUndo::isRegistered(const Path& journal)
{
    return registeredJournals().contains(journal);
}

void TransferUndo::registerJournal(WorkspaceModel* workspace, const JournalRecord& record)
{
    if (record.interrupted() || record.undone)
        return;
    switch (record.kind) {
    case JournalKind::copy:
    case JournalKind::move:
        registerTransfer(workspace,
                         record.kind == JournalKind::copy ? TransferOperation::copy : TransferOperation::move,
                         transferRecordsOf(record), record.file);
        break;
    case JournalKind::rename:
        // Only a finished bulk rename is known name by name: one that
        // stopped part-way left some items under their old names.
        if (record.end == JournalEnd::finished)
            registerJournalRename(workspace, record);
        break;
    case JournalKind::extract:
        break;
    }
}

void TransferUndo::registerJournals(WorkspaceModel* workspace, const std::vector<JournalRecord>& records)
{
    const UndoCoordinator::Beneath beneath(workspace->undo());
    for (const JournalRecord& record : records)
        registerJournal(workspace, record);
}

}  // namespace corvane
