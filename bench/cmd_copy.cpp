// corvane-bench copy [--move] [--verify] [--replace] SRC... DESTDIR
// Copies each SRC into the folder DESTDIR under its own name as one copy job
// of Corvane's job model, on the calling thread; with --move, moves them as
// Corvane's move does (a rename, or across file systems a copy made durable
// on the destination, then removal of SRC). With --verify every copied file
// is read back from the disk and compared with its original before it takes
// its name. The job keeps its journal as the app's jobs do, and ends only
// once the copies are on the disk. A failure, or a name already taken, stops
// it with a message; with --replace a taken name is replaced instead (its
// item goes to the trash). Prints nothing on success.
#include <variant>

#include "bench/commands.h"
#include "core/filesystem/errors.h"
#include "core/jobs/transfer_work.h"

namespace corvane::bench {

int copyCommand(const Args& args)
{
    bool move = false;
    TransferOptions options;
    bool replace = false;
    std::size_t first = 0;
    for (; first < args.size() && args[first].starts_with("--"); ++first) {
        if (args[first] == "--move")
            move = true;
        else if (args[first] == "--verify")
            options.verify = true;
        else if (args[first] == "--replace")
            replace = true;
        else
            break;
    }
    if (args.size() < first + 2)
        return fail("usage: corvane-bench copy [--move] [--verify] [--replace] SRC... DESTDIR");
    const std::vector<Path> sources(args.begin() + std::ptrdiff_t(first), args.end() - 1);
    const Path destination = args.back();
    Job job(move ? JobKind::move : JobKind::copy,
            [&](Job& j) { runTransfer(j, sources, destination, {}, nullptr, options); });
    // Nobody answers questions here: a failed item, or a taken name unless
    // told to replace it, stops the job.
    bool asked = false;
    job.setObserver([&] {
        const Job::Snapshot s = job.snapshot();
        if (asked || std::holds_alternative<std::monostate>(s.question))
            return;
        if (replace && std::holds_alternative<ConflictQuestion>(s.question)) {
            job.answer(ConflictAnswer{ConflictResolution::replace, true});
            return;
        }
        asked = true;
        job.answer(ErrorAnswer::cancel);
        job.cancel();
    });
    job.run();
    const Job::Snapshot end = job.snapshot();
    if (end.error) {
        try {
            std::rethrow_exception(end.error);
        } catch (const std::exception& e) {
            return fail(describeError(e).toStdString());
        }
    }
    if (asked)
        return fail("stopped: the name is taken or an item failed");
    return 0;
}

}  // namespace corvane::bench
