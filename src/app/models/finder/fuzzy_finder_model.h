#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include "core/fuzzy/fuzzy_ranking.h"
#include "core/listing/file_item.h"

namespace corvane {

// The state behind the fuzzy finder palette: scans everything below `root` in
// the background, batch by batch, and keeps the best matches of everything
// scanned so far for the current query, with a highlighted row.
//
// Lives on the UI thread and is only touched there. The walk, the
// preparation of each batch for matching and every ranking run on the
// background pool; ranking works on a snapshot of the scanned entries and the
// query, and only the most recent ranking request publishes. Each batch
// re-ranks at once; query edits re-rank after `debounce`. Every setter
// notifies only when the value changes.
class FuzzyFinderModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool truncated READ truncated NOTIFY truncatedChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

public:
    static constexpr int scanLimit = 20000;
    static constexpr int scanBatchSize = 1000;

    // Starts nothing; call start() when the palette is shown.
    FuzzyFinderModel(const Path& root, bool showHidden, std::chrono::milliseconds debounce,
                     QObject* parent = nullptr);
    // Stops a running walk at its next entry.
    ~FuzzyFinderModel() override;

    const QUuid& id() const { return m_id; }
    const Path& root() const { return m_root; }
    // The canonical root path ending with "/" (raw bytes), resolved once here;
    // see FuzzyRanking::relativePath.
    const std::string& rootPrefix() const { return m_rootPrefix; }
    bool showHidden() const { return m_showHidden; }
    int maxResults() const { return m_maxResults; }
    std::chrono::milliseconds debounce() const { return m_debounce; }
    // Everything the scan delivered so far, in arrival order.
    const FileItemList& indexed() const { return m_indexed; }
    // The scan stopped at its entry limit with entries left.
    bool truncated() const { return m_truncated; }
    bool isScanning() const { return m_isScanning; }
    // Best first, at most maxResults().
    const FileItemList& results() const { return m_results; }
    // Within results() after every ranking, or 0 when there are none.
    int selectedIndex() const { return m_selectedIndex; }
    const QString& query() const { return m_query; }
    std::optional<FileItem> selectedItem() const;

    // Only stores the text; the palette then calls rank(true).
    void setQuery(const QString& query);
    // Begins the background scan; does nothing once a scan was started
    // (until cancel()). Sets isScanning until the walk ends.
    void start();
    // Requests a ranking of indexed() for query(), after `debounce` when
    // `debounced`. Supersedes every earlier request.
    void rank(bool debounced);
    // Stops the scan and drops the pending ranking: nothing changes the
    // model afterwards. Leaves isScanning, indexed, results and truncated as
    // they are.
    void cancel();
    // Moves the highlight by `delta` rows, clamped to the results (no wrap);
    // nothing without results.
    void moveSelection(int delta);

signals:
    void indexedChanged();
    void truncatedChanged();
    void isScanningChanged();
    void resultsChanged();
    void selectedIndexChanged();
    void queryChanged();

private:
    // Shared with the background walk, which stops once `cancelled` is set.
    struct ScanTask {
        std::atomic<bool> cancelled{false};
    };

    void receiveBatch(const std::shared_ptr<ScanTask>& task, FileItemList items,
                      std::shared_ptr<const FuzzyRanking::CandidateBatch> candidates, bool truncated);
    void finishScan(const std::shared_ptr<ScanTask>& task);
    void launchRanking(std::uint64_t request);
    void publishRanking(std::uint64_t request, FileItemList results);
    void setSelectedIndex(int index);

    const QUuid m_id = QUuid::createUuid();
    const Path m_root;
    const std::string m_rootPrefix;
    const bool m_showHidden;
    const int m_maxResults = 100;
    const std::chrono::milliseconds m_debounce;
    FileItemList m_indexed;
    FuzzyRanking::CandidateSnapshot m_candidates;  // indexed(), prepared for matching
    bool m_truncated = false;
    bool m_isScanning = false;
    FileItemList m_results;
    int m_selectedIndex = 0;
    QString m_query;
    std::shared_ptr<ScanTask> m_scanTask;    // the started scan; none before start() and after cancel()
    std::optional<std::uint64_t> m_rankTask;  // the latest ranking request; none after cancel()
    std::uint64_t m_rankRequests = 0;
    QTimer m_debounceTimer;
};

}  // namespace corvane
