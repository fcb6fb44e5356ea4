/*
 * Builds throwaway services for tests: a private session D-Bus with an ssh-agent holding a new key
 * and an ssh wrapper on PATH, and, when run as root, a private system bus with polkitd, udevd and
 * udisksd for attaching loop-backed ext4 images. GvfsSession is one per process, held in a static
 * unique_ptr. start() creates it once and keeps the failure text for skipReason(), and stop()
 * destroys it, which ends the spawned daemons and deletes the folder. begin() sets environment
 * variables for the whole test process, so every program spawned afterwards inherits them.
 * SshServer runs sshd on a free loopback port for key or password login and can freeze its session
 * processes. StallMeter records the longest gap between its timer ticks.
 */
#include <gio/gio.h>

#include "support/gvfs_session.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp, so children see every setenv made earlier in this process.
extern char** environ;

namespace corvane::test {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<GvfsSession>& sessionSlot()
{
    static std::unique_ptr<GvfsSession> session;
    return session;
}

std::string& skipText()
{
    static std::string text = "the GVfs session was not started";
    return text;
}

// stdin reads /dev/null. stdout is appended to output, or sent to /dev/null, and stderr is
// duplicated from it. Because the dup2 action is queued after the open on descriptor 1, stderr
// lands in the same file. posix_spawnp searches PATH, so the wrapper folder added to PATH takes
// effect. Returns the pid, or -1 if the spawn failed.
int spawn(const std::vector<std::string>& args, const char* output = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const char* out = output ? output : "/dev/null";
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A session of its own: udevd signals its whole process group when it
    // stops, which must not be the test's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number rather than -1, so any nonzero value means failure.
    return failed ? -1 : pid;
}

// Returns the exit code, or -1 when the spawn failed or the child died from a signal.
int run(const std::vector<std::string>& args)
{
    const int pid = spawn(args);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pid <= 0 check skips the -1 that a failed spawn leaves in a pid list. After SIGTERM it polls
// up to 200 times at 10 ms, so about 2 s, before SIGKILL, and the final waitpid reaps the child.
void end(int pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// Polls every 20 ms until the deadline. Returns false on timeout, leaving the caller to decide
// whether that is fatal.
template <typename Ready>
bool waitFor(Ready ready, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool executable(const char* path) { return access(path, X_OK) == 0; }

// Truncates or creates the file, then sets its mode, which defaults to owner read and write.
void write(const fs::path& file, const std::string& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write)
{
    std::ofstream(file) << text;
    fs::permissions(file, perms);
}

// Binding port 0 lets the kernel choose a free loopback port. The socket is closed before
// returning, so the port stays free only until another program binds it.
int freePort()
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    return ntohs(address.sin_port);
}

bool accepts(int port)
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(sock);
    return ok;
}

// Falls back to "root" when the uid has no passwd entry.
std::string userName()
{
    const passwd* entry = getpwuid(getuid());
    return entry ? entry->pw_name : "root";
}

// Every process below `parent`, children first found first.
std::vector<int> descendants(int parent)
{
    std::vector<int> found;
    // Used as a stack, so the walk goes depth first. Each popped pid costs one full scan of /proc.
    std::vector<int> queue{parent};
    while (!queue.empty()) {
        const int current = queue.back();
        queue.pop_back();
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            // The command name in stat may itself contain spaces or ')', so parsing starts after
            // the last ')'. The state character and then the parent pid follow.
            const auto close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            char state = 0;
            int ppid = 0;
            // A process that exited between the listing and the read yields an empty line and is
            // skipped.
            if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == current) {
                found.push_back(std::stoi(name));
                queue.push_back(std::stoi(name));
            }
        }
    }
    return found;
}

}  // namespace

// Returns an empty path if mkdtemp fails.
fs::path makeTempFolder(const char* prefix)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

void GvfsSession::start()
{
    // Does nothing once a session exists. After a failure, a later call tries again.
    if (sessionSlot())
        return;
    std::unique_ptr<GvfsSession> session(new GvfsSession);
    // On failure, the session object is destroyed at the end of this function, and its destructor
    // ends whatever begin() had already spawned.
    std::string why = session->begin();
    if (why.empty()) {
        sessionSlot() = std::move(session);
        skipText().clear();
    } else {
        skipText() = why;
    }
}

void GvfsSession::stop()
{
    // GIO ends the process when its session bus goes, and ours is about to.
    if (sessionSlot())
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
    sessionSlot().reset();
}

