// corvane-bench rank QUERY ROOT < PATHS
// Reads absolute paths, one per line, ranks them as the fuzzy finder does for
// QUERY below ROOT and prints the best 100, best first, as NAME<TAB>PATH.
// On stderr: the time to prepare the candidates (done once per item as the
// scan delivers it) and the time of the ranking itself.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "bench/commands.h"
#include "core/fuzzy/fuzzy_ranking.h"

namespace corvane::bench {

namespace {

// A record as the scan makes it: its folder, and its name.
FileItem itemAt(const std::string& path)
{
    const Path url(path);
    return FileItem(url, lastComponent(url));
}

FileItemList readItems()
{
    FileItemList items;
    char buffer[1 << 16];
    std::string pending;
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        pending.append(buffer, n);
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            if (end > start)
                items.push_back(itemAt(pending.substr(start, end - start)));
        }
        pending.erase(0, start);
    }
    if (!pending.empty())
        items.push_back(itemAt(pending));
    return items;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int rankCommand(const Args& args)
{
    if (args.size() != 2)
        return fail("usage: corvane-bench rank QUERY ROOT < PATHS");
    const QString query = QString::fromUtf8(args[0]);
    const FileItemList items = readItems();

    auto start = std::chrono::steady_clock::now();
    const std::string prefix = FuzzyRanking::resolvedRootPrefix(args[1]);
    const FuzzyRanking::CandidateSnapshot snapshot{
        std::make_shared<const FuzzyRanking::CandidateBatch>(FuzzyRanking::prepare(items, prefix))};
    const double prepareMs = millisecondsSince(start);

    start = std::chrono::steady_clock::now();
    const FileItemList ranked = FuzzyRanking::rank(snapshot, query, 100);
    const double rankMs = millisecondsSince(start);

    Out out;
    for (const FileItem& item : ranked)
        out << std::string_view(item.name) << '\t' << std::string_view(item.url().native()) << '\n';
    out.flush();
    char line[256];
    std::snprintf(line, sizeof line, "prepared %zu candidates in %.2f ms (once per item, as the scan delivers them)\n"
                  "ranked %zu candidates in %.2f ms",
                  items.size(), prepareMs, items.size(), rankMs);
    std::cerr << line << '\n';
    return 0;
}

}  // namespace corvane::bench
