"""Drag rows from the list of the left pane into the right pane's list: a
plain drop moves them, a drop with Ctrl held copies; the disk says which.
Then the same from and onto the icon grid, and out of the column view."""
import os
import time

import pyatspi

from atspi import App, run, wait_until, xdotool


def cells(app, root):
    return {cell.name for cell in app.find_all(role="table cell", root=root)}


def drag(app, node, to, ctrl=False):
    """Presses on `node`, moves to the point `to` in steps as a hand does,
    and releases there; with `ctrl`, Ctrl is held from mid-way to the drop."""
    x, y = app.centre(node)
    tx, ty = to
    xdotool("mousemove", "--sync", x, y)
    xdotool("mousedown", 1)
    steps = 12
    try:
        for i in range(1, steps + 1):
            if ctrl and i == steps // 2:
                xdotool("keydown", "ctrl")
            xdotool("mousemove", "--sync", x + (tx - x) * i // steps, y + (ty - y) * i // steps)
            time.sleep(0.05)  # pacing, as a hand moves: the drag reads each step
        xdotool("mousemove", "--sync", tx + 2, ty + 2)
        time.sleep(0.1)
    finally:
        xdotool("mouseup", 1)
        if ctrl:
            xdotool("keyup", "ctrl")


def journey(fixture):
    fixture.make(["moved.txt", "copied.txt", "stays.txt", "from-grid.txt", "from-columns.txt", "Documents/", "Documents/already.txt"])
    app = App(fixture, args=[fixture.home])
    try:
        left = app.find(name="Left Pane")
        right = app.find(name="Right Pane")
        wait_until(lambda: {"moved.txt", "copied.txt"} <= cells(app, left), what="the home folder listed")
        wait_until(lambda: "already.txt" in cells(app, right), what="Documents listed in the right pane")
        table = app.find(role="table", root=right)
        extents = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # The empty area below the rows stands for the folder shown.
        below = (extents.x + extents.width // 3, extents.y + extents.height - 30)

        drag(app, app.find(role="table cell", name="moved.txt", root=left), below)
        wait_until(lambda: os.path.exists(fixture.path("Documents/moved.txt"))
                   and not os.path.exists(fixture.path("moved.txt")), what="moved.txt moved by a plain drop")
        wait_until(lambda: "moved.txt" in cells(app, right), what="moved.txt shown in the right pane")

        drag(app, app.find(role="table cell", name="copied.txt", root=left), below, ctrl=True)
        wait_until(lambda: os.path.exists(fixture.path("Documents/copied.txt")), what="copied.txt copied")
        if not os.path.exists(fixture.path("copied.txt")):
            raise AssertionError("a drop with Ctrl moved copied.txt instead of copying it")
        if not os.path.exists(fixture.path("stays.txt")) or os.path.exists(fixture.path("Documents/stays.txt")):
            raise AssertionError("a row that was not dragged was moved")

        # The left pane as icons: an item drags out of the grid, and a row
        # dropped on the grid's empty area lands in its folder.
        app.click(app.find(name="Icon View", root=left))
        grid = app.find(name="Icons", root=left)
        item = app.find(role="list item", name="from-grid.txt", root=grid)
        drag(app, item, below)
        wait_until(lambda: os.path.exists(fixture.path("Documents/from-grid.txt"))
                   and not os.path.exists(fixture.path("from-grid.txt")), what="from-grid.txt moved out of the grid")
        extents = grid.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        empty = (extents.x + extents.width - 30, extents.y + extents.height - 30)
        drag(app, app.find(role="table cell", name="already.txt", root=right), empty)
        wait_until(lambda: os.path.exists(fixture.path("already.txt"))
                   and not os.path.exists(fixture.path("Documents/already.txt")), what="already.txt dropped on the grid")

        # The column view drags its rows too.
        app.click(app.find(name="Column View", root=left))
        row = app.find(role="list item", name="from-columns.txt", root=left)
        drag(app, row, below)
        wait_until(lambda: os.path.exists(fixture.path("Documents/from-columns.txt"))
                   and not os.path.exists(fixture.path("from-columns.txt")), what="from-columns.txt dragged out of the columns")
    finally:
        app.close()


run(journey)
