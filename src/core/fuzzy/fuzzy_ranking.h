#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "core/fuzzy/fuzzy_matcher.h"
#include "core/listing/file_item.h"

namespace corvane {

// One item prepared once for ranking against many queries: its name and its
// path relative to the root, as FuzzyTexts, and the lengths that break ties.
struct FuzzyCandidate {
    FileItem item;
    FuzzyText name;
    std::optional<FuzzyText> relativePath;  // absent when the item lies outside the root prefix
    std::uint32_t pathLength = 0;           // characters of the item's full path
};

// Ranks the items found below a root folder for a typed query. Stateless;
// every function may run on any thread.
namespace FuzzyRanking {

// The canonical path of `root` (links, "." and ".." resolved; the path
// unchanged when it cannot be resolved), always ending with "/". Raw bytes.
std::string resolvedRootPrefix(const Path& root);

// The path of `url` without the prefix when it begins with it, as raw bytes
// (show it with displayName()); otherwise no value. The root folder itself,
// whose path lacks the trailing "/", gives no value.
std::optional<std::string> relativePath(const Path& url, std::string_view resolvedRootPrefix);
// The same with the prefix computed from `root` as resolvedRootPrefix() does.
// Taken only as a Path, so that text (a std::string or literal) always means
// a prefix.
template <std::same_as<Path> Root>
std::optional<std::string> relativePath(const Path& url, const Root& root)
{
    return relativePath(url, std::string_view(resolvedRootPrefix(root)));
}

// The items matching `query`, best first, at most `maxResults`. An item
// scores its name's match plus 20; failing that, its relative path's match
// with no bonus; failing both, or outside the root with no name match, it is
// left out. Ties go to the shorter name, then the shorter full path, then the
// earlier item. An empty query gives no results. Resolves `root` once.
FileItemList rank(const FileItemList& items, const QString& query, const Path& root, std::size_t maxResults);

// Prepared candidates for ranking one growing set of items many times: a
// snapshot shares the batches, so taking one copies only pointers.
using CandidateBatch = std::vector<FuzzyCandidate>;
using CandidateSnapshot = std::vector<std::shared_ptr<const CandidateBatch>>;

FuzzyCandidate prepare(FileItem item, std::string_view resolvedRootPrefix);
CandidateBatch prepare(const FileItemList& items, std::string_view resolvedRootPrefix);

// Exactly rank() over the candidates' items, in snapshot order, with the
// root prefix the candidates were prepared with.
FileItemList rank(const CandidateSnapshot& candidates, const QString& query, std::size_t maxResults);

}  // namespace FuzzyRanking

}  // namespace corvane
