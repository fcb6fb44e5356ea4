/*
 * Runs one tab's file search on a bounded pool of its own and gathers the hits on the UI thread.
 * start() cancels any earlier run through that run's shared flag, bumps a generation number and
 * clears the results. When there is a root and a name or content to look for, it submits a
 * FileSearch whose batches prepare() turns into Deliveries off the UI thread and posts back to
 * receive(). receive() drops batches from older generations and appends the rest in order, so
 * results and lines stay parallel vectors. Option changes wait on a single-shot timer, and tab
 * reloads call dropMissing(), which checks the result paths in the background and prunes the
 * results and the selection.
 */
#include "app/models/search/search_model.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "app/models/support/async.h"
#include "app/models/workspace/tab_model.h"

namespace corvane {

namespace {

// Searches run in a pool of their own, apart from the shared pool that
// lists folders: a search holds its thread for as long as it runs, and
// however many are started (each change of the options starts one), they
// must never leave a folder waiting to be listed. Bounded, so that searches
// stuck on an unanswering disk queue the next ones rather than pile up.
WorkPool& searchPool()
{
    // A function-local static: the pool is made once, on the first call, and C++ makes that
    // initialization thread-safe; interactive and total threads are both capped at searchThreads.
    static WorkPool& pool = []() -> WorkPool& {
        WorkPool::Limits limits;
        limits.interactive = SearchModel::searchThreads;
        limits.threads = SearchModel::searchThreads;
        return makeSeparatePool(limits, std::chrono::milliseconds(3000));
    }();
    return pool;
}

}  // namespace

// What one batch of the search hands to the UI thread, made ready on the
// search's own threads.
struct SearchModel::Delivery {
    // items[i] and lines[i] come from the same hit, so receive() can append both and keep them
    // parallel.
    FileItemList items;
    std::vector<LineMatch> lines;
    std::vector<SearchFailure> failures;
    SearchProgress progress;
    // finished marks a run's last batch; cancelled tells whether that run ended through its cancel
    // flag.
    bool finished = false;
    bool cancelled = false;
};

// Runs on a search thread and moves each hit's line and the batch's failures out of the batch,
// which is left moved-from.
SearchModel::Delivery SearchModel::prepare(SearchBatch& batch)
{
    SearchModel::Delivery delivery;
    delivery.items.reserve(batch.hits.size());
    delivery.lines.reserve(batch.hits.size());
    for (SearchHit& hit : batch.hits) {
        FileItem item(hit.path, lastComponent(hit.path));
        // Hits of one folder come together: they share one copy of it.
        if (!delivery.items.empty() && delivery.items.back().folder().native() == item.folder().native())
            item.setFolder(delivery.items.back().sharedFolder());
        // The remaining fields are copied from the hit as reported, so nothing here touches the
        // disk.
        item.isDirectory = hit.isDirectory;
        item.isSymbolicLink = hit.isSymbolicLink;
        item.size = hit.size;
        item.modificationDate = hit.modified;
        delivery.items.push_back(std::move(item));
        delivery.lines.push_back(std::move(hit.line));
    }
    delivery.failures = std::move(batch.failures);
    delivery.progress = batch.progress;
    delivery.finished = batch.finished;
    delivery.cancelled = batch.cancelled;
    return delivery;
}

namespace {

std::string utf8(const QString& text)
{
    // QString::toStdString encodes as UTF-8, which is what the query's strings hold.
    return text.toStdString();
}

}  // namespace

Path SearchModel::placeLocation()
{
    return Path("/proc/corvane-search");
}

SearchModel* SearchModel::existing(const TabModel* tab)
{
    // Only a direct child of the tab counts; a null tab gives null.
    return tab != nullptr ? tab->findChild<SearchModel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

Path SearchModel::folderOf(const TabModel& tab)
{
    // While the tab shows the search, the searched root stands for it; with no search or no root
    // yet, the current directory, even the place path, is returned.
    if (isPlace(tab.currentDirectory())) {
        if (const SearchModel* search = existing(&tab); search != nullptr && !search->root().empty())
            return search->root();
    }
    return tab.currentDirectory();
}

SearchModel* SearchModel::of(TabModel* tab)
{
    if (SearchModel* model = existing(tab))
        return model;
    // Parented to the tab, which owns and deletes it; later calls find this same object through
    // existing().
    return new SearchModel(tab);
}

SearchModel::SearchModel(TabModel* tab) : QObject(tab), m_tab(tab)
{
    // Each setOptions() restarts the single-shot countdown, so only the last change within
    // restartDelay starts a search.
    m_restart.setSingleShot(true);
    m_restart.setInterval(restartDelay);
    connect(&m_restart, &QTimer::timeout, this, &SearchModel::start);
    // Commands on results (trash, move, rename) reload the tab they act in.
    connect(tab, &TabModel::reloadCountChanged, this, [this] {
        // Only reacts while the tab shows the search place; a reload of an ordinary folder leaves
        // the results alone.
        if (isPlace(m_tab->currentDirectory()))
            dropMissing();
    });
}

SearchModel::~SearchModel()
{
    // Tells a run still in progress to stop, since its results no longer have a home.
    if (m_cancel)
        *m_cancel = true;
}

SearchQuery SearchModel::query() const
{
    SearchQuery query;
    query.name = utf8(m_options.name);
    query.nameKind = m_options.nameKind;
    // Names always match without regard to case; only content follows matchCase.
    query.nameCase = CaseSensitivity::insensitive;
    query.content = utf8(m_options.content);
    query.contentSyntax = m_options.regex ? ContentMatcher::Syntax::regex : ContentMatcher::Syntax::literal;
    query.contentCase = m_options.matchCase ? CaseSensitivity::sensitive : CaseSensitivity::insensitive;
    query.minSize = m_options.minBytes;
    query.maxSize = m_options.maxBytes;
    using namespace std::chrono_literals;
    switch (m_options.modified) {
    // The window is measured back from the moment the query is built; a month counts as 30 days.
    case Modified::day: query.modifiedFrom = Clock::now() - 24h; break;
    case Modified::week: query.modifiedFrom = Clock::now() - 24h * 7; break;
    case Modified::month: query.modifiedFrom = Clock::now() - 24h * 30; break;
    case Modified::any: break;
    }
    query.kinds = m_options.kinds;
    query.includeHidden = m_options.hidden;
    query.followLinks = m_options.followLinks;
    query.oneFileSystem = m_options.oneFileSystem;
    return query;
}

void SearchModel::setRoot(const Path& root)
{
    // The same root again does not restart; a new root starts at once, with no pause.
    if (root == m_root)
        return;
    m_root = root;
    start();
}

void SearchModel::setOptions(const Options& options)
{
    if (options == m_options)
        return;
    m_options = options;
    // Equal options do nothing; otherwise the pause starts again from zero.
    m_restart.start();
}

void SearchModel::stop()
{
    m_restart.stop();
    // m_running stays set after stopping; it clears only when a batch marked finished arrives.
    if (m_cancel)
        *m_cancel = true;
}

void SearchModel::clearResults()
{
    m_results.clear();
    m_lines.clear();
    m_failures.clear();
    m_progress = {};
    m_queryError.reset();
    m_stopped = false;
    if (!m_selection.empty()) {
        m_selection.clear();
        emit selectionChanged();
    }
    emit resultsReset();
}

void SearchModel::start()
{
    // The old run is cancelled and the generation bumped before the results are cleared, so any of
    // its batches still on their way are refused by receive().
    m_restart.stop();
    if (m_cancel)
        *m_cancel = true;
    const std::uint64_t generation = ++m_generation;
    clearResults();
    const SearchQuery query = this->query();
    m_running = false;
    std::shared_ptr<const FileSearch> search;
    // With no root, or neither a name nor content, no search runs: the model is left idle with
    // empty results.
    if (!m_root.empty() && !(query.name.empty() && query.content.empty())) {
        try {
            search = std::make_shared<const FileSearch>(query);
        } catch (const std::invalid_argument& error) {
            // A query the FileSearch constructor rejects leaves its message as queryError and no
            // search running.
            m_queryError = QString::fromUtf8(error.what());
        }
    }
    if (search) {
        m_running = true;
        // A fresh flag for each run; the previous run keeps its own flag, already set to true.
        m_cancel = std::make_shared<std::atomic<bool>>(false);
        // The pool task holds only a QPointer to the model, not ownership of it.
        QPointer<SearchModel> self(this);
        searchPool().submit([self, search, root = m_root, cancel = m_cancel, generation] {
            FileSearch::Pacing pacing;
            pacing.priority = FileSearch::Pacing::Priority::background;
            search->run(
                root, *cancel,
                [&](SearchBatch& batch) {
                    // The delivery is held in a shared_ptr so the posted lambda, which may be
                    // copied, carries it without copying the items.
                    auto delivery = std::make_shared<Delivery>(prepare(batch));
                    postToUi(self,
                             [delivery, generation](SearchModel* model) { model->receive(generation, *delivery); });
                },
                pacing);
        });
    }
    emit stateChanged();
}

void SearchModel::receive(std::uint64_t generation, Delivery& delivery)
{
    // A batch from an earlier run arriving after start() was called again is dropped.
    if (generation != m_generation)
        return;
    if (!delivery.items.empty()) {
        // With 40 results already and 10 arriving, first is 40 and resultsAppended(40, 10) is
        // emitted.
        const int first = static_cast<int>(m_results.size());
        std::move(delivery.items.begin(), delivery.items.end(), std::back_inserter(m_results));
        std::move(delivery.lines.begin(), delivery.lines.end(), std::back_inserter(m_lines));
        emit resultsAppended(first, static_cast<int>(m_results.size()) - first);
    }
    std::move(delivery.failures.begin(), delivery.failures.end(), std::back_inserter(m_failures));
    m_progress = delivery.progress;
    // Only the last batch clears m_running; whether it was cancelled decides wasStopped().
    if (delivery.finished) {
        m_running = false;
        m_stopped = delivery.cancelled;
    }
    emit stateChanged();
}

void SearchModel::setSelection(std::set<Path> selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    emit selectionChanged();
}

// The order follows results, not the selection's path order.
FileItemList SearchModel::selectedItems() const
{
    FileItemList items;
    if (m_selection.empty())
        return items;
    for (const FileItem& item : m_results) {
        if (m_selection.contains(item.url()))
            items.push_back(item);
    }
    return items;
}

void SearchModel::dropMissing()
{
    // Skipped while a search still appends, and when there is nothing to check.
    if (m_running || m_results.empty())
        return;
    // A search started before the check returns changes the generation and makes its answer void.
    const std::uint64_t generation = m_generation;
    runInBackground(
        this,
        [urls = urlsOf(m_results)] {
            std::vector<bool> present;
            present.reserve(urls.size());
            for (const Path& url : urls) {
                struct stat st;
                // lstat does not follow links, so a link whose target is gone still counts as
                // present.
                present.push_back(::lstat(url.c_str(), &st) == 0);
            }
            return present;
        },
        [this, generation](std::vector<bool> present) {
            // A different length means the results changed since the check, and its flags no
            // longer line up with the rows.
            if (generation != m_generation || present.size() != m_results.size())
                return;
            // When nothing is gone, the views are spared a reset.
            if (std::all_of(present.begin(), present.end(), [](bool p) { return p; }))
                return;
            FileItemList results;
            std::vector<LineMatch> lines;
            for (std::size_t i = 0; i < present.size(); ++i) {
                if (present[i]) {
                    results.push_back(std::move(m_results[i]));
                    lines.push_back(std::move(m_lines[i]));
                }
            }
            m_results = std::move(results);
            m_lines = std::move(lines);
            emit resultsReset();
            // The selection keeps only paths that survive; setSelection() emits only if that
            // changes it.
            std::set<Path> kept;
            for (const FileItem& item : m_results) {
                if (m_selection.contains(item.url()))
                    kept.insert(item.url());
            }
            setSelection(std::move(kept));
        });
}

}  // namespace corvane
