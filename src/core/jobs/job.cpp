/*
 * Implements Job, whose snapshot, pause wish, pending answers and observer all sit under one mutex
 * and whose cancel flag is an atomic read without it. The pool thread calls run(), which waits out
 * a pause, runs the body once and records how it ended. The body reports progress and blocks in
 * waitWhilePaused() or pose() on the condition variable. cancel(), resume() and answer() change
 * state under the lock, then wake it. Each change ends in notify(), which calls the observer only
 * after the lock is released.
 */
#include "core/jobs/job.h"

#include <atomic>

#include "core/filesystem/errors.h"

namespace corvane {

namespace {

// Unforced notifications within 50 ms of the last one are dropped; forced ones always go out and
// restart the interval.
constexpr auto notifyInterval = std::chrono::milliseconds(50);
// Speed is measured over windows this long, so one fast chunk out of the
// page cache does not swing the time remaining.
constexpr auto speedWindow = std::chrono::milliseconds(1000);

// Pre-increment makes the first id 1; the atomic keeps ids distinct when jobs are built on several
// threads.
std::uint64_t nextId()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

}  // namespace

bool isOver(JobState state)
{
    return state == JobState::finished || state == JobState::failed || state == JobState::cancelled;
}

Job::Job(JobKind kind, Body body, Path destination)
    : m_id(nextId()), m_kind(kind), m_body(std::move(body)), m_destination(std::move(destination))
{
}

Job::Snapshot Job::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot;
}

JobState Job::state() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot.state;
}

void Job::setObserver(std::function<void()> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

// The observer is copied under the lock and called after it is released, because an observer that
// calls snapshot() would otherwise deadlock on the non-recursive mutex.
void Job::notify(bool force)
{
    std::function<void()> observer;
    {
        std::lock_guard lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - m_lastNotify < notifyInterval)
            return;
        m_lastNotify = now;
        observer = m_observer;
    }
    if (observer)
        observer();
}

// Clearing the pause wish and waking every waiter lets a paused body or a pending question return
// at once; the body then stops at its next cancel check.
void Job::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        if (isOver(m_snapshot.state))
            return;
        m_cancel = true;
        m_pauseWanted = false;
        if (m_snapshot.state == JobState::paused)
            m_snapshot.state = JobState::running;
    }
    m_wake.notify_all();
    notify(true);
}

// Ignored once cancel was asked for, so a pause cannot hold back a job that is stopping.
void Job::pause()
{
    {
        std::lock_guard lock(m_mutex);
        if (isOver(m_snapshot.state) || m_cancel)
            return;
        m_pauseWanted = true;
        // A queued job stays queued but will not start its work until resumed.
        if (m_snapshot.state == JobState::running)
            m_snapshot.state = JobState::paused;
    }
    notify(true);
}

void Job::resume()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_pauseWanted)
            return;
        m_pauseWanted = false;
        if (m_snapshot.state == JobState::paused)
            m_snapshot.state = JobState::running;
        // Restarting the speed window here keeps the paused time out of the next speed
        // measurement.
        m_speedSince = std::chrono::steady_clock::now();
        m_speedBytes = m_snapshot.progress.bytesDone;
    }
    m_wake.notify_all();
    notify(true);
}

void Job::waitWhilePaused()
{
    std::unique_lock lock(m_mutex);
    if (!m_pauseWanted)
        return;
    // A pause asked for while the job was queued or asking only shows as paused once the body
    // reaches this point.
    m_snapshot.state = JobState::paused;
    m_wake.wait(lock, [this] { return !m_pauseWanted || m_cancel; });
}

void Job::checkpoint(const Path& item)
{
    waitWhilePaused();
    if (m_cancel)
        throwError(std::make_error_code(std::errc::operation_canceled), "cancelled", item);
}

// The cancel pointer shares this job's atomic flag. Bytes are offset by `base`: with base 100 MiB,
// a call reporting 5 MiB done sets the job's bytesDone to 105 MiB. A known total (>= 0) is stored
// as bytesTotal as given, without base.
JobControl Job::control(std::int64_t base)
{
    JobControl control;
    control.cancel = &m_cancel;
    control.waitWhilePaused = [this] { waitWhilePaused(); };
    control.report = [this, base](std::int64_t done, std::int64_t total) {
        if (total >= 0)
            setBytesTotal(total);
        setBytesDone(base + done);
    };
    return control;
}

void Job::setTotals(int items, std::int64_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_snapshot.progress.itemsTotal = items;
        m_snapshot.progress.bytesTotal = bytes;
    }
    notify(true);
}

void Job::setBytesTotal(std::int64_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_snapshot.progress.bytesTotal = bytes;
}

