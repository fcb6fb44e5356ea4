/*
 * Finds jobs that were interrupted, using the journal folder, and offers each to the user as one
 * question at a time, together with temporary leftovers found in folders that jobs wrote into.
 * start runs findWork on a worker thread, and publish takes its result on the UI thread. Jobs
 * whose destination is there go into m_queue; the others wait in m_waiting until a device or
 * mount-table change rechecks them. next moves the front of the queue into m_question, and answer,
 * postpone and removeLeftovers each clear it, start a job where one is needed, and call next
 * again. Journals that ended outside this session are registered for undo, and messages pile up as
 * notices that are shown front first.
 */
#include "app/models/actions/recovery_model.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>

#include "app/models/actions/transfer_undo.h"
#include "app/models/gio/volume_monitor.h"
#include "app/models/jobs/jobs_model.h"
#include "app/models/settings/error_messages.h"
#include "app/models/support/async.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "core/text/text_format.h"

namespace corvane {

// Carries one worker-thread read of the journal folder over to publish, on the UI thread.
struct RecoveryModel::Found {
    Recovery recovery;
    std::vector<JournalRecord> ended;  // oldest first, for undo
};

namespace {

// The folder a job wrote into: a bulk rename's is the folder of its items.
Path folderOf(const JournalRecord& record)
{
    // A rename has no destination of its own. Its folder is the parent of the first item's source,
    // and an empty rename record gives an empty path.
    if (record.kind != JournalKind::rename)
        return record.destination;
    return record.items.empty() ? Path() : record.items.front().source.parent_path();
}

JobKind jobKindOf(JournalKind kind)
{
    // Each journal kind maps to a job kind; move reaches the return after the switch.
    switch (kind) {
    case JournalKind::copy:
        return JobKind::copy;
    case JournalKind::extract:
        return JobKind::extract;
    case JournalKind::rename:
        return JobKind::rename;
    case JournalKind::move:
        break;
    }
    return JobKind::move;
}

std::vector<Path> sourcesOf(const JournalRecord& record)
{
    std::vector<Path> sources;
    for (const JournalItem& item : record.items)
        sources.push_back(item.source);
    return sources;
}

// Refused journals stay where they are, and are reported at the first start
// that finds them only: this file in the journal folder lists those already
// reported (by name, one a line), so that a journal nothing can act on does
// not greet every start. Names no longer refused drop out of it.
void keepNewlyRefused(const Path& folder, std::vector<Journal::Refused>& refused)
{
    // The names are gathered before filtering, so the file ends up listing exactly the journals
    // refused now. For example, if it holds a and b and a and c are refused, only c is reported
    // and the file is rewritten as a and c. With nothing refused, the file is removed. Read and
    // write failures are not reported.
    const Path list = folder / "reported-refused";
    std::set<std::string> reported;
    if (std::ifstream in(list); in)
        for (std::string name; std::getline(in, name);)
            reported.insert(name);
    std::string names;
    for (const Journal::Refused& journal : refused)
        names += journal.file.filename().native() + '\n';
    std::erase_if(refused, [&](const Journal::Refused& journal) {
        return reported.contains(journal.file.filename().native());
    });
    if (names.empty()) {
        std::error_code ignored;
        std::filesystem::remove(list, ignored);
        return;
    }
    std::ofstream(list, std::ios::trunc) << names;
}

// Why a journal was refused, for people: the reader's message ends with its
// reason in English for the log. Stand-in until the reader says it by kind.
L10nKey refusalReason(const std::string& message)
{
    static const std::pair<std::string_view, L10nKey> reasons[] = {
        {"written by another version", L10nKey::recoveryRefusedOtherVersion},
        {"written for another user", L10nKey::recoveryRefusedOtherUser},
        {"not a regular file of this user, or too large", L10nKey::recoveryRefusedNotRegular},
        {"a temporary name of another job", L10nKey::recoveryRefusedUnsafePaths},
        {"a path that is not a clean absolute path", L10nKey::recoveryRefusedUnsafePaths},
        {"a path outside the job's destination", L10nKey::recoveryRefusedUnsafePaths},
        {"a name that is not a plain name", L10nKey::recoveryRefusedUnsafePaths},
        {"not a journal", L10nKey::recoveryRefusedDamaged},
        {"unknown kind of job", L10nKey::recoveryRefusedDamaged},
        {"damaged job id", L10nKey::recoveryRefusedDamaged},
        {"damaged header", L10nKey::recoveryRefusedDamaged},
        {"damaged record", L10nKey::recoveryRefusedDamaged},
        {"no destination", L10nKey::recoveryRefusedDamaged},
        {"empty or cut short before its header", L10nKey::recoveryRefusedDamaged},
    };
    // The first entry whose text ends the message decides the reason. A message that matches no
    // entry gets the generic unreadable reason.
    for (const auto& [why, key] : reasons)
        if (message.ends_with(why))
            return key;
    return L10nKey::recoveryRefusedUnreadable;
}

QString refusedNotice(const std::vector<Journal::Refused>& refused, const Localization& loc)
{
    QStringList lines;
    for (const Journal::Refused& journal : refused)
        lines << loc.format(L10nKey::recoveryRefusedItemFormat,
                            loc.format(L10nKey::quotedNameFormat, itemNameForMessage(journal.file)),
                            loc.text(refusalReason(journal.message)));
    // All refused journals are gathered into one notice, one line each.
    return loc.format(L10nKey::recoveryRefusedFormat, lines.join(QLatin1Char('\n')));
}

// Looks for leftovers run here, one folder per task, so that a folder on a
// mount that stopped answering holds a thread of this pool and not one of
// the shared background pool. The pool is never destroyed: a look stuck on
// such a mount must not hold up the exit.
WorkPool& leftoverPool()
{
    // The function-local static is built once, even when several threads call at the same time,
    // with eight threads.
    static WorkPool& pool = []() -> WorkPool& {
        WorkPool::Limits limits;
        limits.interactive = 8;
        limits.threads = 8;
        return makeSeparatePool(limits, std::chrono::milliseconds(0));
    }();
    return pool;
}

std::int64_t wallClockNs()
{
    // This is wall-clock time in nanoseconds since the epoch, the units publish and
    // lookForLeftovers compare against journals' startedNs.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void reloadPanes(WorkspaceModel* workspace)
{
    for (PaneModel* pane : workspace->panes())
        pane->activeTab()->reload();
}

}  // namespace

RecoveryModel::RecoveryModel(WorkspaceModel* workspace, QObject* parent)
    : RecoveryModel(workspace, Options{}, parent)
{
}

RecoveryModel::RecoveryModel(WorkspaceModel* workspace, Options options, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_options(std::move(options)), m_sessionStartNs(wallClockNs())
{
    // Options may bring their own recover function; otherwise the default one is used.
    if (!m_options.recover)
        m_options.recover = [](Job& job, const JournalRecord& record, RecoveryChoice choice) {
            recover(job, record, choice);
        };
    // A device appearing may bring back the destination of a waiting job.
    if (VolumeMonitor* devices = workspace->devices())
        connect(devices, &VolumeMonitor::devicesChanged, this, &RecoveryModel::recheckWaiting);
}

RecoveryModel::~RecoveryModel()
{
    // A negative descriptor means watchMounts never opened the file.
    if (m_mountsFd >= 0)
        ::close(m_mountsFd);
}

// On a worker thread: trims the old journals and reads what is left.
RecoveryModel::Found RecoveryModel::findWork(const Path& folder, std::size_t keep)
{
    RecoveryModel::Found found;
    // An empty folder in the options means the default journal folder.
    const Path where = folder.empty() ? Journal::folder() : folder;
    // Trimming comes first, so journals it removes are neither offered nor registered for undo.
    Journal::prune(where, keep);
    found.recovery = findInterruptedJobs(where);
    keepNewlyRefused(where, found.recovery.refused);
    // Interrupted records come through findInterruptedJobs. Only ended ones are kept here, for
    // undo.
    for (JournalRecord& record : Journal::readAll(where).records)
        if (!record.interrupted())
            found.ended.push_back(std::move(record));
    return found;
}

std::set<std::string> RecoveryModel::runningJournals() const
{
    // The stem of a running job's journal file serves as its id. Both leftover filtering and next
    // compare against it.
    std::set<std::string> ids;
    for (const JobsModel::Entry& entry : m_workspace->jobs()->entries())
        if (!isOver(entry.snapshot.state))
            if (const Path file = entry.job->journalFile(); !file.empty())
                ids.insert(file.stem().native());
    return ids;
}

void RecoveryModel::start()
{
    // Later calls do nothing, so the folder is read once per model.
    if (m_started)
        return;
    m_started = true;
    runInBackground(
        this,
        [folder = m_options.folder, keep = m_options.keep] { return findWork(folder, keep); },
        [this](Found found) { publish(std::move(found)); });
}

void RecoveryModel::publish(Found found)
{
    for (InterruptedJob& job : found.recovery.jobs) {
        if (job.destinationPresent)
            m_queue.push_back(Question{QUuid::createUuid(), job, {}, {}});
        else
            m_waiting.push_back(job);
    }
    if (!found.recovery.refused.empty())
        addNotice(refusedNotice(found.recovery.refused, messageLocalization()));
    // This sees the ended list before it is filtered, so journals from this session also lead to
    // their folders being searched.
    lookForLeftovers(found);
    // Journals begun since this model was made are this process's own work,
    // on the undo stack already (or about to be, once its job reports).
    std::erase_if(found.ended, [&](const JournalRecord& record) {
        // Journals already registered by a transfer's own end are skipped as well, so nothing
        // lands on the undo stack twice.
        return record.startedNs >= m_sessionStartNs || TransferUndo::isRegistered(record.file);
    });
    TransferUndo::registerJournals(m_workspace, found.ended);
    if (!m_waiting.empty()) {
        watchMounts();
        emit waitingChanged();
    }
    next();
    emit started();
}

void RecoveryModel::lookForLeftovers(const Found& found)
{
    // Temporaries of running jobs and of interrupted jobs awaiting an answer are not leftovers;
    // resuming may still need them.
    std::set<std::string> claimed = runningJournals();
    std::set<Path> folders;
    for (const InterruptedJob& job : found.recovery.jobs) {
        claimed.insert(job.record.id);
        // Renames are skipped, and so are interrupted jobs whose destination is absent.
        if (job.destinationPresent && job.record.kind != JournalKind::rename)
            folders.insert(job.record.destination);
    }
    // Leftovers of work that ended days ago would have been offered then.
    constexpr std::chrono::nanoseconds recent = std::chrono::hours(72);
    // 72 hours is 259,200,000,000,000 nanoseconds. Ended journals started before the session start
    // minus that are not searched.
    const std::int64_t since = m_sessionStartNs - std::int64_t(recent.count());
    for (const JournalRecord& record : found.ended)
        if (record.kind != JournalKind::rename && record.startedNs >= since)
            folders.insert(record.destination);
    QPointer<RecoveryModel> self(this);
    for (const Path& folder : folders)
        leftoverPool().submit([self, folder, claimed] {
            std::vector<Path> leftovers = orphanTemporaries(folder, claimed);
            // Sorting keeps the names in the question in a steady order.
            std::sort(leftovers.begin(), leftovers.end());
            postToUi(self, [folder, leftovers = std::move(leftovers)](RecoveryModel* model) mutable {
                model->offerLeftovers(folder, std::move(leftovers));
            });
        });
}

void RecoveryModel::offerLeftovers(Path folder, std::vector<Path> leftovers)
{
    // An empty result adds no question.
    if (leftovers.empty())
        return;
    m_queue.push_back(Question{QUuid::createUuid(), std::nullopt, std::move(folder), std::move(leftovers)});
    // While another question is showing, this one waits in the queue.
    if (!m_question)
        next();
}

void RecoveryModel::next()
{
    const std::set<std::string> running = runningJournals();
    // Questions are taken until one remains. A leftover question whose every path now belongs to a
    // running job is dropped. For example, with t1 and t2 found and t1's job running, only t2 is
    // offered.
    while (!m_question && !m_queue.empty()) {
        Question question = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        // A job started since the leftovers were found owns its temporaries.
        std::erase_if(question.leftovers, [&](const Path& path) {
            return running.contains(Journal::idOfTemporary(path.filename().native()));
        });
        if (question.job || !question.leftovers.empty())
            m_question = std::move(question);
    }
    // This is emitted even when no question changed.
    emit questionChanged();
}

std::vector<RecoveryChoice> RecoveryModel::choices(const Question& question)
{
    // A leftover question has no choices. A job that cannot roll back can only be resumed.
    if (!question.job)
        return {};
    if (!question.job->canRollBack)
        return {RecoveryChoice::resume};
    return {RecoveryChoice::resume, RecoveryChoice::rollBack, RecoveryChoice::discard};
}

void RecoveryModel::answer(RecoveryChoice choice)
{
    if (!m_question || !m_question->job)
        return;
    const std::vector<RecoveryChoice> offered = choices(*m_question);
    // A choice that was not offered, such as rollBack for a job that cannot roll back, is ignored
    // and leaves the question open.
    if (std::find(offered.begin(), offered.end(), choice) == offered.end())
        return;
    // The record is copied out before the question that owns it is reset.
    const JournalRecord record = m_question->job->record;
    m_question.reset();
    QPointer<RecoveryModel> self(this);
    m_workspace->jobs()->start(
        jobKindOf(record.kind),
        [recover = m_options.recover, record, choice](Job& job) { recover(job, record, choice); }, sourcesOf(record),
        folderOf(record), m_owner ? m_owner() : nullptr, [self, file = record.file](const Job::Snapshot& end) {
            if (!self)
                return;
            reloadPanes(self->m_workspace);
            // A failure adds a notice. Any other end reads the journal again, to offer undo for
            // what was placed.
            if (end.state == JobState::failed)
                self->addNotice(localizedErrorMessage(end.error));
            else
                self->offerUndo(file);
        });
    // The next question appears at once, without waiting for the recovery job.
    next();
}

void RecoveryModel::offerUndo(const Path& journal)
{
    // The recovery ended the journal: what it now says the job placed can be
    // undone as if the job had never been interrupted.
    runInBackground(
        this,
        [journal] {
            std::vector<JournalRecord> ended;
            try {
                // An unreadable journal registers nothing.
                ended.push_back(Journal::read(journal));
            } catch (const std::exception&) {
            }
            return ended;
        },
        [this](std::vector<JournalRecord> ended) {
            for (const JournalRecord& record : ended)
                TransferUndo::registerJournal(m_workspace, record);
        });
}

void RecoveryModel::postpone()
{
    if (!m_question)
        return;
    // A postponed question is not queued again in this session.
    m_question.reset();
    next();
}

void RecoveryModel::removeLeftovers()
{
    // Only leftover questions can be removed this way.
    if (!m_question || m_question->job)
        return;
    const std::vector<Path> leftovers = m_question->leftovers;
    const Path folder = m_question->folder;
    m_question.reset();
    QPointer<RecoveryModel> self(this);
    m_workspace->jobs()->start(
        JobKind::erase,
        [leftovers](Job& job) {
            // The totals count paths and no bytes. A path that cannot be removed is recorded as
            // skipped, and the job goes on with the rest.
            job.setTotals(int(leftovers.size()), 0);
            for (const Path& path : leftovers) {
                job.checkpoint(path);
                std::error_code error;
                std::filesystem::remove_all(path, error);
                if (error)
                    job.addSkipped({path, std::make_exception_ptr(std::filesystem::filesystem_error(
                                              "cannot remove", path, error))});
                job.itemDone();
            }
        },
        leftovers, folder, nullptr, [self](const Job::Snapshot&) {
            // The panes reload whatever the outcome.
            if (self)
                reloadPanes(self->m_workspace);
        });
    next();
}

std::optional<QString> RecoveryModel::notice() const
{
    return m_notices.empty() ? std::nullopt : std::optional(m_notices.front());
}

void RecoveryModel::addNotice(QString message)
{
    m_notices.push_back(std::move(message));
    // Only the front notice is shown, so it changes only when the first one arrives.
    if (m_notices.size() == 1)
        emit noticeChanged();
}

void RecoveryModel::dismissNotice()
{
    if (m_notices.empty())
        return;
    // Dropping the front brings the next notice into view.
    m_notices.erase(m_notices.begin());
    emit noticeChanged();
}

void RecoveryModel::watchMounts()
{
    // m_mounts being set means the file is already watched. When opening fails, only device
    // changes trigger rechecks.
    if (m_mounts != nullptr)
        return;
    // The kernel marks this file exceptional whenever the mount table
    // changes; it is not a user's path, and opening it never blocks.
    m_mountsFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_mountsFd < 0)
        return;
    m_mounts = new QSocketNotifier(m_mountsFd, QSocketNotifier::Exception, this);
    connect(m_mounts, &QSocketNotifier::activated, this, &RecoveryModel::recheckWaiting);
}

void RecoveryModel::recheckWaiting()
{
    if (m_waiting.empty())
        return;
    // One recheck runs at a time. A request arriving meanwhile sets a flag, and the running
    // recheck repeats once it finishes, so a change made during the test is not missed.
    if (m_rechecking) {
        m_recheckAgain = true;
        return;
    }
    m_rechecking = true;
    std::vector<JournalRecord> records;
    // The records are copied, so the worker never touches m_waiting.
    for (const InterruptedJob& job : m_waiting)
        records.push_back(job.record);
    runInBackground(
        this,
        // The same test as the first read: an empty mount point under the
        // same path is not the folder the job began in.
        [records] {
            std::set<std::string> present;
            for (const JournalRecord& record : records)
                if (foldersPresent(record))
                    present.insert(record.id);
            return present;
        },
        [this](std::set<std::string> present) {
            m_rechecking = false;
            // The stable partition moves jobs whose folders arrived to the end, keeping their
            // order, so they are queued in the order they waited.
            auto arrived = std::stable_partition(m_waiting.begin(), m_waiting.end(), [&](const InterruptedJob& job) {
                return !present.contains(job.record.id);
            });
            for (auto it = arrived; it != m_waiting.end(); ++it) {
                it->destinationPresent = true;
                m_queue.push_back(Question{QUuid::createUuid(), std::move(*it), {}, {}});
            }
            if (arrived != m_waiting.end()) {
                m_waiting.erase(arrived, m_waiting.end());
                emit waitingChanged();
                if (!m_question)
                    next();
            }
            // The flag is cleared as it is read, and one more recheck follows.
            if (std::exchange(m_recheckAgain, false))
                recheckWaiting();
        });
}

QString RecoveryModel::describe(const InterruptedJob& job, const Localization& loc)
{
    const JournalRecord& record = job.record;
    // A single item is named in quotes; more items are given as a count.
    const QString what = record.items.size() == 1
                             ? loc.format(L10nKey::quotedNameFormat, itemNameForMessage(record.items.front().source))
                             : loc.format(L10nKey::jobItemsFormat, qint64(record.items.size()));
    const QString where = itemNameForMessage(folderOf(record));
    // The key starts as copy's, which the copy case keeps.
    L10nKey key = L10nKey::recoveryCopyFormat;
    switch (record.kind) {
    case JournalKind::copy:
        break;
    case JournalKind::move:
        key = L10nKey::recoveryMoveFormat;
        break;
    case JournalKind::extract:
        key = L10nKey::recoveryExtractFormat;
        break;
    case JournalKind::rename:
        key = L10nKey::recoveryRenameFormat;
        break;
    }
    const QString text = loc.format(key, what, where);
    // Bytes done out of the total are added only when the journal knew a positive total.
    if (job.bytesTotal <= 0)
        return text;
    return loc.format(L10nKey::recoveryDoneFormat, text, formatFileSize(job.bytesDone),
                      formatFileSize(job.bytesTotal));
}

QString RecoveryModel::describe(const Question& question, const Localization& loc)
{
    if (question.job)
        return describe(*question.job, loc);
    // At most three names are listed and the rest are counted. For example, five leftovers give
    // three names and two more.
    constexpr std::size_t named = 3;
    QStringList names;
    for (std::size_t i = 0; i < question.leftovers.size() && i < named; ++i)
        names << loc.format(L10nKey::quotedNameFormat, itemNameForMessage(question.leftovers[i]));
    QString list = names.join(loc.text(L10nKey::nameListSeparator));
    if (question.leftovers.size() > named)
        list = loc.format(L10nKey::namesAndMoreFormat, list, qint64(question.leftovers.size() - named));
    return loc.format(L10nKey::recoveryLeftoversFormat, itemNameForMessage(question.folder), list);
}

}  // namespace corvane
