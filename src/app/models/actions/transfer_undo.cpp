#include "app/models/actions/transfer_undo.h"

#include <QPointer>

#include "app/models/actions/pane_actions.h"
#include "app/models/jobs/jobs_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/workspace/workspace_model.h"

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

std::vector<TransferRecord> TransferUndo::journalTransferRecords(const JournalRecord& record)
{
    std::vector<TransferRecord> records;
    for (const JournalItem& item : record.items) {
        if (item.placed.empty())
            continue;
        TransferRecord placed;
        placed.source = item.source;
        placed.destination = item.placed;
        placed.placedDate = TimePoint(std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(item.placedTimeNs)));
        placed.replaced = item.replaced;
        records.push_back(std::move(placed));
    }
    return records;
}

void TransferUndo::registerJournals(WorkspaceModel* workspace, const std::vector<JournalRecord>& records)
{
    for (const JournalRecord& record : records) {
        if (record.interrupted() || record.undone)
            continue;
        switch (record.kind) {
        case JournalKind::copy:
        case JournalKind::move:
            registerTransfer(workspace,
                             record.kind == JournalKind::copy ? TransferOperation::copy : TransferOperation::move,
                             journalTransferRecords(record), record.file);
            break;
        case JournalKind::rename: {
            // Only a finished bulk rename is known name by name: one that
            // stopped part-way left some items under their old names.
            if (record.end != JournalEnd::finished)
                break;
            std::vector<FileSystemService::RenamePair> pairs;
            for (const JournalItem& item : record.items)
                if (!item.newName.empty() && item.newName != lastComponent(item.source))
                    pairs.push_back({item.source, item.newName});
            registerRename(workspace, pairs, record.file);
            break;
        }
        case JournalKind::extract:
            break;
        }
    }
}

}  // namespace corvane