// Runs under the lock. Once a full window has passed, the new rate is averaged with the previous
// one: 40 MB/s before and 60 MB/s measured give 50 MB/s. 100 MB left at 50 MB/s then gives a
// remaining time of 2 s, rounded to the nearest second.
void Job::updateSpeed(std::chrono::steady_clock::time_point now)
{
    JobProgress& p = m_snapshot.progress;
    const auto elapsed = now - m_speedSince;
    if (elapsed < speedWindow)
        return;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double measured = double(p.bytesDone - m_speedBytes) / seconds;
    p.bytesPerSecond = p.bytesPerSecond > 0 ? (p.bytesPerSecond + measured) / 2 : measured;
    m_speedSince = now;
    m_speedBytes = p.bytesDone;
    if (p.bytesPerSecond > 0 && p.bytesTotal > p.bytesDone)
        p.remaining = std::chrono::seconds(std::int64_t(double(p.bytesTotal - p.bytesDone) / p.bytesPerSecond + 0.5));
    else
        p.remaining.reset();
}

void Job::setBytesDone(std::int64_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_snapshot.progress.bytesDone = bytes;
        updateSpeed(std::chrono::steady_clock::now());
    }
    notify(false);
}

std::int64_t Job::bytesDone() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot.progress.bytesDone;
}

void Job::itemDone()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_snapshot.progress.itemsDone;
    }
    notify(false);
}

void Job::setCurrentItem(const Path& item)
{
    {
        std::lock_guard lock(m_mutex);
        m_snapshot.progress.currentItem = item;
    }
    notify(false);
}

// Forced, so a skipped item is shown even inside the throttle interval.
void Job::addSkipped(SkippedItem item)
{
    {
        std::lock_guard lock(m_mutex);
        m_snapshot.skipped.push_back(std::move(item));
    }
    notify(true);
}

// The old answer is reset before the question is shown, so a reply to an earlier question cannot
// end this wait. The wait releases the lock, and that lets answer() store the reply. Afterwards
// the state goes to paused rather than running if a pause was asked for meanwhile.
template <typename AnswerT, typename QuestionT>
std::pair<std::optional<AnswerT>, bool> Job::pose(std::optional<AnswerT>& answer, const QuestionT& question)
{
    {
        std::unique_lock lock(m_mutex);
        answer.reset();
        m_snapshot.question = question;
        ++m_snapshot.questionsAsked;
        m_snapshot.state = JobState::asking;
    }
    notify(true);
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [&] { return answer.has_value() || m_cancel; });
    std::pair<std::optional<AnswerT>, bool> reply{answer, m_cancel.load()};
    m_snapshot.question = std::monostate{};
    m_snapshot.state = m_pauseWanted ? JobState::paused : JobState::running;
    lock.unlock();
    notify(true);
    return reply;
}

ConflictAnswer Job::ask(const ConflictQuestion& question)
{
    // No answer means the wait ended through cancellation; it then falls back to skip, applied to
    // all later clashes.
    return pose(m_conflictAnswer, question).first.value_or(ConflictAnswer{ConflictResolution::skip, true});
}

ErrorAnswer Job::ask(const ErrorQuestion& question)
{
    const auto [answer, cancelled] = pose(m_errorAnswer, question);
    // When not cancelled, the wait ended only because the answer was set, so dereferencing it is
    // sound.
    return cancelled ? ErrorAnswer::cancel : *answer;
}

void Job::answer(const ConflictAnswer& answer)
{
    {
        std::lock_guard lock(m_mutex);
        if (!std::holds_alternative<ConflictQuestion>(m_snapshot.question))
            return;
        m_conflictAnswer = answer;
    }
    m_wake.notify_all();
}

void Job::answer(ErrorAnswer answer)
{
    {
        std::lock_guard lock(m_mutex);
        if (!std::holds_alternative<ErrorQuestion>(m_snapshot.question))
            return;
        m_errorAnswer = answer;
        // A cancel answer also sets the job's cancel flag, so the body stops at its next check
        // after the question returns.
        if (answer == ErrorAnswer::cancel)
            m_cancel = true;
    }
    m_wake.notify_all();
}

// A job cancelled before it starts never runs its body. An operation_canceled error thrown while
// the cancel flag is set ends the job as cancelled. Any other error ends it as failed, even after
// a cancel.
void Job::run()
{
    {
        std::lock_guard lock(m_mutex);
        if (isOver(m_snapshot.state))
            return;
        m_snapshot.state = m_pauseWanted ? JobState::paused : JobState::running;
        m_speedSince = std::chrono::steady_clock::now();
    }
    notify(true);
    std::exception_ptr error;
    try {
        if (!m_cancel) {
            waitWhilePaused();
            if (!m_cancel)
                m_body(*this);
        }
    } catch (const std::filesystem::filesystem_error& e) {
        if (!(m_cancel && e.code() == std::errc::operation_canceled))
            error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(m_mutex);
        m_snapshot.error = error;
        m_snapshot.question = std::monostate{};
        m_snapshot.state = error ? JobState::failed : m_cancel ? JobState::cancelled : JobState::finished;
        m_snapshot.progress.remaining.reset();
    }
    notify(true);
}

void Job::setJournalFile(Path file)
{
    const std::lock_guard lock(m_mutex);
    m_journalFile = std::move(file);
}

Path Job::journalFile() const
{
    const std::lock_guard lock(m_mutex);
    return m_journalFile;
}

}  // namespace corvane
