"""F8 a file, open the Trash place, restore it: it is back in its folder."""
import os

import pyatspi

from atspi import App, role_name, run, states, wait_until


def journey(fixture):
    fixture.make(["docs/", "docs/letter.txt", "docs/keep.txt"])
    app = App(fixture, args=[fixture.path("docs")])
    try:
        left = app.find(name="Left Pane")
        app.click(app.find(role="table cell", name="letter.txt", root=left))
        app.key("F8")
        app.click(app.find(role="push button", name="Move to Trash"))
        wait_until(lambda: not os.path.exists(fixture.path("docs/letter.txt")), what="the file trashed")

        sidebar = app.find(name="Sidebar")
        app.click(app.find(name="Trash", root=sidebar, predicate=lambda n: n.getRoleName() == "list item"))
        # The tab's own list of the trash folder stays in the tree, hidden.
        table = app.find(role="table", name="Trashed Items", root=left)
        # The tab is titled after the place, and nothing can be made in it.
        app.find(name="Trash", root=left, predicate=lambda n: role_name(n) != "list item")
        new_folder = app.find(name="New Folder", root=left)
        wait_until(lambda: not states(new_folder).contains(pyatspi.STATE_ENABLED), what="New Folder disabled")
        trashed = app.find(role="table cell", name="letter.txt", root=table)
        app.click(trashed)
        app.click(app.find(role="push button", name="Restore", root=left))
        wait_until(lambda: os.path.exists(fixture.path("docs/letter.txt")), what="the file restored")
        assert not os.listdir(fixture.path(".local/share/Trash/info"))
    finally:
        app.close()


run(journey)
