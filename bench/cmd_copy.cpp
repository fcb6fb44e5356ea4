// corvane-bench copy [--move] SRC DESTDIR
// Copies SRC into the folder DESTDIR under its own name, as Corvane's copy
// does (no conflict handling: a taken name fails); with --move, moves it as
// Corvane's move does (a rename, or across file systems a copy made durable
// on the destination, then removal of SRC). Prints nothing on success.
#include "bench/commands.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"

namespace corvane::bench {

int copyCommand(const Args& args)
{
    const bool move = !args.empty() && args[0] == "--move";
    const std::size_t first = move ? 1 : 0;
    if (args.size() != first + 2)
        return fail("usage: corvane-bench copy [--move] SRC DESTDIR");
    try {
        if (move)
            FileSystemService().move(args[first], args[first + 1]);
        else
            FileSystemService().copy(args[first], args[first + 1]);
    } catch (const std::exception& e) {
        return fail(describeError(e).toStdString());
    }
    return 0;
}

}  // namespace corvane::bench
