#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QObject>
#include <QUuid>

#include "app/models/items/pattern_selection.h"
#include "app/models/questions/question.h"
#include "core/filesystem/file_system_service.h"
#include "core/jobs/job.h"
#include "core/listing/file_item.h"
#include "core/filesystem/path_clipboard_service.h"
#include "core/jobs/transfer_work.h"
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

// The open select- or deselect-by-pattern sheet.
struct PatternRequest {
    QUuid id = QUuid::createUuid();
    PatternSelection::Change change = PatternSelection::Change::select;
    bool operator==(const PatternRequest&) const = default;
};

// Files waiting for the user to choose the application that opens them.
struct AppChoice {
    QUuid id = QUuid::createUuid();
    FileItemList items;
    QString type;  // the registry's type of the first item
    bool operator==(const AppChoice&) const = default;
};

// Files waiting for the user to agree to start an application once for each
// of them (its desktop entry takes one file per start).
struct PendingLaunch {
    QUuid id = QUuid::createUuid();
    FileItemList items;
    QString appId;
    QString appName;  // as the desktop shows it
    bool operator==(const PendingLaunch&) const = default;
};

// The per-pane controller of file actions: transfers (paste, drop, copy and
// move to the other pane) and the item commands, with the state whose presence
// opens the pane's sheets and dialogs. One per pane view; UI thread only.
//
// Transfers and other long work run as jobs of the workspace's JobsModel, off
// the UI thread, so a large file never freezes the window. Several may run at
// once; the questions a job of this pane asks open here, and
// transferProgress shows the newest job's progress.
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
    // The last failure, shown as an alert on the window's questions until
    // the user dismisses it (which clears it).
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<PreviewItem>& preview() const { return m_preview; }
    const std::optional<RenameBatch>& renameBatch() const { return m_renameBatch; }
    const std::optional<InfoTarget>& infoTarget() const { return m_infoTarget; }
    const std::optional<FileItemList>& pendingTrash() const { return m_pendingTrash; }
    const std::optional<AppChoice>& appChoice() const { return m_appChoice; }
    const std::optional<PendingLaunch>& pendingLaunch() const { return m_pendingLaunch; }
    const std::optional<PatternRequest>& patternRequest() const { return m_patternRequest; }
    // Progress of the newest running job of this pane; absent when none runs.
    const std::optional<JobProgress>& transferProgress() const { return m_transferProgress; }
    // The ids of this pane's jobs that are not over, oldest first.
    const std::vector<std::uint64_t>& transfers() const { return m_transfers; }

    void setRenameTarget(std::optional<FileItem> target);
    void setRenameText(const QString& text);
    void setErrorMessage(std::optional<QString> message);
    void setPreview(std::optional<PreviewItem> preview);
    void setRenameBatch(std::optional<RenameBatch> batch);
    void setInfoTarget(std::optional<InfoTarget> target);
    void setPendingTrash(std::optional<FileItemList> items);
    void setAppChoice(std::optional<AppChoice> choice);
    void setPendingLaunch(std::optional<PendingLaunch> launch);

    // Starts a terminal in a folder; returns the text to show when it could not.
    using TerminalOpener = std::function<std::optional<QString>(const Path&)>;
    void setTerminalOpener(TerminalOpener opener) { m_openTerminal = std::move(opener); }
    // A terminal in `folder`; where none could start, the error message says why.
    void openTerminal(const Path& folder);
    void setPatternRequest(std::optional<PatternRequest> request);
    // Selects or deselects (as patternRequest asks) the tab's visible items
    // matching `pattern`, and closes the request.
    void applyPattern(const QString& pattern, TabModel* tab);

    // Ask the pane view to open its new-folder or new-file sheet.
    void requestNewFolder() { emit newFolderRequested(); }
    void requestNewFile() { emit newFileRequested(); }

    // --- Transfers.
    // Starts a copy or move job at once; a name already taken at the
    // destination is asked about when the job meets it, and a failed item
    // too, on the window's questions (the job's id in Question::jobId). A
    // conflict question answered without a conflict answer stops the job
    // there (what it already placed stays). Once it ends the tabs reload and
    // undo learns how to reverse what it placed.
    void requestTransfer(const FileItemList& items, const Path& destination, TransferOperation operation);
    // The same for items known only by their paths (a paste, a drop): the
    // job learns what each is, off the UI thread.
    void requestTransfer(const std::vector<Path>& sources, const Path& destination, TransferOperation operation);
    // Cancels the newest running job of this pane (or the given one); the
    // file being copied stops part-way and is removed.
    void cancelTransfer(std::uint64_t jobId = 0);

    // Pastes the clipboard's files into `directory`; while another program
    // is still answering what the clipboard holds, the paste waits for that
    // answer (a later paste replaces a waiting one).
    void paste(const Path& directory);
    // What a drop does: a source that does not offer a move gets a copy
    // whatever the keys (moving would take its file away), one that offers
    // only a move gets a move; otherwise Ctrl copies and Shift or no key
    // moves. Qt::IgnoreAction when the source offers neither.
    static Qt::DropAction dropAction(Qt::DropActions offered, Qt::KeyboardModifiers modifiers);
    // Copies the dropped items for Qt::CopyAction, otherwise moves them.
    void handleDrop(const std::vector<Path>& urls, const Path& directory, Qt::DropAction action);
    void handleDropIntoFolder(const std::vector<Path>& urls, const FileItem& folder, TabModel* tab,
                              Qt::DropAction action);
    // A drop from this window carries the whole dragged selection, even when
    // the drop reports fewer items. Always consumes the workspace's drag list.
    std::vector<Path> resolveDropSources(const std::vector<Path>& urls);
    // Records for the URLs, taken from what a pane's active tab lists; an
    // unlisted one is not looked at (it shows as a file) until a job handles it.
    FileItemList fileItems(const std::vector<Path>& urls) const;

    // --- Item commands. Each reports a failure through errorMessage, reloads
    // the tab it changed and, where the change can be reversed, registers an
    // undo step with the workspace's UndoCoordinator.
    // Asks first (pendingTrash) when the settings want a confirmation.
    void requestTrash(const FileItemList& items, TabModel* tab);
    void confirmPendingTrash(TabModel* tab);
    // Items on a server (under a GVfs mount) have no trash there: asking to
    // trash them always asks to delete them for good instead.
    static bool deletesInsteadOfTrash(const FileItemList& items);
    void cancelPendingTrash();
    void trash(const FileItemList& items, TabModel* tab);
    void deletePermanently(const FileItemList& items, TabModel* tab);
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
    // Extracts into the tab's folder (see Archive::extractArchive).
    // When the archive's single top-level item would take a used name,
    // nothing is written: the copy question is asked first, the archived
    // item against the one holding the name; without an answer nothing is
    // extracted.
    void extract(const FileItem& archive, TabModel* tab);
    // Shows each item selected in its own folder, in this pane: a tab already
    // showing that folder, else a new one (for items found elsewhere, such as
    // search results, whose own tab keeps them).
    void reveal(const FileItemList& items);
    void copyPaths(const FileItemList& items);
    // Opens files with their type's default application; where the desktop
    // has none, asks which (appChoice) rather than failing silently.
    void openFiles(const FileItemList& items);
    // Opens the files with that application (one start or one per file, as
    // its desktop entry says). More than maxStartsWithoutAsking starts are
    // asked about first (pendingLaunch). The application starts from the
    // pool, so a slow start never holds the window; a failure comes back as
    // the error message.
    void openWith(const FileItemList& items, const QString& appId);
    static constexpr std::size_t maxStartsWithoutAsking = 5;
    // The answers to pendingLaunch.
    void confirmPendingLaunch();
    void cancelPendingLaunch() { setPendingLaunch(std::nullopt); }
    void chooseApplication(const FileItemList& items);
    // The chooser's answer: opens appChoice's files with the application,
    // first making it the type's default when `always`.
    void applyAppChoice(const QString& appId, bool always);

    // Runs one long piece of work as a job of this pane (see JobsModel::start),
    // with progress, pause and cancel like a transfer; `done` runs on the UI
    // thread with the error (if any) once it ends.
    std::shared_ptr<Job> runJob(JobKind kind, Job::Body body, std::vector<Path> sources, Path destination,
                                std::function<void(const std::optional<QString>&)> done);

