"""Ctrl+Shift+F, type a word: the file holding it is listed with its line, and
Return on it reveals it, selected, in its folder."""
from atspi import App, run, wait_until


def title(app):
    """The window title names the selected item of the active tab."""
    return app.find(role="frame").name


def journey(fixture):
    fixture.make(["docs/", "docs/deep/", "docs/readme.txt"])
    with open(fixture.path("docs/deep/plan.txt"), "w") as f:
        f.write("first line\nthe walrus line\n")
    with open(fixture.path("docs/readme.txt"), "w") as f:
        f.write("nothing to see\n")
    app = App(fixture, args=[fixture.path("docs")])
    try:
        left = app.find(name="Left Pane")
        app.click(app.find(role="table cell", name="readme.txt", root=left))
        app.key("ctrl+shift+f")
        app.click(app.find(name="Containing text", root=left))
        app.type("walrus")
        results = app.find(role="table", name="Search Results", root=left)
        app.find(role="table cell", name="the walrus line", root=results)
        found = app.find(role="table cell", name="plan.txt", root=results)
        assert not app.find_all(role="table cell", name="readme.txt", root=results)
        app.click(found)
        app.key("Return")
        wait_until(lambda: title(app).startswith("plan.txt ·"), what="plan.txt selected in its folder")
        # The tab is titled after the folder now.
        app.find(name="deep", root=left, predicate=lambda n: n.getRoleName() != "table cell")
    finally:
        app.close()


run(journey)
