// corvane-bench compress ARCHIVE ITEM...
// corvane-bench extract ARCHIVE DESTDIR
// Run the core's zip compression and extraction. Nothing is printed on
// success; on failure the message goes to stderr and the exit status is 1.
#include "bench/commands.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/archive/archive.h"

namespace corvane::bench {

int compressCommand(const Args& args)
{
    if (args.size() < 2)
        return fail("usage: corvane-bench compress ARCHIVE ITEM...");
    const std::vector<Path> items(args.begin() + 1, args.end());
    try {
        Archive::compress(items, args[0]);
    } catch (const std::exception& e) {
        return fail(describeError(e).toStdString());
    }
    return 0;
}

int extractCommand(const Args& args)
{
    if (args.size() != 2)
        return fail("usage: corvane-bench extract ARCHIVE DESTDIR");
    try {
        Archive::unzip(args[0], args[1]);
    } catch (const std::exception& e) {
        return fail(describeError(e).toStdString());
    }
    return 0;
}

}  // namespace corvane::bench