signals:
    void renameTargetChanged();
    void renameTextChanged();
    void errorMessageChanged();
    void appChoiceChanged();
    void pendingLaunchChanged();
    void previewChanged();
    void renameBatchChanged();
    void infoTargetChanged();
    void pendingTrashChanged();
    void transferProgressChanged();
    void patternRequestChanged();
    void transfersChanged();
    void newFolderRequested();
    void newFileRequested();

private:
    void dropInto(const std::vector<Path>& urls, const Path& destination, const Path* excluded,
                  Qt::DropAction action);
    void updateTransfers();
    void showQuestion(std::uint64_t jobId, QObject* owner);
    void withdrawStaleQuestions();
    void transferEnded(TransferOperation operation, const std::vector<TransferRecord>& records,
                       const Job::Snapshot& end, const Path& journal);
    void reloadActiveTabs();
    void launch(const FileItemList& items, const QString& appId);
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
    std::uint64_t m_errorQuestion = 0;
    // Open questions of this pane's running jobs: job id -> question id.
    std::map<std::uint64_t, std::uint64_t> m_jobQuestions;
    std::optional<PreviewItem> m_preview;
    std::optional<RenameBatch> m_renameBatch;
    std::optional<InfoTarget> m_infoTarget;
    std::optional<FileItemList> m_pendingTrash;
    std::optional<AppChoice> m_appChoice;
    std::optional<PendingLaunch> m_pendingLaunch;
    std::optional<PatternRequest> m_patternRequest;
    std::optional<JobProgress> m_transferProgress;
    std::vector<std::uint64_t> m_transfers;
    TerminalOpener m_openTerminal;
    int m_commandsRunning = 0;
    Path m_renaming;  // the item a rename is on its way for
    QMetaObject::Connection m_pasteWaiting;  // a paste waiting for the clipboard's answer
};

}  // namespace corvane