GvfsSession* GvfsSession::current() { return sessionSlot().get(); }

const std::string& GvfsSession::skipReason() { return skipText(); }

// Returns an empty string on success, otherwise the first reason found. Order matters:
// SSH_AUTH_SOCK is set before ssh-add, and every variable the bus should pass on is set before
// dbus-daemon is spawned.
std::string GvfsSession::begin()
{
    for (const char* program : {"/usr/sbin/sshd", "/usr/bin/ssh-agent", "/usr/bin/ssh-keygen", "/usr/bin/ssh-add",
                                "/usr/bin/dbus-daemon", "/usr/libexec/gvfsd", "/usr/libexec/gvfsd-sftp",
                                "/usr/libexec/gvfsd-fuse"})
        if (!executable(program))
            return std::string(program) + " is not installed";
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return "/dev/fuse is missing";
    m_folder = makeTempFolder("corvane-gvfs-");
    m_runtime = m_folder / "run";
    fs::create_directories(m_runtime);
    // Restricted to the owner alone, 0700.
    fs::permissions(m_runtime, fs::perms::owner_all);
    fs::create_directories(m_folder / "bin");
    fs::create_directories(m_folder / "home");
    const fs::path key = m_folder / "client_key";
    if (run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key.string()}) != 0)
        return "ssh-keygen failed";
    m_clientKeyPub = key.string() + ".pub";
    // The wrapper goes into bin, which is put first on PATH below, so any ssh started from this
    // process's environment skips user config files and uses the known-hosts file from
    // knownHosts(). Host keys are checked even for localhost.
    write(m_folder / "bin" / "ssh",
          "#!/bin/sh\nexec /usr/bin/ssh -F none -oUserKnownHostsFile=" + knownHosts().string()
              + " -oNoHostAuthenticationForLocalhost=no -oBatchMode=no \"$@\"\n",
          fs::perms::owner_all);

    const std::string agentSocket = (m_folder / "agent.sock").string();
    // -D keeps the agent in the foreground, so the recorded pid is the agent itself. -a fixes its
    // socket path, and the existence of that socket is the readiness check.
    m_pids.push_back(spawn({"ssh-agent", "-D", "-a", agentSocket}));
    if (!waitFor([&] { return fs::exists(agentSocket); }))
        return "ssh-agent did not start";
    setenv("SSH_AUTH_SOCK", agentSocket.c_str(), 1);
    if (run({"ssh-add", key.string()}) != 0)
        return "ssh-add failed";

    // Missing drive support does not fail begin(). The reason is stored in m_drivesSkip.
    m_drivesSkip = startDrives();
    // The bus passes its environment on to gvfsd and so to ssh.
    setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    setenv("HOME", (m_folder / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_folder / "home" / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_folder / "home" / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_folder / "home" / "cache").c_str(), 1);
    setenv("PATH", ((m_folder / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    const std::string busSocket = (m_folder / "bus").string();
    m_pids.push_back(spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + busSocket},
                           (m_folder / "bus.log").c_str()));
    if (!waitFor([&] { return fs::exists(busSocket); }))
        return "dbus-daemon did not start";
    // Set only after the bus is listening, so GIO in this process connects to the private bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + busSocket).c_str(), 1);
    return {};
}

