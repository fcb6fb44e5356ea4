"""The first keys after a start with restored tabs reach the active pane's
list: Home selects its first row and F5 copies it to the other pane, with
either pane active at the last quit."""
import os

import pyatspi

from atspi import App, run, states, wait_until


def pane(app, name):
    return app.find(name=name, predicate=lambda n: n.getRoleName() in ("panel", "filler", "unknown"))


def cells(app, root):
    return {cell.name for cell in app.find_all(role="table cell", root=root)}


def list_focused(app, root):
    """Whether the pane's list (its table) has the keyboard focus."""
    for table in app.find_all(role="table", root=root):
        s = states(table)
        if s is not None and s.contains(pyatspi.STATE_FOCUSED):
            return True
    return False


def quit_app(app):
    app.key("ctrl+q")
    wait_until(lambda: app.process.poll() is not None, what="the app to quit")


def open_path(app, path):
    app.key("ctrl+l")
    app.key("ctrl+a")
    app.type(path)
    app.key("Return")


def journey(fixture):
    fixture.make(["alpha/", "alpha/a.txt", "beta/", "beta/b1.txt", "beta/b2.txt", "left-target/", "right-target/"])
    home = fixture.home
    # The left pane: alpha and beta (active) in tabs; the right pane: right-target.
    app = App(fixture, args=[f"{home}/alpha", f"{home}/beta"])
    try:
        left, right = pane(app, "Left Pane"), pane(app, "Right Pane")
        wait_until(lambda: "b1.txt" in cells(app, left), what="beta listed in the left pane")
        app.key("ctrl+Right")
        open_path(app, f"{home}/right-target")
        wait_until(lambda: not cells(app, right) & {"alpha", "beta"}, what="right-target open in the right pane")
        app.key("ctrl+Left")
        quit_app(app)
    finally:
        app.close()

    # Twice with the left pane active, as it was at the quit: b1.txt to the
    # right pane's folder; then with the right pane active, its first row
    # (none yet there, so it gets one first) goes to the left pane's folder.
    for attempt in (1, 2):
        app = App(fixture)
        try:
            left = pane(app, "Left Pane")
            wait_until(lambda: {"b1.txt", "b2.txt"} <= cells(app, left), what="the restored tab listed")
            wait_until(lambda: list_focused(app, left), what=f"the left list focused (start {attempt})")
            app.key("Home")
            app.key("F5")
            wait_until(lambda: os.path.exists(fixture.path("right-target/b1.txt")),
                       what=f"Home then F5 copying b1.txt (start {attempt})")
            os.remove(fixture.path("right-target/b1.txt"))
            if attempt == 2:
                # Leave the right pane active for the next start.
                app.key("ctrl+Right")
                fixture.make(["right-target/r.txt"])
                wait_until(lambda: "r.txt" in cells(app, pane(app, "Right Pane")), what="r.txt listed on the right")
                app.key("ctrl+Left")
                open_path(app, f"{home}/left-target")
                wait_until(lambda: not cells(app, left) & {"b1.txt", "b2.txt"}, what="left-target open on the left")
                app.key("ctrl+Right")
            quit_app(app)
        finally:
            app.close()

    app = App(fixture)
    try:
        right = pane(app, "Right Pane")
        wait_until(lambda: "r.txt" in cells(app, right), what="the right pane restored")
        wait_until(lambda: list_focused(app, right), what="the right list focused")
        app.key("Home")
        app.key("F5")
        wait_until(lambda: os.path.exists(fixture.path("left-target/r.txt")),
                   what="Home then F5 in the restored active right pane copying r.txt")
    finally:
        app.close()


run(journey)
