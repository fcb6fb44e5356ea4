/*
 * Runs a list of items through a work function on a worker thread and carries its progress and end
 * back to the UI thread through postToUi. The thread works on copies of the items, the work and
 * the measure, and holds a shared_ptr to Shared, so deleting the job only sets the cancel flag and
 * detaches the thread. Byte progress is posted at most once per interval, and item progress after
 * every item. A last post calls publishFinished, which joins the thread and then emits finished.
 */
#include "app/models/actions/transfer_job.h"
#include "app/models/settings/error_messages.h"

#include <chrono>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QPointer>

#include "app/models/support/async.h"
#include "core/filesystem/errors.h"

namespace corvane {

namespace {
constexpr auto kProgressInterval = std::chrono::milliseconds(50);
}

// The core reports cumulative bytes, and this turns them into increments: with reported at 0,
// reports of 100 and then 250 add 100 and then 150. Both control and reported are captured by
// reference.
JobControl copyControlFor(const TransferControl& control, std::int64_t& reported)
{
    JobControl copyControl;
    copyControl.cancel = control.cancel;
    copyControl.report = [&control, &reported](std::int64_t done, std::int64_t) {
        control.addBytes(done - reported);
        reported = done;
    };
    return copyControl;
}

// State shared with the worker thread; it outlives the job object if the job
// is deleted while the thread is still finishing.
struct TransferJob::Shared {
    std::atomic<bool> cancel{false};
    std::thread thread;
};

TransferJob::TransferJob(FileItemList items, ItemWork work, Measure measure, QObject* parent)
    : QObject(parent), m_items(std::move(items)), m_work(std::move(work)), m_measure(std::move(measure)),
      m_shared(std::make_shared<Shared>())
{
    m_progress.total = static_cast<int>(m_items.size());
}

TransferJob::~TransferJob()
{
    m_shared->cancel = true;
    // The worker only touches copies and the shared state, so it may finish on
    // its own; detaching keeps the UI from waiting for a large file.
    if (m_shared->thread.joinable())
        m_shared->thread.detach();
}

void TransferJob::cancel()
{
    m_shared->cancel = true;
}

bool TransferJob::isCancelled() const
{
    return m_shared->cancel.load();
}

void TransferJob::publishProgress(const TransferProgress& progress)
{
    // Equal snapshots emit nothing, so a repeated post stays silent.
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged(m_progress);
}

void TransferJob::publishFinished(const std::optional<QString>& error)
{
    m_running = false;
    // The finished post is the worker's last step, so this join waits only for the thread to
    // return.
    if (m_shared->thread.joinable())
        m_shared->thread.join();
    // cancelled is true only when the flag was set and no error was recorded.
    emit finished(error, m_shared->cancel.load() && !error);
}

void TransferJob::start()
{
    // A second start, while running or before publishFinished has joined the thread, does nothing.
    if (m_running || m_shared->thread.joinable())
        return;
    m_running = true;
    QPointer<TransferJob> self(this);
    auto shared = m_shared;
    auto post = [self](auto f) { postToUi(self, std::move(f)); };
    // Captures copies, so the worker never reads the job object's members.
    shared->thread = std::thread([items = m_items, work = m_work, measure = m_measure, shared, post]() {
        TransferProgress progress;
        progress.total = static_cast<int>(items.size());
        if (measure)
            progress.bytesTotal = measure(items);
        post([progress](TransferJob* job) { job->publishProgress(progress); });

        std::mutex mutex;  // guards progress between the byte callback and the loop
        // Starting one interval in the past lets the first addBytes call post at once.
        auto lastPost = std::chrono::steady_clock::now() - kProgressInterval;
        TransferControl control;
        control.cancel = &shared->cancel;
        control.addBytes = [&](std::int64_t bytes) {
            std::lock_guard lock(mutex);
            progress.bytesDone += bytes;
            const auto now = std::chrono::steady_clock::now();
            if (now - lastPost >= kProgressInterval) {
                lastPost = now;
                post([snapshot = progress](TransferJob* job) { job->publishProgress(snapshot); });
            }
        };

        control.setBytesTotal = [&](std::int64_t total) {
            std::lock_guard lock(mutex);
            progress.bytesTotal = total;
        };

        std::optional<QString> error;
        for (const FileItem& item : items) {
            if (shared->cancel)
                break;
            try {
                work(item, control);
            } catch (const std::filesystem::filesystem_error& e) {
                // A cancelled item is not a failure to report.
                if (!(shared->cancel && e.code() == std::errc::operation_canceled))
                    error = localizedErrorMessage(e);
                break;
            } catch (const std::exception& e) {
                error = localizedErrorMessage(e);
                break;
            }
            std::lock_guard lock(mutex);
            ++progress.done;
            // Every finished item posts at once, outside the byte throttle.
            post([snapshot = progress](TransferJob* job) { job->publishProgress(snapshot); });
        }
        post([error](TransferJob* job) { job->publishFinished(error); });
    });
}

}  // namespace corvane
