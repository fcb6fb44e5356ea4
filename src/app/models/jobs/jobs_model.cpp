/*
 * Keeps the UI thread's rows in step with jobs that run on the pool's threads. start records a row
 * with the job's current snapshot, sets an observer that queues refresh onto the UI thread,
 * submits the job and starts a 200 ms poll. refresh reads the snapshot again, emits entryChanged
 * or questionAsked, and once the job is over drops the row (unless items were skipped) and runs
 * the job's Done callback once. The other controls look the row up by id and pass the call to the
 * job or the pool.
 */
#include "app/models/jobs/jobs_model.h"

#include <algorithm>
#include <variant>

namespace corvane {

namespace {

// Only state, progress, the question counter and the count of skipped items decide whether a row
// is redrawn, so other snapshot changes emit nothing.
bool sameView(const Job::Snapshot& a, const Job::Snapshot& b)
{
    return a.state == b.state && a.progress == b.progress && a.questionsAsked == b.questionsAsked
           && a.skipped.size() == b.skipped.size();
}

}  // namespace

JobsModel::JobsModel(QObject* parent) : QObject(parent), m_pool(std::make_unique<JobPool>())
{
    m_poll.setInterval(200);
    connect(&m_poll, &QTimer::timeout, this, &JobsModel::refreshLive);
}

void JobsModel::refreshLive()
{
    // Ids are gathered first because refresh can erase the row of a job that just ended, which
    // would break a loop over m_entries.
    std::vector<std::uint64_t> live;
    for (const Entry& entry : m_entries)
        if (!isOver(entry.snapshot.state))
            live.push_back(entry.job->id());
    // With no live row the timer stops; the next start runs it again.
    if (live.empty())
        m_poll.stop();
    for (std::uint64_t id : live)
        refresh(id);
    // Whether a job waits for its disk changes on the pool's side alone.
    refreshQueued();
}

JobsModel::~JobsModel()
{
    // Joins the threads while the rows they report to still exist.
    m_pool.reset();
}

std::shared_ptr<Job> JobsModel::start(JobKind kind, Job::Body body, std::vector<Path> sources, Path destination,
                                      QObject* owner, Done done)
{
    return start(std::make_shared<Job>(kind, std::move(body), std::move(destination)), std::move(sources), owner,
                 std::move(done));
}

std::shared_ptr<Job> JobsModel::start(std::shared_ptr<Job> job, std::vector<Path> sources, QObject* owner, Done done)
{
    const std::uint64_t id = job->id();
    // The worker only posts; the row is read again on the UI thread.
    job->setObserver([this, id] { QMetaObject::invokeMethod(this, [this, id] { refresh(id); }, Qt::QueuedConnection); });
    // The snapshot taken here is the previous view that the first refresh compares against.
    m_entries.push_back(Entry{job, job->snapshot(), std::move(sources), job->destination(), owner, false});
    if (done)
        m_done.emplace_back(id, std::move(done));
    emit entriesChanged();
    m_pool->submit(job);
    m_poll.start();
    return job;
}

int JobsModel::indexOf(std::uint64_t id) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].job->id() == id)
            return int(i);
    return -1;
}

const JobsModel::Entry* JobsModel::find(std::uint64_t id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &m_entries[std::size_t(i)];
}

void JobsModel::refreshQueued()
{
    for (Entry& entry : m_entries) {
        if (entry.snapshot.state != JobState::queued)
            continue;
        const bool waiting = m_pool->isWaitingForDisk(entry.job->id());
        if (waiting != entry.waitingForDisk) {
            entry.waitingForDisk = waiting;
            emit entryChanged(entry.job->id());
        }
    }
}

void JobsModel::refresh(std::uint64_t id)
{
    const int i = indexOf(id);
    if (i < 0)
        return;
    Entry& entry = m_entries[std::size_t(i)];
    // A row already over is not read again, so entriesChanged and the Done callback come only
    // once.
    if (isOver(entry.snapshot.state))
        return;
    const Job::Snapshot previous = entry.snapshot;
    entry.snapshot = entry.job->snapshot();
    const bool asks = !std::holds_alternative<std::monostate>(entry.snapshot.question);
    // The counter tells a new question from one still pending, so a progress update does not
    // announce the same question twice.
    const bool newQuestion = asks && previous.questionsAsked != entry.snapshot.questionsAsked;
    // Copied before the emits: a slot may change m_entries and leave `entry` dangling.
    const QPointer<QObject> owner = entry.owner;
    if (!isOver(entry.snapshot.state)) {
        if (sameView(previous, entry.snapshot))
            return;
        emit entryChanged(id);
        if (newQuestion)
            emit questionAsked(id, owner);
        refreshQueued();
        return;
    }
    // Kept by value because the row may be erased on the next line.
    const Job::Snapshot end = entry.snapshot;
    // A job that skipped items keeps its row to show them until dismiss removes it.
    if (end.skipped.empty())
        m_entries.erase(m_entries.begin() + i);
    emit entriesChanged();
    refreshQueued();
    const auto done = std::find_if(m_done.begin(), m_done.end(), [id](const auto& d) { return d.first == id; });
    if (done != m_done.end()) {
        // Taken out and erased before the call, so a callback that starts another job and grows
        // m_done leaves no stale iterator.
        const Done callback = std::move(done->second);
        m_done.erase(done);
        callback(end);
    }
}

void JobsModel::cancel(std::uint64_t id)
{
    m_pool->cancel(id);
}

void JobsModel::setVerifyCopies(std::uint64_t id, bool verify)
{
    const Entry* entry = find(id);
    if (entry == nullptr || entry->job->verifyCopies() == verify)
        return;
    entry->job->setVerifyCopies(verify);
    emit entryChanged(id);
}

void JobsModel::pause(std::uint64_t id)
{
    if (const Entry* entry = find(id))
        entry->job->pause();
}

void JobsModel::resume(std::uint64_t id)
{
    if (const Entry* entry = find(id))
        entry->job->resume();
}

void JobsModel::runNow(std::uint64_t id)
{
    m_pool->runNow(id);
}

void JobsModel::dismiss(std::uint64_t id)
{
    const int i = indexOf(id);
    // Only a row whose job is over can be dismissed; a live one stays.
    if (i < 0 || !isOver(m_entries[std::size_t(i)].snapshot.state))
        return;
    m_entries.erase(m_entries.begin() + i);
    emit entriesChanged();
}

void JobsModel::answer(std::uint64_t id, const ConflictAnswer& answer)
{
    if (const Entry* entry = find(id))
        entry->job->answer(answer);
}

void JobsModel::answer(std::uint64_t id, ErrorAnswer answer)
{
    if (const Entry* entry = find(id))
        entry->job->answer(answer);
}

}  // namespace corvane
