#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QUuid>

#include "app/models/actions/transfer_job.h"
#include "core/filesystem/file_system_service.h"
#include "core/listing/file_item.h"
#include "core/paths/path_clipboard_service.h"
#include "core/transfers/transfer_types.h"

namespace corvane {

class AppSettings;
class PaneModel;
class TabModel;
class WorkspaceModel;

// extract: the single item is an archive whose contents go into the
// destination (the conflict question is the same as for copies).
enum class TransferOperation { copy, move, extract };

// The item shown in the preview sheet; a fresh id on every request reopens it.
struct PreviewItem {
    QUuid id = QUuid::createUuid();
    Path url;
    bool operator==(const PreviewItem&) const = default;
};

// The items of the open bulk-rename sheet.
struct RenameBatch {
    QUuid id = QUuid::createUuid();
    FileItemList items;
    bool operator==(const RenameBatch&) const = default;
};

// The item of the open info sheet.
struct InfoTarget {
    QUuid id = QUuid::createUuid();
    Path url;
    bool operator==(const InfoTarget&) const = default;
};

// A transfer waiting for the user's answer to the name-conflict question.
struct PendingTransfer {
    QUuid id = QUuid::createUuid();
    FileItemList items;
    Path destinationURL;
    TransferOperation operation = TransferOperation::copy;
    bool operator==(const PendingTransfer&) const = default;
};

// The per-pane controller of file actions: transfers (paste, drop, copy and
// move to the other pane) and the item commands, with the state whose presence
// opens the pane's sheets and dialogs. One per pane view; UI thread only.
//
// Transfers run item by item on a worker thread (see TransferJob), so a large
// file never freezes the window. Several transfers may run at once; each keeps
// its own progress and cancel control, and transferProgress shows the newest.
class PaneActions : public QObject {
    Q_OBJECT
public:
    PaneActions(WorkspaceModel* workspace, PaneModel* pane, AppSettings* settings, QObject* parent = nullptr);
    ~PaneActions() override;

    WorkspaceModel* workspace() const { return m_workspace; }
    PaneModel* pane() const { return m_pane; }
    AppSettings* settings() const { return m_settings; }
    const FileSystemService& fs() const { return m_fs; }
    const PathClipboardService& clipboard() const { return m_clipboard; }