// Needs root and /dev/loop-control. Returns a skip reason, or an empty string when udisksd
// answers.
std::string GvfsSession::startDrives()
{
    for (const char* program : {"/usr/libexec/udisks2/udisksd", "/usr/lib/polkit-1/polkitd",
                                "/lib/systemd/systemd-udevd", "/usr/bin/udisksctl", "/sbin/mkfs.ext4"})
        if (!executable(program))
            return std::string(program) + " is not installed";
    if (getuid() != 0)
        return "udisksd and udevd need root";
    if (access("/dev/loop-control", R_OK | W_OK) != 0)
        return "/dev/loop-control is missing";
    const fs::path socket = m_folder / "system_bus";
    // The policy lets any user own any name and send or receive every message type on this private
    // bus.
    write(m_folder / "system.conf",
          "<busconfig><type>system</type><listen>unix:path=" + socket.string()
              + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                "<allow send_type=\"method_call\"/><allow send_type=\"signal\"/><allow send_type=\"method_return\"/>"
                "<allow send_type=\"error\"/><allow receive_type=\"method_call\"/><allow receive_type=\"signal\"/>"
                "<allow receive_type=\"method_return\"/><allow receive_type=\"error\"/></policy></busconfig>\n");
    m_pids.push_back(spawn({"dbus-daemon", "--nofork", "--config-file=" + (m_folder / "system.conf").string()},
                           (m_folder / "system_bus.log").c_str()));
    if (!waitFor([&] { return fs::exists(socket); }))
        return "the private system bus did not start";
    // Set before polkitd and udisksd are spawned, so both use the private system bus.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    // Not waited for here; the udisksctl probe below is the only readiness check.
    m_pids.push_back(spawn({"/usr/lib/polkit-1/polkitd", "--no-debug"}, (m_folder / "polkitd.log").c_str()));
    // One udevd serves the machine; start one only where none runs.
    if (run({"pgrep", "-x", "systemd-udevd"}) != 0) {
        m_pids.push_back(spawn({"/lib/systemd/systemd-udevd"}, (m_folder / "udevd.log").c_str()));
        // The result is ignored; the udevadm steps below run either way.
        waitFor([] { return fs::exists("/run/udev/control"); });
    }
    // Replays add events for block devices and waits for udev to finish handling them, so udisksd
    // finds current device data.
    run({"udevadm", "trigger", "--subsystem-match=block", "--action=add"});
    run({"udevadm", "settle", "-t", "10"});
    m_pids.push_back(spawn({"/usr/libexec/udisks2/udisksd"}, (m_folder / "udisksd.log").c_str()));
    // Treats a successful udisksctl status as readiness. Each probe spawns a new process, for up
    // to 10 s.
    if (!waitFor([] { return run({"udisksctl", "status"}) == 0; }))
        return "udisksd did not start";
    return {};
}

// Creates a 32 MiB file (33,554,432 bytes), formats it as ext4 with the label, and has udisksd
// attach it. The device name runs from "/dev/loop" to the first '.', newline or space, so "Mapped
// file /tmp/a.img as /dev/loop7." yields "/dev/loop7". Returns an empty string on failure, and
// fills *failure only when a pointer is given.
std::string GvfsSession::attachImage(const std::string& label, std::string* failure)
{
    const fs::path image = m_folder / (label + ".img");
    {
        std::ofstream(image).close();
    }
    fs::resize_file(image, 32 * 1024 * 1024);
    if (run({"/sbin/mkfs.ext4", "-q", "-L", label, image.string()}) != 0) {
        if (failure)
            *failure = "mkfs.ext4 failed on " + image.string();
        return {};
    }
    const fs::path output = m_folder / (label + ".loop");
    const int pid = spawn({"udisksctl", "loop-setup", "--no-user-interaction", "-f", image.string()}, output.c_str());
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(output);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto at = text.find("/dev/loop");
    if (at == std::string::npos) {
        if (failure)
            *failure = "udisksctl loop-setup failed: " + text;
        return {};
    }
    std::string device = text.substr(at);
    device = device.substr(0, device.find_first_of(".\n "));
    return device;
}

void GvfsSession::settleDevices()
{
    run({"udevadm", "settle", "-t", "10"});
}

// Returns an empty string when a free loop device exists and has a node under /dev.
// LOOP_CTL_GET_FREE returns that device's number, and errno is saved before close() can change it.
std::string GvfsSession::loopDevicesUnavailable()
{
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0)
        return std::string("/dev/loop-control cannot be opened: ") + std::strerror(errno);
    const int free = ::ioctl(control, LOOP_CTL_GET_FREE);
    const int error = errno;
    ::close(control);
    if (free < 0)
        return std::string("the kernel has no free loop device: ") + std::strerror(error);
    if (::access(("/dev/loop" + std::to_string(free)).c_str(), F_OK) != 0)
        return "the free loop device /dev/loop" + std::to_string(free) + " has no device node here";
    return {};
}

// Unmounts before deleting the loop device. Both exit codes are ignored, so this also works on an
// image that was never mounted.
void GvfsSession::detachImage(const std::string& device)
{
    run({"udisksctl", "unmount", "--no-user-interaction", "-b", device});
    run({"udisksctl", "loop-delete", "--no-user-interaction", "-b", device});
}

GvfsSession::~GvfsSession()
{
    // gvfsd and its daemons leave when the bus goes; the FUSE mount with them.
    for (auto pid = m_pids.rbegin(); pid != m_pids.rend(); ++pid)
        end(*pid);
    const fs::path fuse = fuseRoot();
    // Waits up to 3 s for the mount to go away on its own, then detaches it lazily.
    waitFor([&] { return run({"mountpoint", "-q", fuse.string()}) != 0; }, std::chrono::seconds(3));
    if (run({"mountpoint", "-q", fuse.string()}) == 0)
        run({"fusermount3", "-u", "-z", fuse.string()});
    // The daemons may still be closing files in it.
    waitFor([this] {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
        return !fs::exists(m_folder);
    }, std::chrono::seconds(3));
}

