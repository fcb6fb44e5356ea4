// corvane-transfer-stall [SIZE_MIB] [DIR]
// Copies one large file (default 2048 MiB, created in DIR) the way the window
// does, on a transfer worker, while a 5 ms timer measures how long the UI event
// loop ever waits. Then copies it again and cancels half-way, and checks that
// nothing is left behind, and copies it four times at once. Prints the
// longest stall of each run, and for reference the longest stall while `cp`
// copies the same file in another process (what the machine's own I/O
// pressure costs any event loop).
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include "app/models/jobs/jobs_model.h"
#include "core/jobs/transfer_work.h"
#include "core/filesystem/file_system_service.h"

using namespace corvane;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The UI thread's processor time (its code and the kernel's work on its
// behalf, such as reclaiming page cache while gigabytes are written back), to
// tell work on the thread from waiting for a core.
double threadCpuMs()
{
    // The scheduler's own count: per-tick samples (getrusage) charge whole
    // ticks to whichever thread ran then.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Run {
    double maxStallMs = 0;
    double maxStallCpuMs = 0;  // how much of the longest stall the UI thread spent in its own code
    double stallAtMs = 0;  // when the longest stall ended, from the start
    double totalMs = 0;
    bool cancelled = false;
};

// Measures the longest wait of the event loop with a 5 ms timer.
class StallMeter {
public:
    StallMeter()
    {
        m_ticker.setInterval(5);
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const auto now = SteadyClock::now();
            const double cpu = threadCpuMs();
            const double stall = std::chrono::duration<double, std::milli>(now - m_last).count();
            if (stall > m_run.maxStallMs) {
                m_run.maxStallMs = stall;
                m_run.maxStallCpuMs = cpu - m_lastCpu;
                m_run.stallAtMs = std::chrono::duration<double, std::milli>(now - m_begin).count();
            }
            m_last = now;
            m_lastCpu = cpu;
        });
        m_ticker.start();
    }
    // Spins the event loop until `done` holds, then returns the figures.
    Run runUntil(const bool& done)
    {
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        m_run.totalMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - m_begin).count();
        return m_run;
    }

private:
    QTimer m_ticker;
    const SteadyClock::time_point m_begin = SteadyClock::now();
    SteadyClock::time_point m_last = m_begin;
    double m_lastCpu = threadCpuMs();
    Run m_run;
};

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
    StallMeter meter;
    Run run = meter.runUntil(done);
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
    StallMeter meter;
    return meter.runUntil(allDone);
}

// The same measurement while `cp` copies the file in another process: the
// stall the machine itself imposes on an idle event loop during heavy I/O.
Run copyWithCp(const Path& source, const Path& destination)
{
    QProcess cp;
    bool done = false;
    QObject::connect(&cp, &QProcess::finished, [&] { done = true; });
    StallMeter meter;
    cp.start(QStringLiteral("cp"), {QString::fromStdString(source.native()), QString::fromStdString(destination.native())});
    return meter.runUntil(done);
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
