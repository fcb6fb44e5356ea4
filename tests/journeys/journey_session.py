"""Tabs come back after a quit: the left pane's tabs and the active one are
restored, a folder removed meanwhile opens its parent, and a folder given on
the command line opens beside the restored tabs."""
import shutil

from atspi import App, run, wait_until


def pane(app, name):
    return app.find(name=name, predicate=lambda n: n.getRoleName() in ("panel", "filler", "unknown"))


def cells(app, root):
    return {cell.name for cell in app.find_all(role="table cell", root=root)}


def quit_app(app):
    app.key("ctrl+q")
    wait_until(lambda: app.process.poll() is not None, what="the app to quit")


def journey(fixture):
    fixture.make(["alpha/", "alpha/a.txt", "beta/", "beta/inner/", "beta/inner/i.txt", "beta/b.txt", "gamma/",
                  "gamma/g.txt"])
    home = fixture.home
    app = App(fixture, args=[f"{home}/alpha", f"{home}/beta/inner"])
    try:
        left = pane(app, "Left Pane")
        wait_until(lambda: "i.txt" in cells(app, left), what="the second tab active")
        quit_app(app)
    finally:
        app.close()

    shutil.rmtree(f"{home}/beta/inner")
    app = App(fixture)
    try:
        left = pane(app, "Left Pane")
        wait_until(lambda: app.tab_titles(left) == ["alpha", "beta"], what="both tabs restored, the gone one at its parent")
        wait_until(lambda: "b.txt" in cells(app, left), what="the restored active tab listed")
        quit_app(app)
    finally:
        app.close()

    app = App(fixture, args=[f"{home}/gamma"])
    try:
        left = pane(app, "Left Pane")
        wait_until(lambda: app.tab_titles(left) == ["alpha", "beta", "gamma"],
                   what="the command line's folder beside the restored tabs")
        wait_until(lambda: "g.txt" in cells(app, left), what="the command line's folder active")
    finally:
        app.close()


run(journey)
