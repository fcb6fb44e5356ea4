// Item commands: trash, rename, bulk rename, duplicate, compress, extract,
// reveal and copy paths.
#include <memory>

#include <QLocale>
#include <QPointer>

#include "app/models/desktop/open_locations.h"
#include "app/models/gio/gvfs_paths.h"
#include "app/models/settings/counted_text.h"
#include "core/transfers/item_transfer.h"
#include "app/models/settings/app_settings.h"
#include "app/models/actions/pane_actions.h"
#include "app/models/actions/transfer_undo.h"
#include "app/models/questions/question_board.h"
#include "app/models/workspace/pasteboard.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/workspace/workspace_model.h"
#include "app/models/settings/error_messages.h"
#include "app/models/support/async.h"
#include "core/archive/archive_names.h"
#include "core/filesystem/errors.h"
#include "core/text/text_format.h"
#include "core/paths/path_formatter.h"
#include "core/text/name_parts.h"
#include "core/jobs/file_transfers.h"
#include "core/archive/archive.h"
#include "core/trash/trash.h"

namespace corvane {

namespace {

// Undo and redo steps ignore failures: there is no one to tell.
template <typename F>
void quietly(F f)
{
    try {
        f();
    } catch (const std::exception&) {
    }
}


// The question for extracting the archive's single item `name` into
// `destination`, where that name is taken: the archived item against what
// holds the name now. There is one clash, so nothing to apply to all.
ConflictQuestion extractionQuestion(const FileSystemService& fs, const Path& archive, const Path& destination,
                                    const std::string& name, LegacyNameEncoding legacy)
{
    const Archive::ArchivedItem stored = Archive::archivedItem(archive, name, legacy);
    ConflictQuestion question;
    question.source = {archive / name, stored.isDirectory, stored.size, stored.modified};
    question.existing.url = destination / name;
    // Gone since it was found taken: the extraction will simply place it.
    quietly([&] {
        const FileInfo info = fs.info(question.existing.url);
        question.existing.isDirectory = info.isDirectory;
        question.existing.size = info.isDirectory ? 0 : info.byteSize.value_or(0);
        question.existing.modificationDate = info.modified.value_or(TimePoint{});
    });
    return question;
}

// The end of a job that changed the tab's folder: reload it if it still exists.
std::function<void(const std::optional<QString>&)> reloadWhenDone(TabModel* tab)
{
    return [guard = QPointer<TabModel>(tab)](const std::optional<QString>&) {
        if (guard)
            guard->reload();
    };
}

// Zips from Japanese Windows carry unmarked Shift_JIS names.
LegacyNameEncoding legacyNamesFor(const AppSettings* settings)
{
    const bool japanese = (settings != nullptr && settings->language() == AppLanguage::japanese)
                          || QLocale::system().language() == QLocale::Japanese;
    return japanese ? LegacyNameEncoding::cp932 : LegacyNameEncoding::cp437;
}

}  // namespace

// Item commands are quick on a healthy disk, but one on a stalled mount must
// not hold the window: `work` runs on the pool, then `done(result)` here; a
// failure becomes the error message instead. `settled` runs first either way.
template <typename Work, typename Done>
void PaneActions::offUiThread(Work work, Done done, std::function<void()> settled)
{
    ++m_commandsRunning;
    auto ended = [this, settled = std::move(settled)] {
        --m_commandsRunning;
        if (settled)
            settled();
    };
    runInBackground(
        this, std::move(work),
        [ended, done = std::move(done)](auto result) mutable {
            ended();
            done(std::move(result));
        },
        [this, ended](const std::exception_ptr& failure) {
            ended();
            if (const QString message = localizedErrorMessage(failure); !message.isEmpty())
                setErrorMessage(message);
        });
}

void PaneActions::requestTrash(const FileItemList& items, TabModel* tab)
{
    if (items.empty())
        return;
    if (m_settings == nullptr || m_settings->confirmBeforeTrash() || deletesInsteadOfTrash(items))
        setPendingTrash(items);
    else
        trash(items, tab);
}

void PaneActions::confirmPendingTrash(TabModel* tab)
{
    if (!m_pendingTrash)
        return;
    const FileItemList items = *m_pendingTrash;
    if (deletesInsteadOfTrash(items))
        deletePermanently(items, tab);
    else
        trash(items, tab);
    setPendingTrash(std::nullopt);
}

bool PaneActions::deletesInsteadOfTrash(const FileItemList& items)
{
    return std::any_of(items.begin(), items.end(),
                       [](const FileItem& item) { return GvfsPaths::locate(item.url()).has_value(); });
}

void PaneActions::deletePermanently(const FileItemList& items, TabModel* tab)
{
    offUiThread(
        [urls = urlsOf(items)] {
            std::exception_ptr failure;  // stops at the first item that cannot go
            for (const Path& url : urls) {
                try {
                    ItemTransfer::removeTree(url);
                } catch (...) {
                    failure = std::current_exception();
                    break;
                }
            }
            return failure;
        },
        [this, guard = QPointer<TabModel>(tab)](std::exception_ptr failure) {
            if (failure)
                setErrorMessage(localizedErrorMessage(failure));
            if (guard)
                guard->reload();
        });
}

void PaneActions::cancelPendingTrash()
{
    setPendingTrash(std::nullopt);
}

void PaneActions::trash(const FileItemList& items, TabModel* tab)
{
    using Trashed = std::vector<std::pair<Path, Path>>;  // where it was, where it lies in the trash
    struct Outcome {
        Trashed trashed;
        std::exception_ptr failure;  // stops at the first item that cannot go
    };
    // The keyboard continues from the row after the trashed ones.
    std::optional<Path> next;
    if (tab != nullptr) {
        const std::vector<Path> urls = urlsOf(items);
        next = tab->neighbourOf(UrlSet(urls.begin(), urls.end()));
    }
    offUiThread(
        [fs = m_fs, urls = urlsOf(items)] {
            Outcome outcome;
            for (const Path& url : urls) {
                try {
                    outcome.trashed.emplace_back(url, Trash::moveToTrash(url));
                } catch (...) {
                    outcome.failure = std::current_exception();
                    break;
                }
            }
            return outcome;
        },
        [this, guard = QPointer<TabModel>(tab), next](Outcome outcome) {
            const bool done = !outcome.failure;
            if (outcome.failure) {
                setErrorMessage(localizedErrorMessage(outcome.failure));
            } else if (!outcome.trashed.empty()) {
                // Restoring also removes the trash entries, so other trash
                // tools do not list items that are back in place.
                m_workspace->undo()->registerUndoOnly([trashed = std::move(outcome.trashed)] {
                    for (const auto& [original, inTrash] : trashed)
                        quietly([&] { Trash::restore(inTrash, original); });
                });
            }
            if (guard && done && next)
                guard->reloadRevealing(*next);
            else if (guard)
                guard->reload();
        });
}

void PaneActions::startRename(const FileItem& item)
{
    setRenameText(editableName(item.name));
    setRenameTarget(item);
}

void PaneActions::cancelRename()
{
    setRenameTarget(std::nullopt);
}

void PaneActions::performRename(const FileItem& target, TabModel* tab)
{
    // A copy: the caller may pass renameTarget itself, which is cleared below.
    const FileItem item = target;
    // Return on the untouched field renames nothing, so a name with leading
    // or trailing spaces keeps them.
    if (m_renameText == editableName(item.name)) {
        setRenameTarget(std::nullopt);
        return;
    }
    const QString typed = trimmedSpacesAndTabs(m_renameText);
    if (typed.isEmpty())
        return;
    // The field shows bytes that are not valid UTF-8 as U+FFFD and control or
    // format characters as visible marks; leaving the text untouched keeps
    // the original bytes, while an edited text is taken exactly as typed.
    const std::string newName = typed == editableName(item.name) ? item.name : typed.toStdString();
    const Path oldURL = item.url();
    const std::string oldName = item.name;
    // A second Return while the first is on its way would only fail.
    if (m_renaming == oldURL)
        return;
    m_renaming = oldURL;
    // The rename's journal stays in the journal folder, so that undo outlives the app.
    offUiThread([fs = m_fs, oldURL, newName] {
                    Path journal;
                    Path renamed = fs.rename(oldURL, newName, &journal);
                    return std::pair(std::move(renamed), std::move(journal));
                },
                [this, oldURL, oldName, newName, guard = QPointer<TabModel>(tab)](const std::pair<Path, Path>& done) {
                    const auto& [newURL, journal] = done;
                    // Only the rename this answers closes the field: another may be open by now.
                    if (m_renameTarget && m_renameTarget->url() == oldURL)
                        setRenameTarget(std::nullopt);
                    if (guard)
                        guard->reload();
                    m_workspace->undo()->registerAction(
                        [oldURL, newName] { quietly([&] { FileSystemService().rename(oldURL, newName); }); },
                        [newURL, oldName, journal] {
                            quietly([&] { FileSystemService().rename(newURL, oldName); });
                            TransferUndo::markUndone(journal);
                        });
                },
                [this] { m_renaming.clear(); });
}

void PaneActions::startBulkRename(const FileItemList& items)
{
    setRenameBatch(RenameBatch{QUuid::createUuid(), items});
}

void PaneActions::closeBulkRename(TabModel* tab)
{
    setRenameBatch(std::nullopt);
    if (tab)
        tab->reload();
}

void PaneActions::applyBulkRename(const std::vector<FileSystemService::RenamePair>& pairs)
{
    offUiThread(
        [fs = m_fs, pairs] { return fs.applyBulkRename(pairs); },
        [this, pairs](const Path& journal) {
            reloadActiveTabs();
            TransferUndo::registerRename(m_workspace, pairs, journal);
        });
}

void PaneActions::duplicate(const FileItemList& items, TabModel* tab)
{
    if (items.empty())
        return;
    auto created = std::make_shared<std::vector<Path>>();
    const std::vector<Path> urls = urlsOf(items);
    runJob(
        JobKind::copy,
        [urls, created](Job& job) {
            job.setTotals(int(urls.size()), FileTransfers::byteCount(urls));
            for (const Path& url : urls) {
                job.checkpoint(url);
                const JobControl control = job.control(job.bytesDone());
                created->push_back(FileTransfers::duplicate(url, &control));
                job.itemDone();
            }
        },
        urls, urls.front().parent_path(),
        [this, created, reload = reloadWhenDone(tab)](const std::optional<QString>& error) {
            if (!error && !created->empty()) {
                const std::vector<Path> copies = *created;
                m_workspace->undo()->registerUndoOnly([copies] {
                    for (const Path& copy : copies)
                        quietly([&] { Trash::moveToTrash(copy); });
                });
            }
            reload(error);
        });
}

void PaneActions::compress(const FileItemList& items, TabModel* tab)
{
    if (items.empty() || tab == nullptr)
        return;
    const std::vector<Path> urls = urlsOf(items);
    runJob(
        JobKind::compress,
        [urls, folder = tab->currentDirectory()](Job& job) {
            // Finding a free name looks at the folder: done here, off the UI thread.
            const Path archive = Archive::archiveDestination(urls, folder);
            const JobControl control = job.control(0);
            Archive::compress(urls, archive, &control);
        },
        urls, tab->currentDirectory(),
        reloadWhenDone(tab));
}

bool PaneActions::canExtract(const FileItemList& items)
{
    return items.size() == 1 && !items.front().isDirectory
           && ArchiveNames::kindOf(items.front().name) != ArchiveNames::Kind::none;
}

void PaneActions::extract(const FileItem& archive, TabModel* tab)
{
    if (tab == nullptr)
        return;
    const Path destination = tab->currentDirectory();
    const FileSystemService fs = m_fs;
    const Path source = archive.url();
    const LegacyNameEncoding legacy = legacyNamesFor(m_settings);
    // The archive is read first so that the name question comes before
    // anything is written.
    auto question = std::make_shared<std::optional<ConflictQuestion>>();
    runJob(
        JobKind::extract,
        [fs, source, destination, legacy, question](Job& job) {
            const Archive::ExtractionTarget target = Archive::extractionTarget(source, destination, legacy);
            if (target.taken) {
                *question = extractionQuestion(fs, source, destination, target.name, legacy);
                return;
            }
            const JobControl control = job.control(0);
            Path journal;
            Archive::extractArchive(source, destination, ConflictResolution::keepBoth, &control, legacy, &journal);
            job.setJournalFile(journal);
        },
        {source}, destination,
        [this, question, archive, destination, reload = reloadWhenDone(tab)](const std::optional<QString>& error) {
            if (!error && *question) {
                Question asked;
                asked.kind = QuestionKind::conflict;
                asked.conflict = **question;
                m_workspace->questions()->ask(asked, this, [this, archive, destination](const QuestionAnswer& answer) {
                    if (answer.conflict)
                        performExtraction(archive, destination, answer.conflict->resolution);
                });
            }
            reload(error);
        });
}

void PaneActions::performExtraction(const FileItem& archive, const Path& destination, ConflictResolution resolution)
{
    const Path source = archive.url();
    const LegacyNameEncoding legacy = legacyNamesFor(m_settings);
    runJob(
        JobKind::extract,
        [source, destination, legacy, resolution](Job& job) {
            const JobControl control = job.control(0);
            Path journal;
            Archive::extractArchive(source, destination, resolution, &control, legacy, &journal);
            job.setJournalFile(journal);
        },
        {source}, destination,
        [this](const std::optional<QString>&) { reloadActiveTabs(); });
}

void PaneActions::reveal(const FileItemList& items)
{
    // Every item is selected in its parent folder, a found folder included,
    // so each counts as a file here. The records say what they are: no disk.
    std::vector<OpenLocations::Located> located;
    located.reserve(items.size());
    for (const FileItem& item : items)
        located.push_back({item.url(), true});
    const OpenLocations::Outcome outcome =
        OpenLocations::show(*m_pane, located, m_workspace->showHidden(), OpenLocations::Placement::newTabs);
    if (outcome.leftOut > 0)
        setErrorMessage(formatCount(messageLocalization(), L10nKey::locationsLeftOutFormat,
                                    static_cast<std::int64_t>(outcome.leftOut), OpenLocations::maxNewTabs));
}

void PaneActions::copyPaths(const FileItemList& items)
{
    if (items.empty())
        return;
    m_workspace->pasteboard()->writeTextBytes(QByteArray::fromStdString(PathFormatter::joinForShell(urlsOf(items))));
}

}  // namespace corvane
