// corvane-bench escape PATH...
// For each argument, in order: its bytes as PathFormatter::escape writes them
// for the shell, followed by a NUL byte.
#include "bench/commands.h"
#include "core/paths/path_formatter.h"

namespace corvane::bench {

int escapeCommand(const Args& args)
{
    if (args.empty())
        return fail("usage: corvane-bench escape PATH...");
    Out out;
    for (const std::string& arg : args)
        out << std::string_view(PathFormatter::escape(arg)) << '\0';
    return 0;
}

}  // namespace corvane::bench
