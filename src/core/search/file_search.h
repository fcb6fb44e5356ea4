#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/listing/file_item.h"
#include "core/search/content_matcher.h"
#include "core/search/name_pattern.h"

namespace corvane {

// What to look for below a folder. Empty `name` matches every name; empty
// `content` searches no content (otherwise only regular files are read).
struct SearchQuery {
    enum class Kinds { all, files, folders };

    std::string name;  // raw bytes
    NamePattern::Kind nameKind = NamePattern::Kind::glob;
    CaseSensitivity nameCase = CaseSensitivity::insensitive;
    std::string content;  // UTF-8
    ContentMatcher::Syntax contentSyntax = ContentMatcher::Syntax::literal;
    CaseSensitivity contentCase = CaseSensitivity::insensitive;
    std::optional<std::int64_t> minSize;  // bytes, inclusive; folders pass
    std::optional<std::int64_t> maxSize;
    std::optional<TimePoint> modifiedFrom;  // inclusive
    std::optional<TimePoint> modifiedTo;
    Kinds kinds = Kinds::all;
    bool includeHidden = false;  // names beginning with "." and everything below them
    bool followLinks = false;    // links to folders are entered and links to files read
    bool oneFileSystem = true;   // folders on other file systems are found but not entered
};

// One item found. `size` and `modified` follow a link only when links are
// followed; `line` is set for content searches.
struct SearchHit {
    Path path;
    bool isDirectory = false;
    bool isSymbolicLink = false;
    std::int64_t size = 0;
    TimePoint modified{};
    LineMatch line;
};

// Why the search gave up on a file, beyond the system's errors (which come
// as errno codes).
enum class SearchError {
    tooComplex = 1,  // the regular expression backtracked past its bound on it
};
const std::error_category& searchCategory() noexcept;
std::error_code make_error_code(SearchError error) noexcept;

// An item that could not be searched: a folder that could not be read, a
// file that could not be opened or read, or one the regular expression was
// too complex to search (SearchError::tooComplex).
struct SearchFailure {
    Path path;
    std::error_code error;
    bool operator==(const SearchFailure&) const = default;
};

struct SearchProgress {
    std::uint64_t folders = 0;  // folders read
    std::uint64_t entries = 0;  // entries looked at
    std::uint64_t bytes = 0;    // content bytes read
};

// What one delivery carries: the items found and failures met since the
// previous one, and the totals so far. The last delivery, and only it, has
// `finished` set (with `cancelled` when stopped early).
struct SearchBatch {
    std::vector<SearchHit> hits;
    std::vector<SearchFailure> failures;
    SearchProgress progress;
    bool finished = false;
    bool cancelled = false;
};

// Searches the tree below a folder: one thread reads the folders (the same
// reader as the fuzzy finder's walk), a pool of threads tests names,
// details and contents. Results come in no particular order.
class FileSearch {
public:
    // Throws std::invalid_argument (PCRE2's message) for a regular expression
    // that does not compile.
    explicit FileSearch(SearchQuery query);
    ~FileSearch();

    using BatchHandler = std::function<void(SearchBatch& batch)>;

    struct Pacing {
        std::size_t batchSize = 1000;  // hits that make a delivery at once
        // A delivery waits at most this long after the previous one while
        // something is pending, and the progress alone goes out as often;
        // a hit after a quiet spell as long goes out at once.
        std::chrono::milliseconds interval{50};
        unsigned threads = 0;  // testing threads; 0: one per processor
        // background: the search's threads run at a lower priority (nice
        // 10), so that a window searching stays responsive on a busy
        // machine; the calling thread then only waits for them.
        enum class Priority { normal, background } priority = Priority::normal;
    };

    // Runs the search on the calling thread and its helpers and returns when
    // it is done or `cancel` was set (checked for every entry, before every
    // block read from a file, and inside a costly regular expression match).
    // `onBatch` is called from any of the search's threads, one call at a
    // time, the last on the calling thread; it may move the hits and failures
    // out. A root that cannot be read gives one failure naming it.
    void run(const Path& root, const std::atomic<bool>& cancel, const BatchHandler& onBatch,
             const Pacing& pacing) const;
    void run(const Path& root, const std::atomic<bool>& cancel, const BatchHandler& onBatch) const
    {
        run(root, cancel, onBatch, Pacing{});
    }

private:
    class Run;
    SearchQuery m_query;
    NamePattern m_name;
    std::unique_ptr<ContentMatcher> m_content;
};

}  // namespace corvane

template <>
struct std::is_error_code_enum<corvane::SearchError> : std::true_type {};
