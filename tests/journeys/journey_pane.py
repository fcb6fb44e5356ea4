"""One pane by keyboard: open a folder by typing its name, filter it, go
back, open a second tab and switch between the tabs."""
from atspi import App, is_selected, run, wait_until


def pane(app, name):
    return app.find(name=name, predicate=lambda n: n.getRoleName() in ("panel", "filler", "unknown"))


def cells(app, root):
    return {cell.name for cell in app.find_all(role="table cell", root=root)}


def journey(fixture):
    fixture.make(["alpha/", "alpha/inner.txt", "alpha/other.md", "beta/", "beta/b.txt", "notes.txt"])
    app = App(fixture, args=[fixture.home])
    try:
        left = pane(app, "Left Pane")
        wait_until(lambda: {"alpha", "beta", "notes.txt"} <= cells(app, left), what="the home folder listed")

        # Focus the list on a row, then type-ahead to "alpha" and open it.
        app.click(app.find(role="table cell", name="notes.txt", root=left))
        app.type("al")
        wait_until(lambda: any(c.name == "alpha" for c in app.find_all(role="table cell", root=left,
                                                                      predicate=is_selected)),
                   what="alpha selected by typing")
        app.key("Return")
        wait_until(lambda: {"inner.txt", "other.md"} <= cells(app, left) and "notes.txt" not in cells(app, left),
                   what="alpha opened")

        # Filter: only the matching row stays; Escape brings the others back.
        app.key("ctrl+f")
        app.find(role="text", name="Filter", root=left)
        app.type("inn")
        wait_until(lambda: "inner.txt" in cells(app, left) and "other.md" not in cells(app, left),
                   what="the filter applied")
        app.key("Escape")
        wait_until(lambda: {"inner.txt", "other.md"} <= cells(app, left), what="the filter closed")

        # Back to the home folder.
        app.key("alt+Left")
        wait_until(lambda: {"alpha", "beta", "notes.txt"} <= cells(app, left), what="back in the home folder")

        # A second tab on beta, then back to the first tab.
        app.click(app.find(role="table cell", name="notes.txt", root=left))
        app.key("ctrl+t")
        app.type("be")
        app.key("Return")
        wait_until(lambda: "b.txt" in cells(app, left) and "notes.txt" not in cells(app, left),
                   what="the new tab opened beta")
        tabs = app.find(name="Tabs", root=left)
        first = app.find(name="home", root=tabs)
        app.click(first)
        wait_until(lambda: {"alpha", "beta", "notes.txt"} <= cells(app, left), what="the first tab shown again")
    finally:
        app.close()


run(journey)