    const std::optional<FileItem>& renameTarget() const { return m_renameTarget; }
    const QString& renameText() const { return m_renameText; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<PendingTransfer>& pendingTransfer() const { return m_pendingTransfer; }
    const std::optional<PreviewItem>& preview() const { return m_preview; }
    const std::optional<RenameBatch>& renameBatch() const { return m_renameBatch; }
    const std::optional<InfoTarget>& infoTarget() const { return m_infoTarget; }
    const std::optional<FileItemList>& pendingTrash() const { return m_pendingTrash; }
    // Progress of the newest running transfer; absent when none runs.
    const std::optional<TransferProgress>& transferProgress() const { return m_transferProgress; }
    // The running transfers, oldest first.
    const std::vector<TransferJob*>& transfers() const { return m_transfers; }

    void setRenameTarget(std::optional<FileItem> target);
    void setRenameText(const QString& text);
    void setErrorMessage(std::optional<QString> message);
    void setPendingTransfer(std::optional<PendingTransfer> pending);
    void setPreview(std::optional<PreviewItem> preview);
    void setRenameBatch(std::optional<RenameBatch> batch);
    void setInfoTarget(std::optional<InfoTarget> target);
    void setPendingTrash(std::optional<FileItemList> items);

    // Ask the pane view to open its new-folder or new-file sheet.
    void requestNewFolder() { emit newFolderRequested(); }
    void requestNewFile() { emit newFileRequested(); }

    // --- Transfers.
    // Starts at once (keeping both names should one become taken meanwhile)
    // unless a name is already taken; then pendingTransfer asks first.
    void requestTransfer(const FileItemList& items, const Path& destination, TransferOperation operation);
    void performTransfer(const FileItemList& items, const Path& destination, TransferOperation operation,
                         ConflictResolution resolution);
    // The answer to the conflict question (skip is also the cancel answer).
    void resolvePendingTransfer(ConflictResolution resolution);
    // The question closed without an answer: nothing is transferred.
    void dismissPendingTransfer();
    // Cancels the newest running transfer (or the given one); the file being
    // copied stops part-way and is removed.
    void cancelTransfer(TransferJob* job = nullptr);

    // Pastes the clipboard's files into `directory`; while another program
    // is still answering what the clipboard holds, the paste waits for that
    // answer (a later paste replaces a waiting one).
    void paste(const Path& directory);
    // Ctrl held at the drop copies; otherwise the drop moves.
    void handleDrop(const std::vector<Path>& urls, const Path& directory, Qt::KeyboardModifiers modifiers);
    void handleDropIntoFolder(const std::vector<Path>& urls, const FileItem& folder, TabModel* tab,
                              Qt::KeyboardModifiers modifiers);
    // A drop from this window carries the whole dragged selection, even when
    // the drop reports fewer items. Always consumes the workspace's drag list.
    std::vector<Path> resolveDropSources(const std::vector<Path>& urls);
    // Records for the URLs, preferring what a pane's active tab lists.
    FileItemList fileItems(const std::vector<Path>& urls) const;

    // --- Item commands. Each reports a failure through errorMessage, reloads
    // the tab it changed and, where the change can be reversed, registers an
    // undo step with the workspace's UndoCoordinator.
    // Asks first (pendingTrash) when the settings want a confirmation.
    void requestTrash(const FileItemList& items, TabModel* tab);
    void confirmPendingTrash(TabModel* tab);
    void cancelPendingTrash();
    void trash(const FileItemList& items, TabModel* tab);
    void startRename(const FileItem& item);
    void cancelRename();
    void performRename(const FileItem& item, TabModel* tab);
    void startBulkRename(const FileItemList& items);
    void closeBulkRename(TabModel* tab);
    void applyBulkRename(const std::vector<FileSystemService::RenamePair>& pairs);
    // Whether a trash or rename is still on its way (they run on the pool).
    bool commandsRunning() const { return m_commandsRunning > 0; }
    // Duplicate, compress and extract copy data, so they run on a worker like
    // transfers (with progress and cancel) and publish their result here.
    void duplicate(const FileItemList& items, TabModel* tab);
    void compress(const FileItemList& items, TabModel* tab);
    // Extract is offered for one archive that ArchiveNames recognises.
    static bool canExtract(const FileItemList& items);
    // Extracts into the tab's folder (see FileSystemService::extractArchive).
    // When the archive's single top-level item would take a used name,
    // nothing is written: pendingTransfer asks first, as for copies.
    void extract(const FileItem& archive, TabModel* tab);
    void reveal(const FileItemList& items);
    void copyPaths(const FileItemList& items);

    using JobWork = std::function<void(const TransferControl&)>;
    // Runs one long piece of work as a job of this pane, with progress and
    // cancel like a transfer; `done` runs on the UI thread with the error (if
    // any) once it ends.
    TransferJob* runJob(JobWork work, std::function<void(const std::optional<QString>&)> done);

signals:
    void renameTargetChanged();
    void renameTextChanged();
    void errorMessageChanged();
    void pendingTransferChanged();
    void previewChanged();
    void renameBatchChanged();
    void infoTargetChanged();
    void pendingTrashChanged();
    void transferProgressChanged();
    void transfersChanged();
    void newFolderRequested();
    void newFileRequested();

private:
    void dropInto(const std::vector<Path>& urls, const Path& destination, const Path* excluded,
                  Qt::KeyboardModifiers modifiers);
    TransferJob* startJob(TransferJob* job, std::function<void(const std::optional<QString>&)> done);
    void updateTransferProgress();
    void reloadActiveTabs();
    void performExtraction(const FileItem& archive, const Path& destination, ConflictResolution resolution);
    template <typename Work, typename Done>
    void offUiThread(Work work, Done done, std::function<void()> settled = {});

    WorkspaceModel* m_workspace;
    PaneModel* m_pane;
    AppSettings* m_settings;
    FileSystemService m_fs;
    PathClipboardService m_clipboard;

    std::optional<FileItem> m_renameTarget;
    QString m_renameText;
    std::optional<QString> m_errorMessage;
    std::optional<PendingTransfer> m_pendingTransfer;
    std::optional<PreviewItem> m_preview;
    std::optional<RenameBatch> m_renameBatch;
    std::optional<InfoTarget> m_infoTarget;
    std::optional<FileItemList> m_pendingTrash;
    std::optional<TransferProgress> m_transferProgress;
    std::vector<TransferJob*> m_transfers;
    int m_commandsRunning = 0;
    Path m_renaming;  // the item a rename is on its way for
    QMetaObject::Connection m_pasteWaiting;  // a paste waiting for the clipboard's answer
};

}  // namespace corvane
