// corvane-bench copy SRC DESTDIR
// Copies SRC into the folder DESTDIR under its own name, as Corvane's copy
// does (no conflict handling: a taken name fails). Prints nothing on success.
#include "bench/commands.h"
#include "core/errors.h"
#include "core/file_system_service.h"

namespace corvane::bench {

int copyCommand(const Args& args)
{
    if (args.size() != 2)
        return fail("usage: corvane-bench copy SRC DESTDIR");
    try {
        FileSystemService().copy(args[0], args[1]);
    } catch (const std::exception& e) {
        return fail(describeError(e).toStdString());
    }
    return 0;
}

}  // namespace corvane::bench
