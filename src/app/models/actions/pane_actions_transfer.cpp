// Transfers: paste, drop, and copy or move to the other pane.
#include <algorithm>
#include <variant>

#include <QPointer>

#include "app/models/actions/pane_actions.h"
#include "app/models/actions/transfer_undo.h"
#include "app/models/jobs/jobs_model.h"
#include "app/models/questions/question_board.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/pasteboard.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/error_messages.h"
#include "core/paths/path_components.h"

namespace corvane {

namespace {

// The failure a job stopped on, in the user's language; none for a job that
// ended well or was cancelled.
std::optional<QString> failureOf(const Job::Snapshot& end)
{
    // Cancelled and successful jobs yield none. So does a failure whose localized message comes
    // out empty, which keeps a blank error from being shown.
    if (end.state != JobState::failed)
        return std::nullopt;
    const QString message = localizedErrorMessage(end.error);
    return message.isEmpty() ? std::nullopt : std::optional(message);
}

}  // namespace

void PaneActions::requestTransfer(const FileItemList& items, const Path& destination, TransferOperation operation)
{
    requestTransfer(urlsOf(items), destination, operation);
}

void PaneActions::requestTransfer(const std::vector<Path>& sources, const Path& destination,
                                  TransferOperation operation)
{
    if (sources.empty())
        return;
    // runTransfer fills this list on the worker thread, and the end callback reads it. The shared
    // pointer keeps it alive until both are done with it.
    auto records = std::make_shared<std::vector<TransferRecord>>();
    const JobKind kind = operation == TransferOperation::move ? JobKind::move : JobKind::copy;
    // The job can outlive this object; the guarded pointer turns the end callback into a no-op
    // once this object is gone.
    QPointer<PaneActions> self(this);
    auto transfer = std::make_shared<Job>(
        kind, [sources, destination, records](Job& job) { runTransfer(job, sources, destination, {}, records.get()); },
        destination);
    // Set on the job rather than passed to runTransfer, so that the
    // transfers panel can change it while the job waits or runs.
    transfer->setVerifyCopies(m_settings != nullptr && m_settings->verifyCopies());
    // The end reads the journal the job wrote, to mark it once undone.
    m_workspace->jobs()->start(transfer, sources, this, [self, operation, records, transfer](const Job::Snapshot& end) {
        // The journal path is read from the job even when this object is gone. The captured shared
        // pointer keeps the job alive for that read.
        const Path journal = transfer->journalFile();
        if (self)
            self->transferEnded(operation, *records, end, journal);
    });
}

void PaneActions::transferEnded(TransferOperation operation, const std::vector<TransferRecord>& records,
                                const Job::Snapshot& end, const Path& journal)
{
    // Even a cancelled or failed job may have placed items before it stopped.
    TransferUndo::registerTransfer(m_workspace, operation, records, journal);
    // The tabs are reloaded whatever the outcome, because a stopped job may still have changed
    // both folders.
    if (const std::optional<QString> failure = failureOf(end))
        setErrorMessage(failure);
    reloadActiveTabs();
}

void PaneActions::showQuestion(std::uint64_t jobId, QObject* owner)
{
    const JobsModel::Entry* entry = m_workspace->jobs()->find(jobId);
    // Questions from jobs owned by another pane's actions, and from jobs no longer listed, are
    // ignored.
    if (owner != this || entry == nullptr)
        return;
    Question question;
    question.jobId = jobId;
    // Only conflict and item-error questions are shown. Any other state of the job's question
    // shows nothing.
    if (const auto* conflict = std::get_if<ConflictQuestion>(&entry->snapshot.question)) {
        question.kind = QuestionKind::conflict;
        question.conflict = *conflict;
    } else if (const auto* error = std::get_if<ErrorQuestion>(&entry->snapshot.question)) {
        question.kind = QuestionKind::itemError;
        question.message = localizedErrorMessage(error->error);
    } else {
        return;
    }
    // A job asks at most one question at a time here: an earlier question for the same job is
    // withdrawn before the new one replaces its entry.
    m_workspace->questions()->withdraw(m_jobQuestions[jobId]);
    m_jobQuestions[jobId] = m_workspace->questions()->ask(question, this, [this, jobId](const QuestionAnswer& answer) {
        // The entry is dropped first, so the answered question is no longer tracked for
        // withdrawal.
        m_jobQuestions.erase(jobId);
        JobsModel* jobs = m_workspace->jobs();
        const JobsModel::Entry* entry = jobs->find(jobId);
        if (entry == nullptr)
            return;
        // The job is looked up again because it may have ended while the question was open. The
        // kind of answer follows the job's current question, and a conflict answered without a
        // choice cancels the job.
        if (std::holds_alternative<ErrorQuestion>(entry->snapshot.question))
            jobs->answer(jobId, answer.error);
        else if (answer.conflict)
            jobs->answer(jobId, *answer.conflict);
        else
            jobs->cancel(jobId);
    });
}

// A question whose job stopped asking (cancelled from the panel) closes.
void PaneActions::withdrawStaleQuestions()
{
    // Erasing through the returned iterator keeps the loop valid while entries are removed.
    for (auto it = m_jobQuestions.begin(); it != m_jobQuestions.end();) {
        const JobsModel::Entry* entry = m_workspace->jobs()->find(it->first);
        if (entry != nullptr && entry->snapshot.state == JobState::asking) {
            ++it;
            continue;
        }
        const std::uint64_t question = it->second;
        it = m_jobQuestions.erase(it);
        m_workspace->questions()->withdraw(question);
    }
}

void PaneActions::cancelTransfer(std::uint64_t jobId)
{
    // A job id of zero means the last of this pane's live transfers in the order updateTransfers
    // recorded them. With none live, nothing is cancelled.
    if (jobId == 0 && !m_transfers.empty())
        jobId = m_transfers.back();
    if (jobId != 0)
        m_workspace->jobs()->cancel(jobId);
}

void PaneActions::updateTransfers()
{
    std::vector<std::uint64_t> live;
    std::optional<JobProgress> progress;
    // Only this object's unfinished jobs count. The progress shown ends as that of the last such
    // job in the jobs model's order, or none if there is no such job.
    for (const JobsModel::Entry& entry : m_workspace->jobs()->entries()) {
        if (entry.owner != this || isOver(entry.snapshot.state))
            continue;
        live.push_back(entry.job->id());
        progress = entry.snapshot.progress;
    }
    // This runs on each update, so a question whose job stopped asking closes without waiting for
    // an answer.
    withdrawStaleQuestions();
    // Signals fire only on a real change, so repeated updates with the same state stay quiet.
    if (live != m_transfers) {
        m_transfers = std::move(live);
        emit transfersChanged();
    }
    if (m_transferProgress != progress) {
        m_transferProgress = progress;
        emit transferProgressChanged();
    }
}

std::shared_ptr<Job> PaneActions::runJob(JobKind kind, Job::Body body, std::vector<Path> sources, Path destination,
                                         std::function<void(const std::optional<QString>&)> done)
{
    QPointer<PaneActions> self(this);
    // The failure is both shown and handed to done. done is not called at all once this object is
    // gone.
    return m_workspace->jobs()->start(kind, std::move(body), std::move(sources), std::move(destination), this,
                                      [self, done](const Job::Snapshot& end) {
                                          if (!self)
                                              return;
                                          const std::optional<QString> failure = failureOf(end);
                                          if (failure)
                                              self->setErrorMessage(failure);
                                          done(failure);
                                      });
}

void PaneActions::paste(const Path& directory)
{
    // Only the latest paste may wait. Two pastes made while the clipboard is still answering end
    // in one transfer, into the second directory.
    disconnect(m_pasteWaiting);
    const std::optional<FileClipboard> source = m_workspace->resolvePasteSource(true);
    // The clipboard's contents are not known yet, so the paste retries once when they arrive. The
    // single-shot connection removes itself after that.
    if (!source && m_workspace->pasteboard()->contentsPending()) {
        m_pasteWaiting = connect(m_workspace->pasteboard(), &Pasteboard::contentsKnown, this,
                                 [this, directory] { paste(directory); }, Qt::SingleShotConnection);
        return;
    }
    // The error appears only when there is no source and the clipboard failed to answer. An empty
    // clipboard pastes nothing, silently.
    if (!source && m_workspace->clipboardDidNotRespond())
        setErrorMessage(messageLocalization().text(L10nKey::errorClipboardNoResponse));
    if (!source || source->urls.empty())
        return;
    const bool cut = source->operation == ClipboardOperation::move;
    requestTransfer(source->urls, directory, cut ? TransferOperation::move : TransferOperation::copy);
    if (cut) {
        m_workspace->clearCutAfterPaste();
        // The cut mark on the system clipboard would make the next paste move
        // the same (now vanished) items again; a cut pastes once.
        m_workspace->pasteboard()->clear();
    }
}

std::vector<Path> PaneActions::resolveDropSources(const std::vector<Path>& urls)
{
    // The dragged list is consumed by every drop, so a list left from an earlier drag never
    // applies to a later one.
    const std::vector<Path> dragged = m_workspace->draggingURLs();
    m_workspace->setDraggingURLs({});
    if (dragged.empty() || urls.empty())
        return urls;
    std::vector<std::string> standardDragged;
    for (const Path& url : dragged)
        standardDragged.push_back(standardizedPath(url).native());
    // The paths are compared after standardizing, so two spellings of the same path match. For
    // example, with /a/x and /a/y dragged, a drop carrying both returns the dragged list. A drop
    // carrying an item that was not dragged keeps the drop's own list.
    const bool allDragged = std::all_of(urls.begin(), urls.end(), [&](const Path& url) {
        return std::find(standardDragged.begin(), standardDragged.end(), standardizedPath(url).native())
            != standardDragged.end();
    });
    return allDragged ? dragged : urls;
}

Qt::DropAction PaneActions::dropAction(Qt::DropActions offered, Qt::KeyboardModifiers modifiers)
{
    // Only copy offered gives copy, only move gives move, and neither gives ignore. When both are
    // offered, Ctrl chooses copy and anything else chooses move.
    const bool canCopy = offered.testFlag(Qt::CopyAction);
    if (!offered.testFlag(Qt::MoveAction))
        return canCopy ? Qt::CopyAction : Qt::IgnoreAction;
    if (!canCopy)
        return Qt::MoveAction;
    return modifiers.testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}

void PaneActions::handleDrop(const std::vector<Path>& urls, const Path& directory, Qt::DropAction action)
{
    dropInto(urls, directory, nullptr, action);
}

void PaneActions::handleDropIntoFolder(const std::vector<Path>& urls, const FileItem& folder, TabModel*,
                                       Qt::DropAction action)
{
    // The folder itself is excluded, so dragging a folder onto its own row leaves it out of the
    // transfer.
    const Path target = folder.url();
    dropInto(urls, target, &target, action);
}

void PaneActions::dropInto(const std::vector<Path>& urls, const Path& destination, const Path* excluded,
                           Qt::DropAction action)
{
    const Path standardDestination = standardizedPath(destination);
    std::vector<Path> remaining;
    for (const Path& item : resolveDropSources(urls)) {
        const Path standardItem = standardizedPath(item);
        // For example, /home/u/a.txt dropped into /home/u has nothing to do, and is skipped rather
        // than copied onto itself.
        if (standardItem.parent_path() == standardDestination)
            continue;  // already there
        if (excluded != nullptr && standardItem == standardizedPath(*excluded))
            continue;  // a folder dropped on its own row
        remaining.push_back(item);
    }
    if (remaining.empty())
        return;
    // Any action other than CopyAction, such as LinkAction, becomes a move.
    requestTransfer(remaining, destination, action == Qt::CopyAction ? TransferOperation::copy : TransferOperation::move);
}

FileItemList PaneActions::fileItems(const std::vector<Path>& urls) const
{
    FileItemList records;
    records.reserve(urls.size());
    for (const Path& url : urls) {
        const Path standardUrl = standardizedPath(url);
        const std::string name = lastComponent(standardUrl);
        std::optional<FileItem> found;
        // The first pane whose active tab lists the path wins. The cost is the sum of the
        // listings' sizes for each URL, which the name check keeps down.
        for (PaneModel* pane : m_workspace->panes()) {
            for (const FileItem& item : pane->activeTab()->items()) {
                // The name check keeps large listings cheap.
                if (item.name == name && standardizedPath(item.url()) == standardUrl) {
                    found = item;
                    break;
                }
            }
            if (found)
                break;
        }
        // Not listed (another program's files): not looked at here, on the
        // UI thread, as it may lie on a stalled mount; the job that handles
        // it learns what it is.
        if (!found)
            found = FileItem{url, lastComponent(url), false, 0, TimePoint{}, false};
        records.push_back(std::move(*found));
    }
    return records;
}

}  // namespace corvane
