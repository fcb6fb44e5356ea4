/*
 * Writes start-up milestones to a file opened for appending. watch opens the file named by the
 * environment variable and hands it to a tracer parented to the window. The tracer records once
 * when it is built, then listens to every application event for the window's first expose, and to
 * each pane's tab signals for every active tab finishing its load. Each line carries milliseconds
 * since process start (boot clock against /proc) and the monotonic clock. Once both milestones are
 * written the tracer deletes itself, which closes the file; if the window goes first, the tracer
 * goes with it as its child.
 */
#include "app/startup_trace.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"

namespace corvane {

namespace {

std::int64_t clockNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    // One 64-bit nanosecond count; e.g. 3 s and 5 ns give 3000000005.
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The process start from /proc/self/stat (field 22, clock ticks on the boot
// clock), or -1 when it cannot be read.
std::int64_t processStartBootNs()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The command name may hold spaces and parentheses; fields resume after the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    // close + 2 skips the ')' and the space after it, so the first token read is field 3.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // index tracks the field number; a line too short to reach field 22 ends the loop and returns
    // -1. Ticks become ns by a whole factor: at 100 ticks per second each tick is 10000000 ns, so
    // 250 ticks give 2.5 s.
    for (int index = 3; index <= 22 && fields >> field; ++index)
        if (index == 22)
            return std::stoll(field) * (1'000'000'000 / sysconf(_SC_CLK_TCK));
    return -1;
}

class StartupTracer : public QObject {
public:
    StartupTracer(std::FILE* file, QWidget& window, WorkspaceModel& workspace)
        : QObject(&window), m_file(file), m_window(window), m_workspace(workspace),
          m_startBootNs(processStartBootNs())
    {
        record("constructed");
        // Filtering the whole application lets the window's handle be looked up at each event
        // rather than fixed now.
        QCoreApplication::instance()->installEventFilter(this);
        for (PaneModel* pane : m_workspace.panes()) {
            // Either signal can change which tab is active, so both re-run the check.
            connect(pane, &PaneModel::activeTabIDChanged, this, &StartupTracer::checkListed);
            connect(pane, &PaneModel::tabsChanged, this, &StartupTracer::checkListed);
        }
        // Checked at once too, in case every active tab has already finished loading.
        checkListed();
    }

    ~StartupTracer() override { std::fclose(m_file); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QWindow::isExposed is already updated when the event is sent; an
        // expose event also reports a window becoming hidden.
        QWindow* handle = m_window.windowHandle();
        if (!m_exposed && event->type() == QEvent::Expose && watched == handle && handle->isExposed()) {
            m_exposed = true;
            record("exposed");
            // Only the first expose matters, so the filter stops costing every later event.
            QCoreApplication::instance()->removeEventFilter(this);
            finishIfDone();
        }
        // Never consumes the event.
        return false;
    }

private:
    void checkListed()
    {
        // "listed" is written once only.
        if (m_listed)
            return;
        bool all = true;
        for (PaneModel* pane : m_workspace.panes()) {
            TabModel* tab = pane->activeTab();
            // A pane without an active tab does not hold the milestone back; with none in any
            // pane, "listed" is written at once.
            if (!tab)
                continue;
            // A tab that becomes active later must be heard too.
            connect(tab, &TabModel::isLoadingChanged, this, &StartupTracer::checkListed, Qt::UniqueConnection);
            // The loop does not stop at the first loading tab, so every active tab gets connected;
            // UniqueConnection keeps repeated checks from stacking connections.
            all = all && !tab->isLoading();
        }
        if (!all)
            return;
        m_listed = true;
        record("listed");
        finishIfDone();
    }

    void record(const char* event)
    {
        const std::int64_t monotonic = clockNs(CLOCK_MONOTONIC);
        // Both clocks count from boot, so the difference is time since start; e.g. 1234500000 ns
        // prints as 1234.5. -1.0 when /proc could not be read.
        const double sinceStart =
            m_startBootNs < 0 ? -1.0 : double(clockNs(CLOCK_BOOTTIME) - m_startBootNs) / 1e6;
        std::fprintf(m_file, "%s %.1f %lld\n", event, sinceStart, static_cast<long long>(monotonic));
        // Flushed per line so lines already written survive a killed process.
        std::fflush(m_file);
    }

    void finishIfDone()
    {
        // deleteLater, because this runs from inside eventFilter or a signal handler of this
        // object.
        if (m_exposed && m_listed)
            deleteLater();
    }

    std::FILE* m_file;
    QWidget& m_window;
    WorkspaceModel& m_workspace;
    const std::int64_t m_startBootNs;
    bool m_exposed = false;
    bool m_listed = false;
};

}  // namespace

void StartupTrace::watch(QWidget& window, WorkspaceModel& workspace)
{
    const QByteArray path = qgetenv("CORVANE_STARTUP_TRACE");
    if (path.isEmpty())
        return;
    // "a" appends, so repeated runs collect in one file.
    std::FILE* file = std::fopen(path.constData(), "a");
    if (!file)
        return;
    // Owned by the window as its parent; nothing here keeps the pointer.
    new StartupTracer(file, window, workspace);
}

}  // namespace corvane
