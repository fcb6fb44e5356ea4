// A remote folder over loopback sftp, through the app's own GVfs route: a
// private session (sshd, ssh-agent, session bus, as the tests make it), a
// folder of COUNT files, then for RUNS runs each: a tab's listing of it
// (first rows, which arrive with the complete listing, and the longest wait
// of the event loop meanwhile) against `gio list -l` on the same URI; and how
// long a stopped server's folder takes to show its error view.
//
//     build/bench/corvane-remote-bench [COUNT] [RUNS]

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "app/models/gio/mount_questions.h"
#include "app/models/gio/server_mounts.h"
#include "app/models/workspace/tab_model.h"
#include "support/gvfs_session.h"

namespace {

using namespace corvane;

// Runs the event loop in slices of at most 2 ms until `ready()` holds, and returns false once more
// than `milliseconds` have passed. The condition is checked before the clock, so a condition that
// already holds returns true at once.
template <typename Ready>
bool waitUntil(Ready ready, int milliseconds = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// Takes its own copy and sorts it. For an even count it picks the upper of the two middle values:
// {1, 2, 3, 4} gives index 2, which is 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Path mount(ServerMounts& mounts, const std::string& uri)
{
    // Every question asked while mounting is answered with its first choice, so the mount goes
    // ahead without a person at the keyboard.
    QObject::connect(&mounts, &ServerMounts::questionsStarted, [](MountQuestions* questions) {
        QObject::connect(questions, &MountQuestions::questionAsked,
                         [questions](const QString&, const QStringList&) { questions->answerChoice(0); });
    });
    Path folder;
    QObject context;
    // The callback stores the mounted path in the local `folder`. If no path arrives within the
    // default 60 s, the empty path returned tells `main` the mount failed.
    mounts.open(QString::fromStdString(uri), &context, [&](const Path& path) { folder = path; });
    waitUntil([&] { return !folder.empty(); });
    return folder;
}

}  // namespace

int main(int argc, char** argv)
{
    // `atoi` turns text that is not a number into 0. Without arguments the run uses 10,000 files
    // and 5 runs.
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    // The private session is started before the application object is built. `current()` is null
    // when it could not be made, and `skipReason()` says why.
    test::GvfsSession::start();
    QCoreApplication app(argc, argv);
    if (test::GvfsSession::current() == nullptr) {
        std::fprintf(stderr, "no GVfs session: %s\n", test::GvfsSession::skipReason().c_str());
        return 1;
    }
    int result = 0;
    {
        test::SshServer server(*test::GvfsSession::current());
        const std::filesystem::path remote = test::makeTempFolder("corvane-remote-bench-");
        for (int i = 0; i < count; ++i)
            std::ofstream(remote / ("file-" + std::to_string(i) + ".txt")) << i;
        QTemporaryDir settingsDir;
        // The settings live in a temporary folder, so the servers the benchmark mounts are not
        // written to real settings.
        QSettings settings(settingsDir.filePath("s.ini"), QSettings::IniFormat);
        ServerMounts mounts(settings);
        const std::string uri = server.uri(remote);
        const Path folder = mount(mounts, uri);
        if (folder.empty()) {
            std::fprintf(stderr, "could not mount %s\n", uri.c_str());
            return 1;
        }

        std::vector<double> tabTimes, gioTimes, stalls;
        for (int run = 0; run < runs; ++run) {
            // The meter and clock start before the tab is built, so the listing it begins at
            // construction is counted.
            test::StallMeter meter;
            QElapsedTimer clock;
            clock.start();
            TabModel tab(folder, false);
            waitUntil([&] { return !tab.isLoading(); });
            tabTimes.push_back(clock.nsecsElapsed() / 1e6);
            stalls.push_back(meter.longestMs());
            // A short listing marks the result as failed, but the runs still go on.
            if (tab.items().size() != static_cast<std::size_t>(count))
                std::fprintf(stderr, "listed %zu of %d\n", tab.items().size(), count), result = 1;

            QProcess gio;
            // `gio`'s output is discarded, and its time covers the whole process from start to
            // exit.
            gio.setStandardOutputFile(QProcess::nullDevice());
            clock.restart();
            gio.start(QStringLiteral("gio"), {QStringLiteral("list"), QStringLiteral("-l"), QString::fromStdString(uri)});
            gio.waitForFinished(60000);
            gioTimes.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("%d files over loopback sftp, median of %d runs\n", count, runs);
        std::printf("  tab listing (first rows = complete): %.1f ms\n", median(tabTimes));
        std::printf("  gio list -l (whole process):         %.1f ms  (ratio %.2fx)\n", median(gioTimes),
                    median(tabTimes) / median(gioTimes));
        std::printf("  longest UI stall while listing:      %.1f ms (worst %.1f)\n", median(stalls),
                    *std::max_element(stalls.begin(), stalls.end()));

        // The folder is listed once while the server still answers. The reload after
        // `stopSessions()` then meets a stopped server, and the time until `loadError()` is set is
        // printed next to `remoteTimeout()`.
        TabModel tab(folder, false);
        waitUntil([&] { return !tab.isLoading(); });
        server.stopSessions();
        test::StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        tab.reload();
        waitUntil([&] { return tab.loadError().has_value(); });
        std::printf("  stopped server to error view:        %.0f ms (timeout %lld ms), longest UI stall %lld ms\n",
                    clock.nsecsElapsed() / 1e6, static_cast<long long>(TabModel::remoteTimeout().count()),
                    static_cast<long long>(meter.longestMs()));
        // The sessions are resumed before unmounting so the unmounts can complete. Waiting for
        // them is capped at 5 s.
        server.continueSessions();
        for (const ConnectedServer& connected : mounts.servers())
            mounts.unmount(connected.uri);
        waitUntil([&] { return mounts.servers().empty(); }, 5000);
        // The `error_code` overload keeps a failed removal from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(remote, ignored);
    }
    test::GvfsSession::stop();
    return result;
}
