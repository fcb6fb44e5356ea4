"""Switch a pane to columns, walk three levels with the arrow keys (each
selected row reported SELECTED to accessibility tools), then Ctrl+P to a deep
file: Return selects it in its folder."""
from atspi import App, is_selected, run, wait_until


def title(app):
    """The window title names the selected item of the active tab."""
    return app.find(role="frame").name


def reported_selected(app, root, name):
    """The row named `name` is in the SELECTED state (and no other row of that name is not)."""
    rows = app.find_all(role="list item", name=name, root=root)
    return rows and all(is_selected(row) for row in rows)


def journey(fixture):
    fixture.make(["one/", "one/two/", "one/two/three/", "one/two/three/deep-note.txt", "one/two/three/other.txt",
                  "zeta.txt"])
    app = App(fixture, args=[fixture.home])
    try:
        left = app.find(name="Left Pane")
        app.find(role="table cell", name="one", root=left)
        app.click(app.find(name="Column View", root=left))
        # The first column lists the folder; Down selects "one", Right walks in.
        wait_until(lambda: app.find_all(role="list item", name="one", root=left), what="the column view")
        app.click(app.find(role="list item", name="one", root=left))
        wait_until(lambda: title(app).startswith("one ·"), what="one selected")
        wait_until(lambda: reported_selected(app, left, "one"), what="one reported selected")
        for level in ("two", "three", "deep-note.txt"):
            app.key("Right")
            wait_until(lambda: title(app).startswith(level + " ·"), what=f"{level} selected after Right")
            wait_until(lambda: reported_selected(app, left, level), what=f"{level} reported selected")

        app.key("ctrl+p")
        app.find(role="text", name="Search files (under current folder)", root=left)
        app.type("othertxt")
        # The count follows the ranking of the whole query, which runs off the UI thread.
        wait_until(lambda: app.find_all(role="label", name="1 item", root=left), what="the one result ranked")
        app.key("Return")
        wait_until(lambda: title(app).startswith("other.txt ·"), what="other.txt selected in its folder")
    finally:
        app.close()


run(journey)
