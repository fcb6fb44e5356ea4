// Starts a program and times it from outside, the same way for any X client:
// the first map of a top-level window whose _NET_WM_PID is the child's, then
// (with --trace) the "listed" line the program writes to its trace file, then
// the resident memory after an idle pause. Prints one line:
//   mapped_ms listed_ms rss_kib pss_kib
// (listed_ms is "-" without --trace). Exits non-zero on a time-out.
// Usage: startup_watch [--trace FILE] [--idle SECONDS] -- PROGRAM [ARGS...]
// Built by bench/startup_bench.sh: g++ -O2 -std=c++20 startup_watch.cpp -lxcb
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as in the program's trace
constexpr auto timeLimit = std::chrono::seconds(30);

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
    auto* reply = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

std::optional<std::uint32_t> windowPid(xcb_connection_t* x, xcb_window_t window, xcb_atom_t pidAtom)
{
    auto* reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> pid;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return pid;
}

// Waits for the first map of a top-level window owned by `child`. Without a
// window manager top-level windows are the root's children, so the root's
// structure events show every map as it happens.
std::optional<Clock::time_point> waitForMap(xcb_connection_t* x, pid_t child, Clock::time_point start)
{
    const xcb_atom_t pidAtom = atom(x, "_NET_WM_PID");
    pollfd descriptor{xcb_get_file_descriptor(x), POLLIN, 0};
    while (Clock::now() - start < timeLimit) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const auto received = Clock::now();
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            const xcb_window_t window = map->window;
            const bool candidate = mapped && !map->override_redirect;
            std::free(event);
            if (candidate && windowPid(x, window, pidAtom) == std::uint32_t(child))
                return received;
        }
        if (xcb_connection_has_error(x))
            return std::nullopt;
        if (waitpid(child, nullptr, WNOHANG) == child)
            return std::nullopt;
        poll(&descriptor, 1, 100);
    }
    return std::nullopt;
}

// The monotonic time of the trace's "listed" line, polled as the file grows.
std::optional<Clock::time_point> waitForListed(const std::string& trace, Clock::time_point start)
{
    while (Clock::now() - start < timeLimit) {
        std::ifstream file(trace);
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string event;
            double sinceStart = 0;
            long long monotonicNs = 0;
            if (fields >> event >> sinceStart >> monotonicNs && event == "listed")
                return Clock::time_point(std::chrono::nanoseconds(monotonicNs));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

long procField(pid_t pid, const char* file, const char* key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string name;
    long value = 0;
    while (in >> name) {
        if (name == key && in >> value)
            return value;
        in.ignore(1 << 20, '\n');
    }
    return -1;
}

void stop(pid_t child)
{
    kill(child, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string trace;
    double idleSeconds = 2.0;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string option = argv[first];
        if (option == "--trace" && first + 1 < argc)
            trace = argv[++first];
        else if (option == "--idle" && first + 1 < argc)
            idleSeconds = std::atof(argv[++first]);
        else if (option == "--") {
            ++first;
            break;
        } else
            break;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--trace FILE] [--idle SECONDS] -- PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "startup_watch: cannot open the X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so the selection is in force before the program starts.
    if (xcb_generic_error_t* error = xcb_request_check(x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "startup_watch: cannot watch the root window (error %d)\n", error->error_code);
        return 2;
    }

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::perror(argv[first]);
        _exit(127);
    }

    const auto mapped = waitForMap(x, child, start);
    std::optional<Clock::time_point> listed;
    if (mapped && !trace.empty())
        listed = waitForListed(trace, start);
    const bool ok = mapped && (trace.empty() || listed);
    long rss = -1, pss = -1;
    if (ok) {
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        rss = procField(child, "status", "VmRSS:");
        pss = procField(child, "smaps_rollup", "Pss:");
    }
    stop(child);
    xcb_disconnect(x);
    if (!ok) {
        std::fprintf(stderr, "startup_watch: %s did not %s within %lld s\n", argv[first],
                     mapped ? "report its listing" : "map a window", (long long)timeLimit.count());
        return 1;
    }
    std::printf("%.1f ", msBetween(start, *mapped));
    if (listed)
        std::printf("%.1f ", msBetween(start, *listed));
    else
        std::printf("- ");
    std::printf("%ld %ld\n", rss, pss);
    return 0;
}
