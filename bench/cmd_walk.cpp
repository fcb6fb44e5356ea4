// corvane-bench walk [--hidden] [--limit N] DIR
// The fuzzy finder's walk of DIR (ignored folder names pruned): each entry's
// path relative to DIR, one per line, in walk order, then a last line
// "truncated" or "complete".
#include <climits>
#include <cstdlib>

#include "bench/commands.h"
#include "core/filesystem/file_system_service.h"

namespace corvane::bench {

int walkCommand(const Args& args)
{
    bool hidden = false;
    long limit = INT_MAX;
    std::string dir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--hidden") {
            hidden = true;
        } else if (args[i] == "--limit" && i + 1 < args.size()) {
            char* end = nullptr;
            limit = std::strtol(args[++i].c_str(), &end, 10);
            if (*end != '\0' || limit < 0 || limit > INT_MAX)
                return fail("corvane-bench walk: --limit needs a whole number");
        } else {
            dir = args[i];
        }
    }
    if (dir.empty())
        return fail("usage: corvane-bench walk [--hidden] [--limit N] DIR");

    // Entries are DIR joined with their relative path, so the relative path is
    // what follows DIR and its separator.
    const std::size_t skip = dir.back() == '/' ? dir.size() : dir.size() + 1;
    Out out;
    bool truncated = false;
    FileSystemService().enumerateRecursively(
        dir, hidden, static_cast<int>(limit), 1000, FileSystemService::defaultIgnoredDirectoryNames,
        [] { return true; },
        [&](std::vector<FileItem>& batch, bool stoppedEarly) {
            for (const FileItem& item : batch)
                out << std::string_view(item.url().native()).substr(skip) << '\n';
            truncated = stoppedEarly;
        });
    out << (truncated ? "truncated\n" : "complete\n");
    return 0;
}

}  // namespace corvane::bench
