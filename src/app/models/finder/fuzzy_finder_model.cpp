/*
 * Drives the fuzzy finder palette. start() launches one background recursive walk, and each batch
 * is prepared for matching on the worker and then posted to the UI thread. There receiveBatch
 * appends the batch to m_indexed and m_candidates and re-ranks. Each ranking request takes a new
 * number, stored in m_rankTask; publishRanking drops any result whose number no longer matches, so
 * only the newest ranking reaches m_results. The shared ScanTask flag lets cancel() and the
 * destructor stop the walk. receiveBatch and finishScan compare their task with m_scanTask to
 * ignore work from a cancelled or replaced scan.
 */
#include "app/models/finder/fuzzy_finder_model.h"

#include <algorithm>
#include <iterator>

#include <QPointer>

#include "app/models/support/async.h"
#include "core/filesystem/file_system_service.h"

namespace corvane {

FuzzyFinderModel::FuzzyFinderModel(const Path& root, bool showHidden, std::chrono::milliseconds debounce,
                                   QObject* parent)
    : QObject(parent),
      m_root(root),
      m_rootPrefix(FuzzyRanking::resolvedRootPrefix(root)),
      m_showHidden(showHidden),
      m_debounce(debounce)
{
    m_debounceTimer.setSingleShot(true);
    // PreciseTimer keeps the debounce close to the requested milliseconds instead of letting Qt
    // coarsen it.
    m_debounceTimer.setTimerType(Qt::PreciseTimer);
    // The timer is single-shot and every rank(true) restarts it, so a burst of keystrokes leads to
    // one ranking after the last. After cancel() there is no request left to launch.
    connect(&m_debounceTimer, &QTimer::timeout, this, [this] {
        if (m_rankTask)
            launchRanking(*m_rankTask);
    });
}

FuzzyFinderModel::~FuzzyFinderModel()
{
    // Nothing could receive the walk's batches any more.
    if (m_scanTask)
        m_scanTask->cancelled = true;
}

std::optional<FileItem> FuzzyFinderModel::selectedItem() const
{
    // A negative or past-the-end index gives no item, e.g. index 0 with no results.
    if (m_selectedIndex < 0 || static_cast<std::size_t>(m_selectedIndex) >= m_results.size())
        return std::nullopt;
    return m_results[static_cast<std::size_t>(m_selectedIndex)];
}

void FuzzyFinderModel::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
}

