/*
 * Ranks file items against a typed query by fuzzy-matching first each item's name and, failing
 * that, its path relative to a canonical root prefix. prepare() turns each item once into a
 * FuzzyCandidate. The snapshot rank() scores every candidate in every shared batch, keeps the
 * matches as Entries, and partially sorts them with ranksBefore so only the first maxResults are
 * ordered. Entries hold a batch and an index instead of the item, so items are copied only for the
 * results. The list-based rank() wraps freshly prepared items in a one-batch snapshot.
 */
#include "core/fuzzy/fuzzy_ranking.h"

#include <stdlib.h>

#include <algorithm>

#include <QTextBoundaryFinder>

namespace corvane::FuzzyRanking {

namespace {

// Added only to a name match: a name scoring 7 ranks as 27, while a relative-path match keeps its
// own score.
constexpr std::int64_t nameBonus = 20;

// The path resolved by realpath(), or the input unchanged on any failure.
// realpath() allocates a result of the system's own maximum length; a fixed
// buffer smaller than PATH_MAX would let it write past the end.
std::string canonicalPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string result(resolved);
    ::free(resolved);
    return result;
}

// Whether the prefix ends between two user-perceived characters of `path`
// (only in doubt when a non-ASCII byte or CR LF meets the cut).
bool endsOnCharacterBoundary(std::string_view path, std::string_view prefix)
{
    // A cut at either end of the path always lies on a boundary.
    if (prefix.empty() || path.size() == prefix.size())
        return true;
    const auto last = static_cast<unsigned char>(prefix.back());
    const auto next = static_cast<unsigned char>(path[prefix.size()]);
    // Two ASCII bytes other than CR followed by LF are always separate characters, so the Qt check
    // is skipped.
    if (last < 0x80 && next < 0x80 && !(last == '\r' && next == '\n'))
        return true;
    const QString whole = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    const QString head = QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()));
    // A cut inside a multi-byte UTF-8 sequence decodes the prefix's tail as U+FFFD, so it no
    // longer begins the decoded whole and the cut is refused.
    if (!whole.startsWith(head))
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    // head.size() counts UTF-16 units, the same units the finder's positions in `whole` use.
    finder.setPosition(head.size());
    return finder.isAtBoundary();
}

// One match, pointing back to its candidate by batch and index in the snapshot, with the keys
// ranksBefore compares.
struct Entry {
    std::int64_t score;
    std::uint32_t nameLength;
    std::uint32_t pathLength;
    std::uint32_t batch;
    std::uint32_t index;
};

// Higher score, then shorter name, then shorter path, then input order: a
// total order, so a partial sort gives the stable sort's first entries.
bool ranksBefore(const Entry& a, const Entry& b)
{
    if (a.score != b.score)
        return a.score > b.score;
    if (a.nameLength != b.nameLength)
        return a.nameLength < b.nameLength;
    if (a.pathLength != b.pathLength)
        return a.pathLength < b.pathLength;
    if (a.batch != b.batch)
        return a.batch < b.batch;
    return a.index < b.index;
}

}  // namespace

std::string resolvedRootPrefix(const Path& root)
{
    std::string prefix = canonicalPath(root.native());
    // The trailing slash keeps a root /a from claiming /ab/x, while a root of "/" stays "/".
    if (prefix.empty() || prefix.back() != '/')
        prefix.push_back('/');
    return prefix;
}

std::optional<std::string> relativePath(const Path& url, std::string_view resolvedRootPrefix)
{
    const std::string_view path = url.native();
    // A byte prefix alone is not enough; the cut must also fall between two characters.
    if (!path.starts_with(resolvedRootPrefix) || !endsOnCharacterBoundary(path, resolvedRootPrefix))
        return std::nullopt;
    return std::string(path.substr(resolvedRootPrefix.size()));
}

FuzzyCandidate prepare(FileItem item, std::string_view resolvedRootPrefix)
{
    FuzzyCandidate candidate;
    candidate.name = FuzzyText(std::string_view(item.name));
    const Path url = item.url();
    if (const std::optional<std::string> relative = relativePath(url, resolvedRootPrefix))
        candidate.relativePath = FuzzyText(std::string_view(*relative));
    // Counted from the full path even for items outside the root, since it still breaks ties among
    // name matches.
    candidate.pathLength = characterCount(url.native());
    candidate.item = std::move(item);
    return candidate;
}

CandidateBatch prepare(const FileItemList& items, std::string_view resolvedRootPrefix)
{
    CandidateBatch batch;
    batch.reserve(items.size());
    for (const FileItem& item : items)
        batch.push_back(prepare(item, resolvedRootPrefix));
    return batch;
}

FileItemList rank(const CandidateSnapshot& candidates, const QString& query, std::size_t maxResults)
{
    if (query.isEmpty())
        return {};
    const FuzzyText prepared(query);
    std::vector<Entry> entries;
    for (std::uint32_t b = 0; b < candidates.size(); ++b) {
        const CandidateBatch& batch = *candidates[b];
        for (std::uint32_t i = 0; i < batch.size(); ++i) {
            const FuzzyCandidate& candidate = batch[i];
            std::optional<std::int64_t> score = FuzzyMatcher::score(prepared, candidate.name);
            // A relative path is scored only when the name fails, so each candidate gets a single
            // score.
            if (score)
                *score += nameBonus;
            else if (candidate.relativePath)
                score = FuzzyMatcher::score(prepared, *candidate.relativePath);
            if (score)
                entries.push_back({*score, candidate.name.length(), candidate.pathLength, b, i});
        }
    }
    // A maxResults of 0 gives no results; one above the match count orders every match.
    const std::size_t count = std::min(maxResults, entries.size());
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count), entries.end(),
                      ranksBefore);
    FileItemList results;
    results.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        results.push_back((*candidates[entries[k].batch])[entries[k].index].item);
    return results;
}

FileItemList rank(const FileItemList& items, const QString& query, const Path& root, std::size_t maxResults)
{
    if (query.isEmpty())
        return {};
    const std::string prefix = resolvedRootPrefix(root);
    // A single batch, so this shares the scoring path of the snapshot rank(); the items are
    // prepared anew on each call.
    const CandidateSnapshot snapshot{std::make_shared<const CandidateBatch>(prepare(items, prefix))};
    return rank(snapshot, query, maxResults);
}

}  // namespace corvane::FuzzyRanking