// m_user starts as the current user. Key login uses the session's client key, copied in as
// authorized_keys.
SshServer::SshServer(const GvfsSession& session, Login login) : m_user(userName())
{
    m_folder = makeTempFolder("corvane-sshd-");
    fs::create_directories("/run/sshd");
    const fs::path hostKey = m_folder / "host_key";
    if (run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", hostKey.string()}) != 0) {
        m_skipReason = "ssh-keygen failed";
        return;
    }
    fs::copy_file(session.clientPublicKey(), m_folder / "authorized_keys");
    m_port = freePort();
    if (login == Login::password) {
        if (getuid() != 0) {
            m_skipReason = "a throwaway account needs root";
            return;
        }
        // The account name includes the port, so two servers on different ports do not collide.
        m_user = "corvt" + std::to_string(m_port);
        if (run({"useradd", "-M", "-N", "-s", "/bin/sh", m_user}) != 0) {
            m_skipReason = "useradd failed";
            return;
        }
        // Set right after useradd, so the destructor deletes the account even if setting its
        // password fails.
        m_ownUser = true;
        const fs::path input = m_folder / "chpasswd";
        write(input, m_user + ":" + password + "\n");
        // chpasswd reads user:password lines from stdin, fed here by shell redirection from the
        // file.
        if (std::system(("chpasswd < " + input.string()).c_str()) != 0) {
            m_skipReason = "chpasswd failed";
            return;
        }
    }
    const std::string passwords = login == Login::password ? "yes" : "no";
    write(m_folder / "sshd_config",
          "Port " + std::to_string(m_port) + "\nListenAddress 127.0.0.1\nHostKey " + hostKey.string()
              + "\nAuthorizedKeysFile " + (m_folder / "authorized_keys").string() + "\nPidFile "
              + (m_folder / "sshd.pid").string()
              + "\nStrictModes no\nUsePAM no\nPasswordAuthentication " + passwords
              + "\nKbdInteractiveAuthentication no\n"
                "PermitRootLogin prohibit-password\nSubsystem sftp internal-sftp\nMaxStartups 100\n");
    // -D keeps sshd in the foreground, so m_pid is the listener. -e sends its log to stderr, which
    // spawn sends to sshd.log.
    m_pid = spawn({"/usr/sbin/sshd", "-D", "-e", "-f", (m_folder / "sshd_config").string()},
                  (m_folder / "sshd.log").c_str());
    // Ready means a TCP connect to the port succeeds within 10 s.
    if (m_pid < 0 || !waitFor([this] { return accepts(m_port); }))
        m_skipReason = "sshd did not start (see " + (m_folder / "sshd.log").string() + ")";
}

SshServer::~SshServer()
{
    // Stopped processes would not act on SIGTERM until continued, so they are resumed first. Then
    // every child, the listener and the account are removed.
    continueSessions();
    for (int pid : descendants(m_pid))
        kill(pid, SIGTERM);
    end(m_pid);
    if (m_ownUser)
        run({"userdel", "-f", m_user});
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

std::string SshServer::uri(const fs::path& folder) const
{
    return "sftp://" + m_user + "@127.0.0.1:" + std::to_string(m_port) + folder.string();
}

void SshServer::stopSessions()
{
    // Freezes only the processes below the listener, so new connections are still accepted. The
    // list is kept so continueSessions() resumes exactly these.
    m_stopped = descendants(m_pid);
    for (int pid : m_stopped)
        kill(pid, SIGSTOP);
}

void SshServer::continueSessions()
{
    for (int pid : m_stopped)
        kill(pid, SIGCONT);
    m_stopped.clear();
}

// Each 5 ms tick records the gap since the previous tick. Ticks at 5, 10 and 260 ms leave
// m_longest at 250, which measures how long the event loop was held up.
StallMeter::StallMeter()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    });
    reset();
    m_timer.start(5);
}

void StallMeter::reset()
{
    // Restarts the clock and sets m_last to 0, so the next gap is measured from this moment.
    m_clock.start();
    m_last = 0;
    m_longest = 0;
}

}  // namespace corvane::test
