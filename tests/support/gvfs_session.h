#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QTimer>

namespace corvane::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// GVfs, sshd and udisks answer slowly on a busy machine: their tests wait up
// to 20 s by default, the events of the UI thread running meanwhile.
inline bool waitForGvfs(const std::function<bool()>& ready, int milliseconds = 20000)
{
    return waitUntil(ready, std::chrono::milliseconds(milliseconds));
}

// A private desktop session for GVfs, one per test process: a runtime folder
// (XDG_RUNTIME_DIR, where gvfsd-fuse mounts), an ssh agent holding a
// generated client key, and a session bus under which gvfsd starts on demand.
// The bus gets a PATH whose `ssh` keeps its known hosts in the session's
// folder and ignores the account's ~/.ssh/config (ssh reads those from the
// account's home, not $HOME), and checks host keys even on 127.0.0.1, so the
// host-key question is asked and the real ~/.ssh is never written.
//
// start() must run before anything in the process touches GIO: GIO picks its
// VFS and session bus once.
class GvfsSession {
public:
    static void start();
    static void stop();
    static GvfsSession* current();  // null before start() or when skipped

    // Why the session is missing (no sshd, no gvfsd, no dbus-daemon); empty when running.
    static const std::string& skipReason();

    const std::filesystem::path& folder() const { return m_folder; }
    const std::filesystem::path& runtimeDir() const { return m_runtime; }
    std::filesystem::path fuseRoot() const { return m_runtime / "gvfs"; }
    const std::filesystem::path& clientPublicKey() const { return m_clientKeyPub; }
    std::filesystem::path knownHosts() const { return m_folder / "known_hosts"; }
    // Drives: a private system bus with polkitd, udisksd and systemd-udevd
    // (started before the session bus, so GVfs's udisks2 monitor uses it).
    // Empty when running; otherwise which facility is missing.
    const std::string& drivesSkipReason() const { return m_drivesSkip; }
    // Attaches an ext4 image labelled `label` as a loop device through
    // udisks; returns the device ("/dev/loopN"), or empty with what went
    // wrong in `failure`.
    std::string attachImage(const std::string& label, std::string* failure = nullptr);
    // Empty while the kernel has a free loop device to give; otherwise why not.
    static std::string loopDevicesUnavailable();
    // Waits until udev has handled the devices' events.
    static void settleDevices();
    void detachImage(const std::string& device);

    ~GvfsSession();

private:
    GvfsSession() = default;
    std::string begin();
    std::string startDrives();

    std::filesystem::path m_folder;
    std::filesystem::path m_runtime;
    std::filesystem::path m_clientKeyPub;
    std::vector<int> m_pids;  // agent, system bus, polkitd, udisksd, udevd, session bus
    std::string m_drivesSkip;
};

// A private sshd on 127.0.0.1 that logs the current account in with the
// session's key. Its sftp subsystem is sshd's own.
class SshServer {
public:
    // With `password`, a throwaway account is made for the server's life
    // (root only) and logs in with `password` instead of a key.
    enum class Login { key, password };
    explicit SshServer(const GvfsSession& session, Login login = Login::key);
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    const std::string& skipReason() const { return m_skipReason; }
    int port() const { return m_port; }
    // "sftp://USER@127.0.0.1:PORT" followed by `folder` (absolute).
    std::string uri(const std::filesystem::path& folder = "/") const;
    const std::string& user() const { return m_user; }
    static constexpr const char* password = "corvane-Pw-1";

    // Stops (SIGSTOP) and continues every process serving a connection, so
    // the server stops answering without closing anything.
    void stopSessions();
    void continueSessions();

private:
    std::string m_skipReason;
    std::filesystem::path m_folder;
    int m_port = 0;
    int m_pid = -1;
    std::vector<int> m_stopped;
    std::string m_user;
    bool m_ownUser = false;  // made here, removed with the server
};

// Measures the longest wait of the thread's event loop between turns of a
// 5 ms timer while it lives (or since reset()).
class StallMeter {
public:
    StallMeter();
    void reset();
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// A temporary folder, removed with everything in it when the value goes.
std::filesystem::path makeTempFolder(const char* prefix);

}  // namespace corvane::test
