// Transfers: paste, drop, and copy or move to the other pane.
#include <algorithm>
#include <sys/stat.h>

#include "app/models/actions/pane_actions.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/pasteboard.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/models/settings/error_messages.h"
#include "core/paths/path_components.h"

namespace corvane {

void PaneActions::requestTransfer(const FileItemList& items, const Path& destination, TransferOperation operation)
{
    if (items.empty())
        return;
    if (!m_fs.collisions(urlsOf(items), destination).empty()) {
        setPendingTransfer(PendingTransfer{QUuid::createUuid(), items, destination, operation});
        return;
    }
    performTransfer(items, destination, operation, ConflictResolution::keepBoth);
}

void PaneActions::resolvePendingTransfer(ConflictResolution resolution)
{
    if (!m_pendingTransfer)
        return;
    const PendingTransfer pending = *m_pendingTransfer;
    if (pending.operation == TransferOperation::extract)
        performExtraction(pending.items.front(), pending.destinationURL, resolution);
    else
        performTransfer(pending.items, pending.destinationURL, pending.operation, resolution);
    setPendingTransfer(std::nullopt);
}

void PaneActions::dismissPendingTransfer()
{
    setPendingTransfer(std::nullopt);
}

void PaneActions::performTransfer(const FileItemList& items, const Path& destination, TransferOperation operation,
                                  ConflictResolution resolution)
{
    const FileSystemService fs = m_fs;
    auto work = [fs, destination, operation, resolution](const FileItem& item, const TransferControl& control) {
        // The core reports bytes done per call; the job counts increments.
        std::int64_t reported = 0;
        const JobControl copyControl = copyControlFor(control, reported);
        if (operation == TransferOperation::copy)
            fs.copy(item.url, destination, resolution, &copyControl);
        else
            fs.move(item.url, destination, resolution, &copyControl);
    };
    auto measure = [fs](const FileItemList& list) { return fs.transferByteCount(urlsOf(list)); };

    // Completion reloads the active tab of every pane.
    startJob(new TransferJob(items, work, measure, this), [this](const std::optional<QString>&) { reloadActiveTabs(); });
}

void PaneActions::cancelTransfer(TransferJob* job)
{
    if (job == nullptr && !m_transfers.empty())
        job = m_transfers.back();
    if (job != nullptr && std::find(m_transfers.begin(), m_transfers.end(), job) != m_transfers.end())
        job->cancel();
}

void PaneActions::updateTransferProgress()
{
    std::optional<TransferProgress> progress;
    if (!m_transfers.empty())
        progress = m_transfers.back()->progress();
    if (m_transferProgress == progress)
        return;
    m_transferProgress = progress;
    emit transferProgressChanged();
}

TransferJob* PaneActions::runJob(JobWork work, std::function<void(const std::optional<QString>&)> done)
{
    // One pseudo-item carries the whole piece of work.
    return startJob(new TransferJob({FileItem{}},
                                    [work](const FileItem&, const TransferControl& control) { work(control); }, {},
                                    this),
                    std::move(done));
}

TransferJob* PaneActions::startJob(TransferJob* job, std::function<void(const std::optional<QString>&)> done)
{
    connect(job, &TransferJob::progressChanged, this, &PaneActions::updateTransferProgress);
    connect(job, &TransferJob::finished, this, [this, job, done](const std::optional<QString>& error, bool) {
        m_transfers.erase(std::remove(m_transfers.begin(), m_transfers.end(), job), m_transfers.end());
        job->deleteLater();
        emit transfersChanged();
        updateTransferProgress();
        if (error)
            setErrorMessage(error);
        done(error);
    });
    m_transfers.push_back(job);
    emit transfersChanged();
    updateTransferProgress();
    job->start();
    return job;
}

void PaneActions::paste(const Path& directory)
{
    disconnect(m_pasteWaiting);
    const std::optional<FileClipboard> source = m_workspace->resolvePasteSource(true);
    if (!source && m_workspace->pasteboard()->contentsPending()) {
        m_pasteWaiting = connect(m_workspace->pasteboard(), &Pasteboard::contentsKnown, this,
                                 [this, directory] { paste(directory); }, Qt::SingleShotConnection);
        return;
    }
    if (!source && m_workspace->clipboardDidNotRespond())
        setErrorMessage(messageLocalization().text(L10nKey::errorClipboardNoResponse));
    if (!source || source->urls.empty())
        return;
    const bool cut = source->operation == ClipboardOperation::move;
    requestTransfer(fileItems(source->urls), directory, cut ? TransferOperation::move : TransferOperation::copy);
    if (cut) {
        m_workspace->clearCutAfterPaste();
        // The cut mark on the system clipboard would make the next paste move
        // the same (now vanished) items again; a cut pastes once.
        m_workspace->pasteboard()->clear();
    }
}

std::vector<Path> PaneActions::resolveDropSources(const std::vector<Path>& urls)
{
    const std::vector<Path> dragged = m_workspace->draggingURLs();
    m_workspace->setDraggingURLs({});
    if (dragged.empty() || urls.empty())
        return urls;
    std::vector<std::string> standardDragged;
    for (const Path& url : dragged)
        standardDragged.push_back(standardizedPath(url).native());
    const bool allDragged = std::all_of(urls.begin(), urls.end(), [&](const Path& url) {
        return std::find(standardDragged.begin(), standardDragged.end(), standardizedPath(url).native())
            != standardDragged.end();
    });
    return allDragged ? dragged : urls;
}

void PaneActions::handleDrop(const std::vector<Path>& urls, const Path& directory, Qt::KeyboardModifiers modifiers)
{
    dropInto(urls, directory, nullptr, modifiers);
}

void PaneActions::handleDropIntoFolder(const std::vector<Path>& urls, const FileItem& folder, TabModel*,
                                       Qt::KeyboardModifiers modifiers)
{
    dropInto(urls, folder.url, &folder.url, modifiers);
}

void PaneActions::dropInto(const std::vector<Path>& urls, const Path& destination, const Path* excluded,
                           Qt::KeyboardModifiers modifiers)
{
    const FileItemList items = fileItems(resolveDropSources(urls));
    const Path standardDestination = standardizedPath(destination);
    FileItemList remaining;
    for (const FileItem& item : items) {
        const Path standardItem = standardizedPath(item.url);
        if (standardItem.parent_path() == standardDestination)
            continue;  // already there
        if (excluded != nullptr && standardItem == standardizedPath(*excluded))
            continue;  // a folder dropped on its own row
        remaining.push_back(item);
    }
    if (remaining.empty())
        return;
    const auto operation = modifiers.testFlag(Qt::ControlModifier) ? TransferOperation::copy : TransferOperation::move;
    requestTransfer(remaining, destination, operation);
}

FileItemList PaneActions::fileItems(const std::vector<Path>& urls) const
{
    FileItemList records;
    records.reserve(urls.size());
    for (const Path& url : urls) {
        const Path standardUrl = standardizedPath(url);
        const std::string name = lastComponent(standardUrl);
        std::optional<FileItem> found;
        for (PaneModel* pane : m_workspace->panes()) {
            for (const FileItem& item : pane->activeTab()->items()) {
                // The name check keeps large listings cheap.
                if (item.name == name && standardizedPath(item.url) == standardUrl) {
                    found = item;
                    break;
                }
            }
            if (found)
                break;
        }
        if (!found) {
            struct stat st;
            const bool isDirectory = ::lstat(url.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            found = FileItem{url, lastComponent(url), isDirectory, 0, TimePoint{}, false};
        }
        records.push_back(std::move(*found));
    }
    return records;
}

}  // namespace corvane
