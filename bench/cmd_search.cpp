// corvane-bench search ROOT [--name GLOB] [--content TEXT] [--regex RE]
//                           [--ignore-case] [--follow]
// The file search below ROOT: each matching path (ROOT joined with its path
// below it, raw bytes; hidden ones too) on its own line, in the order found. Names and
// contents match case-sensitively unless --ignore-case, as find -name and
// grep do; a binary file (a NUL in its first block) is not searched. Items
// that could not be searched go to stderr, one a line, after the results.
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "bench/commands.h"
#include "core/search/file_search.h"

namespace corvane::bench {

namespace {

constexpr std::string_view usage
    = "usage: corvane-bench search ROOT [--name GLOB] [--content TEXT] [--regex RE] [--ignore-case] [--follow]";

// False when an option lacks its value or is unknown.
bool parse(const Args& args, SearchQuery& query, std::string& root)
{
    query.nameCase = CaseSensitivity::sensitive;
    query.contentCase = CaseSensitivity::sensitive;
    // As the standard tools: hidden entries too, across file systems.
    query.includeHidden = true;
    query.oneFileSystem = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--name" && hasValue) {
            query.name = args[++i];
        } else if ((arg == "--content" || arg == "--regex") && hasValue) {
            query.content = args[++i];
            query.contentSyntax = arg == "--regex" ? ContentMatcher::Syntax::regex : ContentMatcher::Syntax::literal;
        } else if (arg == "--ignore-case") {
            query.nameCase = CaseSensitivity::insensitive;
            query.contentCase = CaseSensitivity::insensitive;
        } else if (arg == "--follow") {
            query.followLinks = true;
        } else if (root.empty() && !arg.starts_with("--")) {
            root = arg;
        } else {
            return false;
        }
    }
    return !root.empty();
}

}  // namespace

int searchCommand(const Args& args)
{
    SearchQuery query;
    std::string root;
    if (!parse(args, query, root))
        return fail(usage);
    std::optional<FileSearch> search;
    try {
        search.emplace(std::move(query));
    } catch (const std::invalid_argument& error) {
        return fail(std::string("corvane-bench search: ") + error.what());
    }
    Out out;
    std::vector<SearchFailure> failures;
    const std::atomic<bool> cancel{false};
    FileSearch::Pacing pacing;
    pacing.batchSize = 4096;
    pacing.interval = std::chrono::milliseconds(200);
    search->run(root, cancel, [&](SearchBatch& batch) {
        for (const SearchHit& hit : batch.hits)
            out << std::string_view(hit.path.native()) << '\n';
        failures.insert(failures.end(), batch.failures.begin(), batch.failures.end());
    }, pacing);
    out.flush();
    for (const SearchFailure& failure : failures)
        std::fprintf(stderr, "%s: %s\n", failure.path.c_str(), failure.error.message().c_str());
    return 0;
}

}  // namespace corvane::bench
