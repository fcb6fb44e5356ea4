// corvane-transfer-stall [SIZE_MIB] [DIR]
// Copies one large file (default 2048 MiB, created in DIR) the way the window
// does, on a transfer worker, while a 5 ms timer measures how long the UI event
// loop ever waits. Then copies it again and cancels half-way, and checks that
// nothing is left behind, and copies it four times at once. Prints the
// longest stall of each run, and for reference the longest stall while `cp`
// copies the same file in another process (what the machine's own I/O
// pressure costs any event loop).
#include <cstdio>
#include <fstream>
#include <iostream>

#include <QCoreApplication>
#include <QProcess>

#include "app/models/jobs/jobs_model.h"
#include "bench/stall_meter.h"
#include "core/jobs/transfer_work.h"
#include "core/filesystem/file_system_service.h"

using namespace corvane;
namespace fs = std::filesystem;
using namespace corvane::bench;

namespace {

// The event loop is looked at every 5 ms.
constexpr int stallTick = 5;

struct Run {
    double maxStallMs = 0;
    double maxStallCpuMs = 0;  // how much of the longest stall the UI thread spent in its own code
    double stallAtMs = 0;  // when the longest stall ended, from the start
    double totalMs = 0;
    bool cancelled = false;
};

// Spins the event loop until `done` holds, then returns what `meter` saw
// since it was made.
Run runUntil(const StallMeter& meter, const bool& done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Run run;
    run.maxStallMs = meter.max();
    run.maxStallCpuMs = meter.maxCpu();
    run.stallAtMs = meter.maxAtMs();
    run.totalMs = meter.elapsedMs();
    return run;
}

Run copyOnce(const FileItem& item, const Path& destination, bool cancelHalfWay)
{
    JobsModel jobs;
    bool wasCancelled = false;
    bool done = false;
    const std::vector<Path> sources{item.url()};
    const auto job = jobs.start(
        JobKind::copy, [sources, destination](Job& j) { runTransfer(j, sources, destination); }, sources,
        destination, nullptr, [&](const Job::Snapshot& end) {
            if (end.state == JobState::failed)
                std::cerr << "error: the copy failed\n";
            wasCancelled = end.state == JobState::cancelled;
            done = true;
        });
    QObject::connect(&jobs, &JobsModel::entryChanged, [&](std::uint64_t) {
        const JobsModel::Entry* entry = jobs.find(job->id());
        if (cancelHalfWay && entry != nullptr && entry->snapshot.progress.bytesDone * 2 >= item.size)
            jobs.cancel(job->id());
    });
    const StallMeter meter(stallTick);
    Run run = runUntil(meter, done);
    run.cancelled = wasCancelled;
    return run;
}

// Four copies of the file at once, each told to run now rather than wait for
// the one ahead onto the disk, so that four jobs report progress together.
Run copyFourAtOnce(const FileItem& item, const Path& work)
{
    JobsModel jobs;
    int done = 0;
    bool allDone = false;
    const std::vector<Path> sources{item.url()};
    for (int i = 0; i < 4; ++i) {
        const Path destination = work / ("out" + std::to_string(i));
        fs::create_directories(destination);
        const auto job = jobs.start(
            JobKind::copy, [sources, destination](Job& j) { runTransfer(j, sources, destination); }, sources,
            destination, nullptr, [&](const Job::Snapshot&) { allDone = ++done == 4; });
        jobs.runNow(job->id());
    }
    const StallMeter meter(stallTick);
    return runUntil(meter, allDone);
}

// The same measurement while `cp` copies the file in another process: the
// stall the machine itself imposes on an idle event loop during heavy I/O.
Run copyWithCp(const Path& source, const Path& destination)
{
    QProcess cp;
    bool done = false;
    QObject::connect(&cp, &QProcess::finished, [&] { done = true; });
    const StallMeter meter(stallTick);
    cp.start(QStringLiteral("cp"), {QString::fromStdString(source.native()), QString::fromStdString(destination.native())});
    return runUntil(meter, done);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::int64_t mib = argc > 1 ? std::stoll(argv[1]) : 2048;
    const Path base = argc > 2 ? Path(argv[2]) : fs::temp_directory_path();
    const Path work = base / ("corvane-stall-" + std::to_string(::getpid()));
    fs::create_directories(work / "out");
    const Path source = work / "big.bin";
    {
        std::ofstream out(source, std::ios::binary);
        std::string chunk(1 << 20, '\0');
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<char>(i * 131);
        for (std::int64_t i = 0; i < mib; ++i)
            out << chunk;
    }
    const FileItem item{source, "big.bin", false, mib << 20, TimePoint{}, false};

    const Run full = copyOnce(item, work / "out", false);
    std::printf("full copy of %lld MiB in %.0f ms: longest event-loop stall %.1f ms (ending at %.0f ms)\n",
                static_cast<long long>(mib), full.totalMs, full.maxStallMs, full.stallAtMs);
    fs::remove_all(work / "out");
    fs::create_directories(work / "out");
    const Run cancelled = copyOnce(item, work / "out", true);
    const bool empty = fs::is_empty(work / "out");
    std::printf("cancelled half-way: longest stall %.1f ms, cancelled=%s, destination empty=%s\n",
                cancelled.maxStallMs, cancelled.cancelled ? "yes" : "no", empty ? "yes" : "no");
    fs::remove_all(work / "out");
    fs::create_directories(work / "out");
    const Run four = copyFourAtOnce(item, work);
    std::printf("four copies at once in %.0f ms: longest event-loop stall %.1f ms (%.1f ms of it on the UI thread's processor time)\n",
                four.totalMs, four.maxStallMs, four.maxStallCpuMs);
    for (int i = 0; i < 4; ++i)
        fs::remove_all(work / ("out" + std::to_string(i)));
    const Run reference = copyWithCp(source, work / "out");
    std::printf("reference, cp in another process: %.0f ms, longest event-loop stall %.1f ms\n", reference.totalMs,
                reference.maxStallMs);
    fs::remove_all(work);
    return full.maxStallMs <= 50 && cancelled.maxStallMs <= 50 && cancelled.cancelled && empty ? 0 : 1;
}
