"""One pane by keyboard: open a folder by typing its name, filter it, go
back, open a second tab and switch between the tabs, then type a path and
move through the opened folder's rows with End, Home and Page Down."""
from atspi import App, is_selected, run, wait_until


def pane(app, name):
    return app.find(name=name, predicate=lambda n: n.getRoleName() in ("panel", "filler", "unknown"))


def cells(app, root):
    return {cell.name for cell in app.find_all(role="table cell", root=root)}


def selected(app, root):
    """The names of the selected rows (their name cells)."""
    return {cell.name for cell in app.find_all(role="table cell", root=root, predicate=is_selected)
            if cell.name.endswith(".txt") or cell.name.endswith(".md")}


def journey(fixture):
    fixture.make(["alpha/", "alpha/inner.txt", "alpha/other.md", "beta/", "beta/b.txt", "notes.txt",
                  "gamma/", "gamma/g1.txt", "gamma/g2.txt", "gamma/g3.txt"])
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

        # Ctrl+L, a typed path and Return: once the folder opens, the keys
        # move in its list (End in the path field would only move the cursor).
        app.key("ctrl+l")
        app.key("ctrl+a")
        app.type(fixture.path("gamma"))
        app.key("Return")
        wait_until(lambda: {"g1.txt", "g2.txt", "g3.txt"} <= cells(app, left), what="gamma opened from the path")
        for key, row in (("End", "g3.txt"), ("Home", "g1.txt"), ("Next", "g3.txt")):
            app.key(key)
            wait_until(lambda: selected(app, left) == {row}, what=f"{key} selecting {row}")
    finally:
        app.close()


run(journey)
