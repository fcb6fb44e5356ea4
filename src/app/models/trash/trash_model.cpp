#include "app/models/trash/trash_model.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>

#include <QPointer>

#include "app/models/jobs/jobs_model.h"
#include "app/models/questions/question_board.h"
#include "app/models/settings/error_messages.h"
#include "app/models/support/async.h"
#include "core/filesystem/file_system_service.h"
#include "core/text/text_format.h"
#include "core/jobs/transfer_work.h"
#include "core/trash/trash.h"
#include "core/watch/directory_watcher.h"

namespace corvane {

namespace {

bool taken(const Path& location)
{
    struct stat st {};
    return ::lstat(location.c_str(), &st) == 0;
}

// `path` from `folder`, when it is that folder or lies below it.
std::optional<Path> within(const Path& path, const Path& folder)
{
    if (path.empty() || folder.empty())
        return std::nullopt;
    const Path relative = path.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    return relative;
}

std::string shownNameBytes(const TrashModel::Item& item)
{
    const std::string name = lastComponent(item.originalPath);
    return name.empty() || name == "/" ? lastComponent(item.location) : name;
}

// How a failure names its path: by the item's original name, and an entry
// inside it by its path from there, never by the storage name.
Path failingPath(const TrashModel::Item& item, const Path& path)
{
    for (const Path& base : {item.location, item.originalPath}) {
        if (const auto relative = within(path, base))
            return *relative == "." ? Path(shownNameBytes(item)) : Path(shownNameBytes(item)) / *relative;
    }
    return path;
}

}  // namespace

TrashModel::TrashModel(QObject* parent, JobsModel* jobs, QuestionBoard* questions)
    : QObject(parent), m_jobs(jobs != nullptr ? jobs : new JobsModel(this)),
      m_questions(questions != nullptr ? questions : new QuestionBoard(this))
{
    connect(m_jobs, &JobsModel::entryChanged, this, &TrashModel::jobProgressed);
    connect(m_jobs, &JobsModel::questionAsked, this, &TrashModel::askUser);
    reload();
}

Path TrashModel::placeLocation() { return Trash::homeTrashDirectory() / "files"; }

TrashModel::~TrashModel()
{
    cancel();
    if (m_stopMeasuring)
        m_stopMeasuring->store(true);
}

void TrashModel::removeOrphanEntriesInBackground()
{
    runInBackground(
        QCoreApplication::instance(),
        [] {
            // Younger entries may belong to items on their way into the trash.
            Trash::removeOrphanEntries(Trash::userTrashFolders(), std::chrono::minutes(10));
            return true;
        },
        [](bool) {});
}

void TrashModel::reload()
{
    const std::uint64_t generation = ++m_generation;
    if (m_stopMeasuring)
        m_stopMeasuring->store(true);
    m_stopMeasuring = std::make_shared<std::atomic<bool>>(false);
    if (!m_loading) {
        m_loading = true;
        emit isLoadingChanged();
    }
    // Watches are set up on the pool too, as a trash folder may lie on a stalled mount.
    runInBackground(
        this,
        [self = QPointer<TrashModel>(this), generation, watched = m_watched, known = m_folderSizes,
         stop = m_stopMeasuring] { return list(self, generation, watched, known, stop); },
        [this, generation](Sized sized) { publishSizes(generation, std::move(sized)); });
}

// Runs on the pool: lists the trash, hands the items to the UI thread at
// once, then walks the folders not seen before and returns the items with
// their sizes. Copies and frees of listings happen here, not on the UI thread.
TrashModel::Sized TrashModel::list(QPointer<TrashModel> self, std::uint64_t generation, std::vector<Path> watched,
                                   KnownSizes known, std::shared_ptr<std::atomic<bool>> stop)
{
    Listing listing;
    const auto trashFolders = Trash::userTrashFolders();
    listing.folders = foldersToWatch(trashFolders);
    // Watched before they are listed, so that a change made meanwhile is
    // seen by the listing, the watch or both, and never needs a second listing.
    if (listing.folders != watched)
        listing.watchers = std::make_shared<Watchers>(startWatchers(self, listing.folders));
    std::vector<Item> items = Trash::list(trashFolders, known.get(), Trash::FolderSizes::later);
    const bool complete = std::all_of(items.begin(), items.end(), [](const Item& item) { return item.sizeKnown; });
    if (complete)
        listing.folderSizes = std::make_shared<const Trash::KnownFolderSizes>(Trash::folderSizesOf(items));
    auto first = std::make_shared<const std::vector<Item>>(std::move(items));
    listing.items = first;
    postToUi(self, [generation, listing = std::move(listing)](TrashModel* model) mutable {
        model->publish(generation, std::move(listing));
    });
    if (complete)
        return {};
    auto sized = std::make_shared<std::vector<Item>>(*first);
    Trash::measureFolders(*sized, stop.get());
    if (stop->load())
        return {};
    return {sized, std::make_shared<const Trash::KnownFolderSizes>(Trash::folderSizesOf(*sized))};
}

void TrashModel::publish(std::uint64_t generation, Listing listing)
{
    if (generation != m_generation)
        return;
    if (listing.folders != m_watched) {
        m_watched = std::move(listing.folders);
        m_watchers = listing.watchers ? std::move(*listing.watchers) : Watchers{};
    }
    m_sizesPending = !listing.folderSizes;
    setItems(std::move(listing.items), std::move(listing.folderSizes));
}

void TrashModel::publishSizes(std::uint64_t generation, Sized sized)
{
    if (generation != m_generation || !m_sizesPending || !sized.items)
        return;
    m_sizesPending = false;
    setItems(std::move(sized.items), std::move(sized.folderSizes));
}

// Loading ends with the listing whose sizes are all known.
void TrashModel::setItems(Items items, KnownSizes folderSizes)
{
    releaseInBackground(std::exchange(m_items, std::move(items)));
    const bool loaded = folderSizes && m_loading;
    if (folderSizes) {
        m_folderSizes = std::move(folderSizes);
        m_loading = false;
    }
    emit itemsChanged();
    if (loaded)
        emit isLoadingChanged();
}

// The info folders change with every trashing, restore and delete, by any
// program. The files folders are watched too: trashing writes the info entry
// before the item arrives, and a listing taken in between leaves the item out
// until something else changes. While the home trash does not exist, its
// nearest existing ancestor is watched so that its creation is noticed.
std::vector<Path> TrashModel::foldersToWatch(const std::vector<Path>& trashFolders)
{
    std::vector<Path> wanted;
    for (const Path& folder : trashFolders) {
        wanted.push_back(folder / "info");
        wanted.push_back(folder / "files");
    }
    Path home = Trash::homeTrashDirectory();
    if (!taken(home / "info")) {
        while (!taken(home) && home.has_relative_path())
            home = home.parent_path();
        wanted.push_back(home);
    }
    return wanted;
}

TrashModel::Watchers TrashModel::startWatchers(QPointer<TrashModel> self, const std::vector<Path>& folders)
{
    Watchers watchers;
    for (const Path& folder : folders) {
        auto watcher = std::make_unique<DirectoryWatcher>(std::chrono::milliseconds(150));
        watcher->start(folder, [self] { postToUi(self, [](TrashModel* model) { model->reload(); }); });
        watchers.push_back(std::move(watcher));
    }
    return watchers;
}

std::vector<TrashModel::Item> TrashModel::conflicts(const std::vector<Item>& items)
{
    std::vector<Item> taken_;
    for (const Item& item : items) {
        if (taken(item.originalPath))
            taken_.push_back(item);
    }
    return taken_;
}

void TrashModel::restoreItem(const Item& item, ConflictResolution resolution)
{
    Path destination = item.originalPath;
    if (taken(destination)) {
        switch (resolution) {
        case ConflictResolution::skip:
            return;
        case ConflictResolution::replace:
            // Nothing is deleted: what holds the name goes to the trash itself.
            Trash::moveToTrash(destination);
            break;
        case ConflictResolution::keepBoth:
            destination = destination.parent_path()
                / FileSystemService().uniqueDestinationName(destination.filename().native(), destination.parent_path());
            break;
        }
    }
    // Moves the item, then removes its entry: never an entry without its item.
    Trash::restore(item.location, destination);
}

QString TrashModel::shownName(const Item& item) { return displayName(shownNameBytes(item)); }

QString TrashModel::shownLocation(const Item& item)
{
    return displayName(item.originalPath.parent_path().native());
}

QString TrashModel::failureMessage(const Item& item, const std::exception& error, const Localization& loc)
{
    // Paths inside the trash's storage read as the item's own name; a failure
    // that names no path is about the item itself.
    const QString message = localizedErrorMessage(error, loc, [&item](const Path& path) {
        return path.empty() ? Path(shownNameBytes(item)) : failingPath(item, path);
    });
    return loc.format(L10nKey::trashErrorLocationFormat, message, shownLocation(item));
}

void TrashModel::restore(std::vector<Item> items, ConflictResolution resolution)
{
    run(Operation::restore, std::move(items), [resolution](const Item& item, const std::atomic<bool>*) { restoreItem(item, resolution); });
}

void TrashModel::restoreAsking(std::vector<Item> items)
{
    auto answers = std::make_shared<std::map<Path, ConflictResolution>>();
    const auto ask = [answers, items](Job& job) {
        const std::vector<Item> clashing = conflicts(items);
        for (std::size_t next = 0; next < clashing.size();) {
            const ConflictAnswer answer = job.ask(
                describeConflict(clashing[next].location, clashing[next].originalPath, int(clashing.size() - next)));
            // A cancelled question stops the job here, before anything moved.
            job.checkpoint(clashing[next].location);
            const std::size_t last = answer.applyToAll ? clashing.size() : next + 1;
            for (; next < last; ++next)
                (*answers)[clashing[next].location] = answer.resolution;
        }
    };
    run(Operation::restore, std::move(items),
        [answers](const Item& item, const std::atomic<bool>*) {
            const auto answer = answers->find(item.location);
            restoreItem(item, answer != answers->end() ? answer->second : ConflictResolution::skip);
        },
        ask);
}

void TrashModel::confirmErase(std::vector<Item> items)
{
    const auto unknown = [](const Item& item) { return !item.sizeKnown; };
    if (items.empty() || std::any_of(items.begin(), items.end(), unknown))
        return;
    std::int64_t bytes = 0;
    for (const Item& item : items)
        bytes += item.size;
    const Localization tr = messageLocalization();
    const QString size = formatFileSize(bytes);
    Question question;
    question.kind = QuestionKind::confirmation;
    question.title = tr.text(L10nKey::deletePermanently);
    question.message = items.size() == 1 ? tr.format(L10nKey::deleteConfirmOneFormat, size)
                                         : tr.format(L10nKey::deleteConfirmFormat, int(items.size()), size);
    question.detail = tr.text(L10nKey::deleteCannotUndo);
    question.confirmText = tr.text(L10nKey::deletePermanently);
    m_questions->ask(question, this, [this, items = std::move(items)](const QuestionAnswer& answer) mutable {
        if (answer.accepted)
            erase(std::move(items));
    });
}

void TrashModel::askUser(std::uint64_t jobId, QObject* owner)
{
    const JobsModel::Entry* entry = m_jobs->find(jobId);
    if (owner != this || entry == nullptr)
        return;
    const auto* conflict = std::get_if<ConflictQuestion>(&entry->snapshot.question);
    if (conflict == nullptr)
        return;
    Question question;
    question.kind = QuestionKind::conflict;
    question.conflict = *conflict;
    m_questions->ask(question, this, [this, jobId](const QuestionAnswer& answer) {
        if (answer.conflict)
            m_jobs->answer(jobId, *answer.conflict);
        else
            m_jobs->cancel(jobId);
    });
}

void TrashModel::erase(std::vector<Item> items)
{
    run(Operation::erase, std::move(items), [](const Item& item, const std::atomic<bool>* cancel) { Trash::erase(item, cancel); });
}

void TrashModel::run(Operation operation, std::vector<Item> items, Work work, std::function<void(Job&)> before)
{
    if (m_jobId != 0 || items.empty())
        return;
    m_operation = operation;
    clearErrorMessage();
    std::vector<Path> shown;
    for (const Item& item : items)
        shown.push_back(item.location);
    // Every item is tried; failures are gathered and reported together.
    auto failures = std::make_shared<QStringList>();
    auto body = [items = std::move(items), work, before, failures](Job& job) {
        job.setTotals(int(items.size()), 0);
        if (before)
            before(job);
        for (const Item& item : items) {
            job.checkpoint(item.location);
            try {
                const JobControl control = job.control(0);
                work(item, control.cancel);
            } catch (const std::exception& error) {
                if (job.isCancelled())
                    throw;
                failures->push_back(failureMessage(item, error, messageLocalization()));
            }
            job.itemDone();
        }
    };
    const JobKind kind = operation == Operation::restore ? JobKind::restore : JobKind::erase;
    QPointer<TrashModel> self(this);
    m_jobId = m_jobs->start(kind, std::move(body), shown, {}, this, [self, failures](const Job::Snapshot& end) {
                          if (self)
                              self->jobEnded(end, *failures);
                      })->id();
    m_progress = JobProgress{0, int(shown.size()), 0, 0, 0, std::nullopt, {}};
    emit progressChanged();
}

void TrashModel::jobProgressed(std::uint64_t id)
{
    const JobsModel::Entry* entry = m_jobs->find(id);
    if (id != m_jobId || entry == nullptr || isOver(entry->snapshot.state))
        return;
    m_progress = entry->snapshot.progress;
    emit progressChanged();
}

void TrashModel::jobEnded(const Job::Snapshot& end, QStringList messages)
{
    m_jobId = 0;
    if (end.state == JobState::failed) {
        if (const QString message = localizedErrorMessage(end.error); !message.isEmpty())
            messages.push_back(message);
    }
    // The progress goes before the error shows: the job is over.
    m_progress.reset();
    emit progressChanged();
    if (!messages.isEmpty()) {
        m_errorMessage = messages.join(QLatin1Char('\n'));
        emit errorMessageChanged();
        Question alert;
        alert.kind = QuestionKind::alert;
        alert.message = *m_errorMessage;
        m_questions->ask(alert, this, {});
    }
    emit finished();
    reload();
}

void TrashModel::cancel()
{
    if (m_jobId != 0)
        m_jobs->cancel(m_jobId);
}

void TrashModel::clearErrorMessage()
{
    if (!m_errorMessage)
        return;
    m_errorMessage.reset();
    emit errorMessageChanged();
}

}  // namespace corvane
