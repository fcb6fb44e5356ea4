// corvane-bench: drives the core from the command line, for benchmarks and
// black-box checks. Usage: corvane-bench COMMAND [ARGS...]
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include <QCoreApplication>

#include "bench/commands.h"

namespace corvane::bench {

int fail(std::string_view message)
{
    std::fflush(stdout);
    std::cerr << message << '\n';
    return 1;
}

}  // namespace corvane::bench

int main(int argc, char** argv)
{
    using namespace corvane::bench;
    const std::map<std::string, int (*)(const Args&)> commands = {
        {"list", listCommand},
        {"escape", escapeCommand},
        {"copy", copyCommand},
        {"trash", trashCommand},
        {"compress", compressCommand},
        {"extract", extractCommand},
        {"walk", walkCommand},
        {"search", searchCommand},
        {"rank", rankCommand},
        {"queue", queueCommand},
        {"pause", pauseCommand},
    };
    if (argc < 2 || !commands.count(argv[1])) {
        std::cerr << "usage: corvane-bench COMMAND [ARGS...]\ncommands:";
        for (const auto& [name, fn] : commands)
            std::cerr << ' ' << name;
        std::cerr << '\n';
        return 2;
    }
    // Commands timed against small standard tools that need no application
    // object skip its start-up cost.
    const std::set<std::string> withoutApplication = {"walk", "search", "rank", "copy", "list", "queue", "pause"};
    std::optional<QCoreApplication> app;
    if (!withoutApplication.count(argv[1]))
        app.emplace(argc, argv);
    const Args args(argv + 2, argv + argc);
    return commands.at(argv[1])(args);
}
