// corvane-transfer-stall [SIZE_MIB] [DIR]
// Copies one large file (default 2048 MiB, created in DIR) the way the window
// does, on a transfer worker, while a 5 ms timer measures how long the UI event
// loop ever waits. Then copies it again and cancels half-way, and checks that
// nothing is left behind. Prints the longest stall of each run.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

#include <QCoreApplication>
#include <QTimer>

#include "app/models/transfer_job.h"
#include "core/file_system_service.h"

using namespace corvane;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

struct Run {
    double maxStallMs = 0;
    double stallAtMs = 0;  // when the longest stall ended, from the start
    double totalMs = 0;
    bool cancelled = false;
};

Run copyOnce(const FileItem& item, const Path& destination, bool cancelHalfWay)
{
    const FileSystemService service;
    TransferJob job({item},
                    [&](const FileItem& source, const TransferControl& control) {
                        std::int64_t reported = 0;
                        const CopyControl copyControl = copyControlFor(control, reported);
                        service.copy(source.url, destination, ConflictResolution::keepBoth, &copyControl);
                    },
                    [&](const FileItemList&) { return item.size; });
    Run run;
    const auto begin = SteadyClock::now();
    auto last = begin;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = SteadyClock::now();
        const double stall = std::chrono::duration<double, std::milli>(now - last).count();
        if (stall > run.maxStallMs) {
            run.maxStallMs = stall;
            run.stallAtMs = std::chrono::duration<double, std::milli>(now - begin).count();
        }
        last = now;
    });
    QObject::connect(&job, &TransferJob::progressChanged, [&](const TransferProgress& p) {
        if (cancelHalfWay && p.bytesDone * 2 >= item.size)
            job.cancel();
    });
    bool done = false;
    QObject::connect(&job, &TransferJob::finished, [&](const std::optional<QString>& error, bool cancelled) {
        if (error)
            std::cerr << "error: " << error->toStdString() << '\n';
        run.cancelled = cancelled;
        done = true;
    });
    ticker.start();
    job.start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    run.totalMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - begin).count();
    return run;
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
    fs::remove_all(work);
    return full.maxStallMs <= 50 && cancelled.maxStallMs <= 50 && cancelled.cancelled && empty ? 0 : 1;
}
