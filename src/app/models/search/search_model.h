#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "core/listing/file_item.h"
#include "core/search/file_search.h"

namespace corvane {

class TabModel;

// One tab's file search: what to look for below which folder, and what was
// found so far, as a place the tab can show (placeLocation() in its history)
// until the tab closes; Back to that place finds the results as they were
// left. The search runs on a pool of its own (FileSearch; at most
// searchThreads searches at once in the application, never on the pool that
// lists folders) and its hits are appended here in batches as they come,
// never sorted again, so a search that finds 100,000 items costs the UI
// thread one short append per batch. A
// change of the options restarts it after a short pause, so typing does not
// start a search per keystroke. UI thread only.
class SearchModel : public QObject {
    Q_OBJECT
public:
    enum class Modified { any, day, week, month };

    struct Options {
        QString name;
        NamePattern::Kind nameKind = NamePattern::Kind::textOrGlob;
        QString content;
        bool regex = false;
        bool matchCase = false;
        std::optional<std::int64_t> minBytes;
        std::optional<std::int64_t> maxBytes;
        Modified modified = Modified::any;
        SearchQuery::Kinds kinds = SearchQuery::Kinds::all;
        bool hidden = false;
        bool followLinks = false;
        bool oneFileSystem = true;
        bool operator==(const Options&) const = default;
    };

    // The location a tab shows its search at: never a folder on disk (it lies
    // in /proc, where nothing can be made).
    static Path placeLocation();
    static bool isPlace(const Path& location) { return location == placeLocation(); }
    // The tab's search, made on first use (a child of the tab).
    static SearchModel* of(TabModel* tab);
    static SearchModel* existing(const TabModel* tab);
    // The folder the tab stands for: the searched one while it shows its
    // search, its own folder otherwise (what a session keeps, what Up leaves).
    static Path folderOf(const TabModel& tab);

    explicit SearchModel(TabModel* tab);
    ~SearchModel() override;

    const Path& root() const { return m_root; }
    const Options& options() const { return m_options; }
    // The query the options make (for tests and the bench's equivalence).
    SearchQuery query() const;

    // Both restart the search: a new root at once, new options after the pause.
    void setRoot(const Path& root);
    void setOptions(const Options& options);
    // Starts at once (Return in a field).
    void start();
    void stop();

    bool isRunning() const { return m_running; }
    bool wasStopped() const { return m_stopped; }
    const SearchProgress& progress() const { return m_progress; }
    // The results in the order found; lines().at(i) is results()[i]'s first
    // matching line (empty for a search by name).
    const FileItemList& results() const { return m_results; }
    const std::vector<LineMatch>& lines() const { return m_lines; }
    const std::vector<SearchFailure>& failures() const { return m_failures; }
    // Why the options cannot be searched (a regular expression that does not
    // compile), in the current language's words by the view.
    const std::optional<QString>& queryError() const { return m_queryError; }

    const std::set<Path>& selection() const { return m_selection; }
    void setSelection(std::set<Path> selection);
    FileItemList selectedItems() const;  // in results order

    // Looks again (on the pool) whether each result still exists and drops
    // those that are gone: after a trash, move or rename from the results
    // (each reloads the tab, which calls this while the tab shows the search).
    void dropMissing();

    static constexpr std::chrono::milliseconds restartDelay{250};
    // Searches that may run at once, in all tabs together; more wait.
    static constexpr int searchThreads = 4;

signals:
    // Rows [first, first + count) were appended.
    void resultsAppended(int first, int count);
    // The results were replaced (a new search, or results dropped).
    void resultsReset();
    // Running, progress, failures or the query error changed.
    void stateChanged();
    void selectionChanged();

private:
    struct Delivery;
    static Delivery prepare(SearchBatch& batch);
    void receive(std::uint64_t generation, Delivery& delivery);
    void clearResults();

    TabModel* m_tab;
    Path m_root;
    Options m_options;
    QTimer m_restart;
    std::uint64_t m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_running = false;
    bool m_stopped = false;
    SearchProgress m_progress;
    FileItemList m_results;
    std::vector<LineMatch> m_lines;
    std::vector<SearchFailure> m_failures;
    std::optional<QString> m_queryError;
    std::set<Path> m_selection;
};

}  // namespace corvane
