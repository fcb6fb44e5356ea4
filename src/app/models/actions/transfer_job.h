#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "core/listing/file_item.h"
#include "core/transfers/transfer_types.h"

namespace corvane {

// Progress of one transfer: items processed so far, and bytes where known.
struct TransferProgress {
    int done = 0;
    int total = 0;
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;  // 0 until measured

    bool operator==(const TransferProgress&) const = default;
};

// What the work for one item gets on the worker thread: a cancel flag to poll
// between chunks, and a way to report bytes written.
struct TransferControl {
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(std::int64_t bytes)> addBytes;
    // For work that learns its own total on the way (archives).
    std::function<void(std::int64_t bytes)> setBytesTotal;
};

// A JobControl for one core call, reporting into `control`: the core counts
// bytes per call, the job counts increments. `reported` must outlive the call.
JobControl copyControlFor(const TransferControl& control, std::int64_t& reported);

// Runs a list of items through `work`, in order, on a thread of its own, so a
// large file never blocks the UI thread. Cancellation is checked before each
// item and by the work itself inside large files. The first exception ends the
// job with its description. Signals arrive on the UI thread; `finished` is
// emitted exactly once, after which the job may be deleted.
class TransferJob : public QObject {
    Q_OBJECT
public:
    using ItemWork = std::function<void(const FileItem&, const TransferControl&)>;
    using Measure = std::function<std::int64_t(const FileItemList&)>;

    TransferJob(FileItemList items, ItemWork work, Measure measure = {}, QObject* parent = nullptr);
    ~TransferJob() override;

    void start();
    void cancel();
    bool isCancelled() const;
    bool isRunning() const { return m_running; }
    const TransferProgress& progress() const { return m_progress; }

signals:
    void progressChanged(const corvane::TransferProgress& progress);
    // error is empty on success and on cancellation.
    void finished(const std::optional<QString>& error, bool cancelled);

private:
    struct Shared;
    void publishProgress(const TransferProgress& progress);
    void publishFinished(const std::optional<QString>& error);

    FileItemList m_items;
    ItemWork m_work;
    Measure m_measure;
    std::shared_ptr<Shared> m_shared;
    TransferProgress m_progress;
    bool m_running = false;
};

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::TransferProgress)
