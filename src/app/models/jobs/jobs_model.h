#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "core/jobs/job.h"
#include "core/jobs/job_pool.h"

namespace corvane {

// How the window sees its long work: every job started through it, with
// the snapshot last published on the UI thread. A row stays while its job
// is queued, running, paused or asking, and after it ends while it lists
// skipped items, until dismissed. Jobs run on the model's JobPool, whose
// threads are joined when the model goes (running jobs are cancelled
// first). UI thread only; signals arrive on it.
class JobsModel : public QObject {
    Q_OBJECT
public:
    // What the panel shows of a job beside its snapshot.
    struct Entry {
        std::shared_ptr<Job> job;
        Job::Snapshot snapshot;
        std::vector<Path> sources;
        Path destination;
        QPointer<QObject> owner;     // who started it; its questions go there
        bool waitingForDisk = false; // queued behind another job onto its disk
    };
    // Runs on the UI thread once the job is over.
    using Done = std::function<void(const Job::Snapshot&)>;

    explicit JobsModel(QObject* parent = nullptr);
    ~JobsModel() override;

    // Queues a job. `destination` is the folder it writes into (jobs onto
    // one disk run one after another); `sources` are only shown.
    std::shared_ptr<Job> start(JobKind kind, Job::Body body, std::vector<Path> sources, Path destination,
                               QObject* owner, Done done = {});
    // The same for a job made and set up by the caller, not yet run; it
    // writes into job->destination().
    std::shared_ptr<Job> start(std::shared_ptr<Job> job, std::vector<Path> sources, QObject* owner, Done done = {});

    const std::vector<Entry>& entries() const { return m_entries; }
    const Entry* find(std::uint64_t id) const;

    void cancel(std::uint64_t id);
    void pause(std::uint64_t id);
    void resume(std::uint64_t id);
    void runNow(std::uint64_t id);
    // Whether the copy or move reads its copies back (Job::setVerifyCopies),
    // from its next item on.
    void setVerifyCopies(std::uint64_t id, bool verify);
    // Removes the row of a job that is over.
    void dismiss(std::uint64_t id);
    void answer(std::uint64_t id, const ConflictAnswer& answer);
    void answer(std::uint64_t id, ErrorAnswer answer);

signals:
    // A row came or went.
    void entriesChanged();
    // The row's snapshot changed (progress at most every ~50 ms).
    void entryChanged(std::uint64_t id);
    // The job asks something new; its owner shows the question.
    void questionAsked(std::uint64_t id, QObject* owner);

private:
    void refresh(std::uint64_t id);
    void refreshLive();
    void refreshQueued();
    int indexOf(std::uint64_t id) const;

    std::vector<Entry> m_entries;
    std::vector<std::pair<std::uint64_t, Done>> m_done;
    // Picks up the last change a job made before it went quiet (its own
    // reports are throttled), and keeps speed and time remaining fresh.
    QTimer m_poll;
    // Last: destroyed first, so no job outlives the rows it reports to.
    std::unique_ptr<JobPool> m_pool;
};

}  // namespace corvane
