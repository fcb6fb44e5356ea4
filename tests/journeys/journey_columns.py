"""Switch a pane to columns, walk three levels with the arrow keys, then
Ctrl+P to a deep file: Return selects it in its folder."""
from atspi import App, is_selected, run, wait_until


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
        for level in ("two", "three", "deep-note.txt"):
            app.key("Right")
            wait_until(lambda: any(i.name == level for i in app.find_all(role="list item", root=left,
                                                                       predicate=is_selected)),
                       what=f"{level} selected after Right")

        app.key("ctrl+p")
        app.find(role="text", name="Find", root=left)
        app.type("othertxt")
        wait_until(lambda: app.find_all(name="other.txt", root=left, predicate=lambda n: n.getRoleName() == "list item"),
                   what="the result listed")
        app.key("Return")
        wait_until(lambda: any(i.name == "other.txt" for i in app.find_all(root=left, predicate=is_selected)),
                   what="other.txt selected in its folder")
    finally:
        app.close()


run(journey)
