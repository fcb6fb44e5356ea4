// corvane-bench trash PATH...
// Moves each item to the trash, in order, and prints where it now lies in the
// trash, one line each. Stops with status 1 and the message at the first
// failure.
#include "bench/commands.h"
#include "core/filesystem/errors.h"
#include "core/trash/trash.h"

namespace corvane::bench {

int trashCommand(const Args& args)
{
    if (args.empty())
        return fail("usage: corvane-bench trash PATH...");
    Out out;
    for (const std::string& path : args) {
        try {
            out << std::string_view(Trash::moveToTrash(path).native()) << '\n';
        } catch (const std::exception& e) {
            out.flush();
            return fail(describeError(e).toStdString());
        }
    }
    return 0;
}

}  // namespace corvane::bench