void FuzzyFinderModel::start()
{
    // A scan that is running or finished keeps its results; only cancel() clears m_scanTask so
    // that another scan can start.
    if (m_scanTask)
        return;
    auto task = std::make_shared<ScanTask>();
    m_scanTask = task;
    // isScanning can still be true from a cancelled scan, because cancel() leaves it set; in that
    // case no duplicate signal is sent.
    if (!m_isScanning) {
        m_isScanning = true;
        emit isScanningChanged();
    }

    // The worker holds only a QPointer to the model, never a raw `this`.
    QPointer<FuzzyFinderModel> self(this);
    // Root, showHidden and prefix are captured by value so that the walk never reads the model's
    // members from the worker thread.
    startInBackground([self, task, root = m_root, showHidden = m_showHidden, prefix = m_rootPrefix] {
        FileSystemService().enumerateRecursively(
            root, showHidden, scanLimit, scanBatchSize, FileSystemService::defaultIgnoredDirectoryNames,
            [&task] { return !task->cancelled.load(std::memory_order_relaxed); },
            [&](std::vector<FileItem>& batch, bool truncated) {
                // Preparing the batch for matching here keeps that work off
                // the UI thread and out of every later ranking.
                auto candidates = std::make_shared<const FuzzyRanking::CandidateBatch>(
                    FuzzyRanking::prepare(batch, prefix));
                // The items are moved out of the batch only after prepare has read it.
                FileItemList items(std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
                postToUi(self, [task, items = std::move(items), candidates, truncated](FuzzyFinderModel* model) mutable {
                    model->receiveBatch(task, std::move(items), std::move(candidates), truncated);
                });
            });
        // Posted once the walk returns, whether it ended, stopped at scanLimit or was cancelled;
        // finishScan ignores the cancelled case.
        postToUi(self, [task](FuzzyFinderModel* model) { model->finishScan(task); });
    });
}

void FuzzyFinderModel::receiveBatch(const std::shared_ptr<ScanTask>& task, FileItemList items,
                                    std::shared_ptr<const FuzzyRanking::CandidateBatch> candidates, bool truncated)
{
    // Batches from a cancelled or replaced scan are dropped, e.g. ones still queued when cancel()
    // ran.
    if (task != m_scanTask || task->cancelled)
        return;
    // An empty batch can still report truncation, and it still re-ranks.
    if (!items.empty()) {
        m_indexed.insert(m_indexed.end(), std::make_move_iterator(items.begin()),
                         std::make_move_iterator(items.end()));
        m_candidates.push_back(std::move(candidates));
        emit indexedChanged();
    }
    if (truncated && !m_truncated) {
        m_truncated = true;
        emit truncatedChanged();
    }
    // Each batch ranks at once without debounce, so the results grow as the scan proceeds.
    rank(false);
}

void FuzzyFinderModel::finishScan(const std::shared_ptr<ScanTask>& task)
{
    if (task != m_scanTask || task->cancelled)
        return;
    if (m_isScanning) {
        m_isScanning = false;
        emit isScanningChanged();
    }
    rank(false);
}

void FuzzyFinderModel::rank(bool debounced)
{
    // Request numbers start at 1 and only increase, so an older ranking's number never matches
    // m_rankTask again.
    const std::uint64_t request = ++m_rankRequests;
    m_rankTask = request;
    // Stopping the timer first keeps a pending debounced request from launching on top of this
    // one.
    m_debounceTimer.stop();
    if (debounced)
        m_debounceTimer.start(m_debounce);
    else
        launchRanking(request);
}

void FuzzyFinderModel::launchRanking(std::uint64_t request)
{
    if (m_rankTask != request)
        return;
    runInBackground(
        this,
        [candidates = m_candidates, query = m_query, maxResults = static_cast<std::size_t>(m_maxResults)] {
            return FuzzyRanking::rank(candidates, query, maxResults);
        },
        [this, request](FileItemList results) { publishRanking(request, std::move(results)); });
}

void FuzzyFinderModel::publishRanking(std::uint64_t request, FileItemList results)
{
    // A newer request (or cancel()) superseded this one while it ran.
    if (m_rankTask != request)
        return;
    // A ranking that produces the same list emits nothing.
    if (m_results != results) {
        m_results = std::move(results);
        emit resultsChanged();
    }
    const int count = static_cast<int>(m_results.size());
    // The highlight keeps its row number, clamped into range: with 5 results an index of 7 becomes
    // 4, and with no results it becomes 0.
    setSelectedIndex(count == 0 ? 0 : std::min(count - 1, std::max(m_selectedIndex, 0)));
}

void FuzzyFinderModel::cancel()
{
    if (m_scanTask)
        m_scanTask->cancelled = true;
    // Resetting the task lets start() run a fresh scan; batches from the old scan then fail the
    // task check.
    m_scanTask.reset();
    m_debounceTimer.stop();
    // Clearing m_rankTask makes any ranking in flight fail publishRanking's check and makes the
    // timer's callback do nothing.
    m_rankTask.reset();
}

void FuzzyFinderModel::moveSelection(int delta)
{
    if (m_results.empty())
        return;
    const auto last = static_cast<std::int64_t>(m_results.size()) - 1;
    // Widened to 64 bits so that index + delta cannot overflow int. For example, with 10 results,
    // index 8 and delta 5 give 9.
    const std::int64_t target = std::clamp<std::int64_t>(std::int64_t(m_selectedIndex) + delta, 0, last);
    setSelectedIndex(static_cast<int>(target));
}

void FuzzyFinderModel::setSelectedIndex(int index)
{
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
}

}  // namespace corvane
