"""Connect to Server from the sidebar: a private sshd on 127.0.0.1 with a key
login through ssh-agent; the server's folder lists in the left pane, and F5
copies a file from it to the local folder in the right pane, byte for byte."""
import os
import socket
import subprocess
import tempfile

from atspi import App, run, wait_until


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """sshd and ssh-agent for one journey; GVfs (started by the session bus on
    demand) reaches the agent through the bus's activation environment."""

    def __init__(self, runtime):
        self.folder = tempfile.mkdtemp(prefix="corvane-sshd-")
        self.port = free_port()
        key = os.path.join(self.folder, "client")
        host = os.path.join(self.folder, "host")
        for path in (key, host):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", path], check=True)
        config = os.path.join(self.folder, "sshd_config")
        with open(config, "w") as f:
            f.write(f"Port {self.port}\nListenAddress 127.0.0.1\nHostKey {host}\n"
                    f"AuthorizedKeysFile {key}.pub\nPidFile {self.folder}/pid\nStrictModes no\nUsePAM no\n"
                    "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                    "Subsystem sftp internal-sftp\n")
        os.makedirs("/run/sshd", exist_ok=True)
        self.sshd = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", config], stderr=subprocess.DEVNULL)
        self.agent_socket = os.path.join(self.folder, "agent")
        self.agent = subprocess.Popen(["ssh-agent", "-D", "-a", self.agent_socket], stdout=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(self.agent_socket), what="ssh-agent")
        subprocess.run(["ssh-add", "-q", key], env={**os.environ, "SSH_AUTH_SOCK": self.agent_socket}, check=True)
        subprocess.run(["dbus-update-activation-environment", f"SSH_AUTH_SOCK={self.agent_socket}",
                        f"XDG_RUNTIME_DIR={runtime}"], check=True)

        def accepts():
            with socket.socket() as s:
                return s.connect_ex(("127.0.0.1", self.port)) == 0

        wait_until(accepts, what="sshd")

    def close(self):
        for process in (self.sshd, self.agent):
            process.terminate()
            process.wait(5)
        subprocess.run(["rm", "-rf", self.folder])


def journey(fixture):
    fixture.make(["work/", "Documents/", "remote/"])
    payload = bytes(range(256)) * 300
    with open(fixture.path("remote/report.bin"), "wb") as f:
        f.write(payload)
    runtime = tempfile.mkdtemp(prefix="corvane-runtime-")
    server = Server(runtime)
    app = None
    try:
        app = App(fixture, args=[fixture.path("work")], env={"XDG_RUNTIME_DIR": runtime})
        network = app.find(role="list", name="Network")
        app.click(app.find(role="list item", name="Connect to Server…", root=network))
        field = app.find(role="text", name="Server Address")
        app.click(field)
        user = os.environ.get("USER") or "root"
        uri = f"sftp://{user}@127.0.0.1:{server.port}{fixture.path('remote')}"
        app.type(uri)
        app.key("Return")

        left = app.find(name="Left Pane")
        cell = app.find(role="table cell", name="report.bin", root=left, timeout=30)
        app.click(cell)
        app.key("F5")
        copied = fixture.path("Documents/report.bin")

        def arrived():
            if not os.path.exists(copied):
                return False
            with open(copied, "rb") as f:
                return f.read() == payload

        wait_until(arrived, timeout=30, what="the file copied from the server, byte for byte")
        # The address is remembered under Network, beside Connect to Server….
        wait_until(lambda: len(app.find_all(role="list item", root=network)) >= 2, what="the server under Network")
    finally:
        if app:
            app.close()
        server.close()
        subprocess.run(["fusermount3", "-u", "-z", os.path.join(runtime, "gvfs")], stderr=subprocess.DEVNULL)
        subprocess.run(["rm", "-rf", runtime])


run(journey)
