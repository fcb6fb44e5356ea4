#include "core/jobs/contained_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>

#include "core/support/handles.h"

namespace corvane::ContainedProcess {

namespace {

// The groups under way, so that quitting can kill them; the same lock
// covers starting one, so none slips past stopAll().
std::mutex groupsLock;
std::set<pid_t> groups;
bool stopping = false;

bool isExecutableFile(const Path& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

// Between fork and exec only async-signal-safe calls: another thread may
// have held a lock of the C library at the fork.
// Every descriptor above 2 goes; where the kernel lacks close_range, one by
// one up to the limit on descriptors.
void closeFrom3()
{
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
        return;
    rlimit open{};
    const rlim_t end = ::getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur != RLIM_INFINITY
                           ? open.rlim_cur
                           : rlim_t(65536);
    for (rlim_t fd = 3; fd < end; ++fd)
        ::close(int(fd));
}

// `input`, `output` and `null` are above 2 (see start), so that no dup2
// overwrites one of them before it is placed.
[[noreturn]] void becomeChild(const char* program, char* const* argv, const Limits& limits, int input, int output,
                              int null)
{
    ::setpgid(0, 0);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    if (limits.addressSpaceBytes > 0) {
        const rlimit memory{limits.addressSpaceBytes, limits.addressSpaceBytes};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    if (limits.cpuSeconds > 0) {
        // SIGXCPU at the soft limit, SIGKILL a second later for a program that catches it.
        const rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
    }
    ::dup2(input >= 0 ? input : null, STDIN_FILENO);
    ::dup2(output >= 0 ? output : null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    // Only the three standard descriptors pass on, whatever the app left open.
    closeFrom3();
    ::execv(program, argv);
    ::_exit(127);
}

// A copy of `fd` numbered above the standard descriptors: an app started
// with one of them closed gets its pipes and files numbered 0 to 2.
FileDescriptor aboveStandard(int fd)
{
    return FileDescriptor(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 3));
}

pid_t start(const Path& program, const std::vector<std::string>& arguments, const Limits& limits, int input,
            int output)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const FileDescriptor null = aboveStandard(FileDescriptor(::open("/dev/null", O_RDWR | O_CLOEXEC)).get());
    const FileDescriptor in = aboveStandard(input);
    const FileDescriptor out = aboveStandard(output);
    if (!null.valid() || (input >= 0 && !in.valid()) || (output >= 0 && !out.valid()))
        return -1;
    const std::lock_guard guard(groupsLock);
    if (stopping)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeChild(program.c_str(), argv.data(), limits, in.get(), out.get(), null.get());
    if (pid < 0)
        return -1;
    // Set here too, so the group exists before stopAll() can look for it.
    ::setpgid(pid, pid);
    groups.insert(pid);
    return pid;
}

// Kills the group, then reaps its leader, whose pid (and so the group's id)
// stays reserved until then. The child may have exited already.
void finish(pid_t pid, int* status)
{
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
    const std::lock_guard guard(groupsLock);
    groups.erase(pid);
}

bool hasExited(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

bool isStopping()
{
    const std::lock_guard guard(groupsLock);
    return stopping;
}

enum class Drained { open, closed, tooMuch };

// Reads what is there without blocking.
Drained drain(int fd, std::string& into, std::size_t limit)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return Drained::closed;
        if (n < 0)
            return Drained::open;
        if (into.size() + std::size_t(n) > limit)
            return Drained::tooMuch;
        into.append(buffer, std::size_t(n));
    }
}

// Follows the program until it exits or must be stopped, collecting its
// output from `output` (-1 when it is discarded).
Ending watch(pid_t pid, int output, const Limits& limits, const std::atomic<bool>& cancelled, std::string& kept)
{
    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
    for (;;) {
        // Polled until it closes, which may be long before the program ends.
        const Drained drained = output >= 0 ? drain(output, kept, limits.maxOutputBytes) : Drained::closed;
        if (drained == Drained::tooMuch)
            return Ending::outputTooLarge;
        if (drained == Drained::closed)
            output = -1;
        // Before the exit: stopAll() may have just killed it.
        if (cancelled.load() || isStopping())
            return Ending::cancelled;
        if (hasExited(pid)) {
            // What it wrote just before it ended is still in the pipe.
            if (output >= 0 && drain(output, kept, limits.maxOutputBytes) == Drained::tooMuch)
                return Ending::outputTooLarge;
            return Ending::exited;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return Ending::timedOut;
        pollfd ready{output, POLLIN, 0};
        ::poll(&ready, 1, 50);  // a negative descriptor is skipped: a plain 50 ms wait
    }
}

}  // namespace

Path findProgram(std::string_view program, std::string_view searchPath)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string_view::npos)
        return isExecutableFile(Path(std::string(program))) ? Path(std::string(program)) : Path();
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        const auto end = std::min(searchPath.find(':', start), searchPath.size());
        const std::string_view folder = searchPath.substr(start, end - start);
        if (!folder.empty()) {
            const Path candidate = Path(std::string(folder)) / std::string(program);
            if (isExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

Outcome run(const std::vector<std::string>& arguments, const Limits& limits, const std::atomic<bool>& cancelled,
            int input)
{
    Outcome outcome;
    const char* path = std::getenv("PATH");
    const Path program = arguments.empty() ? Path() : findProgram(arguments.front(), path ? path : "/usr/bin:/bin");
    if (program.empty())
        return outcome;
    int pipe[2] = {-1, -1};
    if (limits.maxOutputBytes > 0) {
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return outcome;
        // Only our end: the program writes as to any pipe, waiting when it is full.
        ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
    }
    const pid_t pid = start(program, arguments, limits, input, pipe[1]);
    if (pipe[1] >= 0)
        ::close(pipe[1]);
    if (pid < 0) {
        if (pipe[0] >= 0)
            ::close(pipe[0]);
        outcome.ending = isStopping() ? Ending::cancelled : Ending::notStarted;
        return outcome;
    }
    outcome.ending = watch(pid, pipe[0], limits, cancelled, outcome.output);
    if (pipe[0] >= 0)
        ::close(pipe[0]);
    int status = 0;
    finish(pid, &status);
    if (outcome.ending != Ending::exited) {
        outcome.output.clear();
        return outcome;
    }
    if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    } else {
        outcome.ending = Ending::signalled;
        outcome.output.clear();
    }
    return outcome;
}

void stopAll()
{
    const std::lock_guard guard(groupsLock);
    stopping = true;
    for (const pid_t pid : groups)
        ::kill(-pid, SIGKILL);
}

}  // namespace corvane::ContainedProcess
