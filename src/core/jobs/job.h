#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/filesystem/job_control.h"
#include "core/listing/file_item.h"
#include "core/transfers/transfer_types.h"

namespace corvane {

// What a job does; the panel names it, and undo follows it.
enum class JobKind { copy, move, trash, erase, extract, compress, restore, emptyTrash, rename };

enum class JobState {
    queued,    // waiting for a thread, or for the jobs ahead of it onto the same disk
    running,
    paused,    // stopped between two chunks until resumed
    asking,    // waiting for the answer to its question
    finished,  // done; skipped items, if any, are listed
    failed,    // stopped by an error no question covered
    cancelled,
};

bool isOver(JobState state);

// Where a job stands. Bytes where the work measures them, items always;
// speed and time remaining once the job has run for a moment.
struct JobProgress {
    int itemsDone = 0;
    int itemsTotal = 0;
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;  // 0 until measured
    double bytesPerSecond = 0;
    std::optional<std::chrono::seconds> remaining;
    // The item being worked on; empty for work not done item by item.
    Path currentItem;

    bool operator==(const JobProgress&) const = default;
};

// One side of a name conflict: what the item is now.
struct ConflictSide {
    Path url;
    bool isDirectory = false;
    std::int64_t size = 0;
    TimePoint modificationDate;
    bool operator==(const ConflictSide&) const = default;
};

// The job met an item whose name the destination already holds.
struct ConflictQuestion {
    ConflictSide source;
    ConflictSide existing;
    // For two files of equal size: whether their bytes are the same.
    std::optional<bool> identical;
    // Names of this job that clash, this one included, not yet answered.
    int clashesLeft = 1;
    bool operator==(const ConflictQuestion&) const = default;
};

struct ConflictAnswer {
    ConflictResolution resolution = ConflictResolution::skip;
    // The answer stands for every later clash of the job.
    bool applyToAll = true;
    bool operator==(const ConflictAnswer&) const = default;
};

// The job failed on one item and waits to hear what to do.
struct ErrorQuestion {
    Path item;
    std::exception_ptr error;  // a filesystem_error, or another std::exception
};

enum class ErrorAnswer { retry, skip, skipAll, cancel };

// An item the job left out after an error, and why.
struct SkippedItem {
    Path item;
    std::exception_ptr error;
};

// One piece of long work (a copy, an archive, emptying the trash), run on a
// JobPool thread by its body. The owner reads it through snapshot() and
// steers it with cancel, pause, resume and answer, from any thread; the body
// reports progress and asks questions from its own thread and waits for the
// answers. All members are thread-safe.
class Job {
public:
    using Body = std::function<void(Job&)>;
    using Question = std::variant<std::monostate, ConflictQuestion, ErrorQuestion>;

    struct Snapshot {
        JobState state = JobState::queued;
        JobProgress progress;
        Question question;
        std::vector<SkippedItem> skipped;
        std::exception_ptr error;  // why a failed job stopped
        int questionsAsked = 0;    // tells one question from the next
    };

    // `destination` is the folder the job writes into, used to queue jobs
    // onto the same disk one after another; empty: the job queues for nothing.
    Job(JobKind kind, Body body, Path destination = {});
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    std::uint64_t id() const { return m_id; }
    JobKind kind() const { return m_kind; }
    const Path& destination() const { return m_destination; }
    Snapshot snapshot() const;
    JobState state() const;

    // --- Steering, from any thread.
    // Stops at the next chunk; what was half-written is removed. A question
    // waiting for its answer is answered "cancel".
    void cancel();
    bool isCancelled() const { return m_cancel.load(); }
    // Stops writing at the next chunk boundary (holding no locks) until resumed.
    void pause();
    void resume();
    // Answers the pending question; ignored when it asks something else.
    void answer(const ConflictAnswer& answer);
    void answer(ErrorAnswer answer);
    // Whether a copy or move reads each copied file back and compares it
    // with its source before the copy takes its name. Read by the body
    // before each item, so a change reaches the items not yet begun.
    void setVerifyCopies(bool verify) { m_verifyCopies.store(verify, std::memory_order_relaxed); }
    bool verifyCopies() const { return m_verifyCopies.load(std::memory_order_relaxed); }
    // Called, on whichever thread changed it, when the snapshot changes
    // (progress at most every ~50 ms). Set before the job is started.
    void setObserver(std::function<void()> observer);

    // --- For the body, on the job's thread.
    // A control for one core call: its bytes add to this job's from `base`
    // (the bytes done before the call).
    JobControl control(std::int64_t base);
    void setTotals(int items, std::int64_t bytes);
    void setBytesDone(std::int64_t bytes);
    void setBytesTotal(std::int64_t bytes);
    void itemDone();
    void setCurrentItem(const Path& item);
    std::int64_t bytesDone() const;
    // Waits while paused; throws operation_canceled naming `item` when cancelled.
    void checkpoint(const Path& item);
    // Blocks until answered; a cancelled job answers skip.
    ConflictAnswer ask(const ConflictQuestion& question);
    // Blocks until answered; a cancelled job answers cancel.
    ErrorAnswer ask(const ErrorQuestion& question);
    void addSkipped(SkippedItem item);
    // The journal the body records the job in (empty: none), so that its
    // owner can mark it once the job is undone.
    void setJournalFile(Path file);
    Path journalFile() const;

    // --- For the pool: runs the body once and records how it ended.
    void run();

private:
    // Shows `question` and waits until `answer` holds the reply or the job
    // is cancelled; returns the reply, if one came, and whether it was.
    template <typename AnswerT, typename QuestionT>
    std::pair<std::optional<AnswerT>, bool> pose(std::optional<AnswerT>& answer, const QuestionT& question);
    void notify(bool force);
    void waitWhilePaused();
    void updateSpeed(std::chrono::steady_clock::time_point now);

    const std::uint64_t m_id;
    const JobKind m_kind;
    const Body m_body;
    const Path m_destination;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_verifyCopies{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    Snapshot m_snapshot;
    Path m_journalFile;
    bool m_pauseWanted = false;
    std::optional<ConflictAnswer> m_conflictAnswer;
    std::optional<ErrorAnswer> m_errorAnswer;
    std::function<void()> m_observer;
    std::chrono::steady_clock::time_point m_lastNotify{};
    // Bytes and time when the speed was last measured; paused time is left out.
    std::chrono::steady_clock::time_point m_speedSince{};
    std::int64_t m_speedBytes = 0;
};

}  // namespace corvane
