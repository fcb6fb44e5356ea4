"""Five tabs in the left pane at the window's first size: each tab and the
add button take a click (the strip's arrows bring hidden tabs into view, and
nothing else lies over them), and the keys step through the tabs."""
import pyatspi

from atspi import App, run, wait_until


def pane(app, name):
    return app.find(name=name, predicate=lambda n: n.getRoleName() in ("panel", "filler", "unknown"))


def cells(app, root):
    return {cell.name for cell in app.find_all(role="table cell", root=root)}


FOLDERS = ["first", "second", "third", "fourth", "fifth"]


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def right_edge(node):
    x, _y, width, _h = extents(node)
    return x + width


def journey(fixture):
    fixture.make([entry for folder in FOLDERS for entry in (f"{folder}/", f"{folder}/in-{folder}.txt")])
    app = App(fixture, args=[fixture.path(folder) for folder in FOLDERS])
    try:
        left = pane(app, "Left Pane")
        tabs = app.find(name="Tabs", root=left)

        def showing(folder):
            return f"in-{folder}.txt" in cells(app, left)

        wait_until(lambda: showing("fifth"), what="the last tab active")
        # Each tab is brought between the strip's arrows, where nothing
        # covers it, and then takes a click.
        earlier = app.find(name="Earlier Tabs", root=tabs)
        later = app.find(name="Later Tabs", root=tabs)
        for folder in FOLDERS:
            tab = app.find(role="push button", name=folder, root=tabs)
            for _ in range(2 * len(FOLDERS)):
                x, _y, width, _h = extents(tab)
                if x < right_edge(earlier):
                    app.click(earlier)
                elif x + width > extents(later)[0]:
                    app.click(later)
                else:
                    break
            app.click(tab)
            wait_until(lambda: showing(folder), what=f"a click on the {folder} tab")

        app.click(app.find(name="New Tab", root=left))
        wait_until(lambda: len(app.find_all(role="push button", name="fifth", root=tabs)) == 2,
                   what="a sixth tab from the add button")

        # Keys: Alt+1, Ctrl+Tab, Ctrl+Page Down, Ctrl+Shift+Tab, Ctrl+Page Up, Alt+9.
        app.click(app.find(role="table cell", name="in-fifth.txt", root=left))
        for key, folder in (("alt+1", "first"), ("ctrl+Tab", "second"), ("ctrl+Next", "third"),
                            ("ctrl+shift+Tab", "second"), ("ctrl+Prior", "first"), ("ctrl+Prior", "fifth"),
                            ("alt+3", "third")):
            app.key(key)
            wait_until(lambda: showing(folder), what=f"{key} showing the {folder} tab")
    finally:
        app.close()


run(journey)
