"""Drives the built app in a real X server and reads it back through AT-SPI.

Each journey imports this module, builds a fixture folder, starts the app
with `App(...)`, then acts with xdotool (keys, clicks) and checks what the
accessibility tree and the disk say, waiting on conditions with deadlines.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

DEFAULT_TIMEOUT = 15.0


class JourneyFailure(Exception):
    pass


def wait_until(condition, timeout=DEFAULT_TIMEOUT, what="condition", interval=0.05):
    """Polls `condition` until it returns a truthy value, which is returned."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # the tree changes under us while we read it
            last_error = error
        time.sleep(interval)
    raise JourneyFailure(f"timed out waiting for {what}" + (f" (last error: {last_error})" if last_error else ""))


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout.strip()


def role_name(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def walk(node, depth=0, max_depth=60):
    """Yields every node below `node` (depth first), skipping dead ones."""
    if node is None or depth > max_depth:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    # Huge tables expose every cell; only their first rows matter here.
    limit = min(count, 400)
    for i in range(limit):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, max_depth)


def states(node):
    try:
        return node.getState()
    except Exception:
        return None


def is_showing(node):
    s = states(node)
    return s is not None and s.contains(pyatspi.STATE_SHOWING)


def is_selected(node):
    s = states(node)
    return s is not None and s.contains(pyatspi.STATE_SELECTED)


class Fixture:
    """A private HOME (settings, trash) and a folder tree for one journey."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="corvane-journey-")
        self.home = os.path.join(self.root, "home")
        os.makedirs(os.path.join(self.home, ".config"))
        os.makedirs(os.path.join(self.home, ".local", "share"))

    def path(self, relative):
        return os.path.join(self.home, relative)

    def make(self, entries):
        """Creates `entries` below HOME: names ending in "/" are folders."""
        for entry in entries:
            full = os.path.join(self.home, entry)
            if entry.endswith("/"):
                os.makedirs(full, exist_ok=True)
            else:
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "wb") as f:
                    f.write(b"x" * 10)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class App:
    def __init__(self, fixture, args=(), env=None, language=None):
        self.fixture = fixture
        environment = dict(os.environ)
        environment.update({
            "HOME": fixture.home,
            "XDG_CONFIG_HOME": os.path.join(fixture.home, ".config"),
            "XDG_DATA_HOME": os.path.join(fixture.home, ".local", "share"),
            "XDG_STATE_HOME": os.path.join(fixture.home, ".local", "state"),
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        environment.pop("QT_QPA_PLATFORM", None)
        if language:
            environment["LANGUAGE"] = language
        if env:
            environment.update(env)
        # The X server of xvfb-run may still be coming up on a busy machine.
        wait_until(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True).returncode == 0,
                   timeout=20, what="the X server")
        binary = os.environ["CORVANE_BIN"]
        self.process = subprocess.Popen([binary, *map(str, args)], env=environment, cwd=fixture.home)
        self.node = wait_until(self._find_app, timeout=30, what="the app on the accessibility bus")
        self.window_id = wait_until(self._find_window, timeout=15, what="the app's X window")
        self.focus_window()

    def _find_app(self):
        if self.process.poll() is not None:
            raise JourneyFailure(f"the app exited with {self.process.returncode}")
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid and app.childCount > 0:
                    return app
            except Exception:
                continue
        return None

    def _find_window(self):
        try:
            ids = xdotool("search", "--onlyvisible", "--pid", self.process.pid).split()
        except subprocess.CalledProcessError:
            return None
        return ids[0] if ids else None

    def focus_window(self):
        xdotool("windowfocus", "--sync", self.window_id)

    # --- Reading the tree.
    def find_all(self, role=None, name=None, predicate=None, root=None):
        found = []
        for node in walk(root or self.node):
            if role is not None and role_name(node) != role:
                continue
            if name is not None:
                try:
                    if node.name != name:
                        continue
                except Exception:
                    continue
            if predicate is not None and not predicate(node):
                continue
            found.append(node)
        return found

    def find(self, role=None, name=None, predicate=None, root=None, timeout=DEFAULT_TIMEOUT):
        description = f"{role or 'node'} named {name!r}" if name is not None else (role or "node")

        def first():
            nodes = self.find_all(role, name, predicate, root)
            return nodes[0] if nodes else None

        return wait_until(first, timeout=timeout, what=description)

    def names(self, role, root=None):
        return [n.name for n in self.find_all(role=role, root=root)]

    # --- Acting.
    def key(self, *keys):
        """Sends key chords such as "ctrl+l", "Return", "alt+Left" to the
        window that has the focus (a dialog, once one is open)."""
        xdotool("key", "--clearmodifiers", "--delay", "40", *keys)

    def type(self, text):
        xdotool("type", "--delay", "30", text)

    def centre(self, node):
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    def windows(self):
        """The app's mapped X windows: its main window, dialogs, open menus."""
        try:
            return set(xdotool("search", "--onlyvisible", "--pid", self.process.pid).split())
        except subprocess.CalledProcessError:
            return set()

    def tab_titles(self, pane):
        """The titles of `pane`'s tabs, in order: each tab is a button named
        by its title, followed by its close button; the strip's scroll buttons
        are in the tree even while hidden."""
        tabs = self.find(name="Tabs", root=pane)
        buttons = [n.name for n in self.find_all(root=tabs) if n.getRoleName() in ("push button", "toggle button")]
        return [name for name in buttons
                if name and not name.startswith("Close") and name not in ("New Tab", "Earlier Tabs", "Later Tabs")]

    def click(self, node, button=1, repeat=1):
        # What was open before, so that a menu the click opens can be told apart.
        self._windows_before_click = self.windows()
        x, y = self.centre(node)
        xdotool("mousemove", "--sync", x, y)
        xdotool("click", "--repeat", repeat, "--delay", "80", button)

    def do_action(self, node, name=None):
        """Runs the node's accessible action (press, toggle...)."""
        action = node.queryAction()
        for i in range(action.nActions):
            if name is None or action.getName(i) == name:
                action.doAction(i)
                return
        raise JourneyFailure(f"{node.name!r} has no action {name!r}")

    def choose_menu_entry(self, position):
        """Picks the entry at `position` (1 for the first, separators not
        counted) of the context menu just opened, with the keyboard: Qt does
        not put popup menus in the accessibility tree."""
        # The menu the last click opened takes the keyboard once it is mapped.
        before = getattr(self, "_windows_before_click", set())
        wait_until(lambda: self.windows() - before, what="the menu")
        xdotool("key", "--delay", "60", *(["Down"] * position), "Return")

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], check=True)

    def close(self):
        # Called from a journey's `finally`: keep a picture of a failure first.
        shot = os.environ.get("CORVANE_JOURNEY_SHOT")
        if shot and sys.exc_info()[0] is not None and self.process.poll() is None:
            subprocess.run(["import", "-window", "root", shot])
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()


def run(journey):
    """Runs `journey(fixture)` and exits non-zero with a message on failure."""
    fixture = Fixture()
    try:
        journey(fixture)
    except Exception as error:
        print(f"journey failed: {error}", file=sys.stderr)
        sys.exit(1)
    finally:
        fixture.cleanup()
    print("journey passed")
