"""Right-click a file, rename it through the sheet, trash it with the
confirmation, then undo: the file is back under its new name. Then select two
files, filter one out and trash: only the one still shown goes, and the
confirmation names it."""
import os

from atspi import App, run, wait_until, xdotool


def journey(fixture):
    fixture.make(["work/", "work/draft.txt", "work/keep.txt"])
    app = App(fixture, args=[fixture.path("work")])
    try:
        left = app.find(name="Left Pane")
        cell = app.find(role="table cell", name="draft.txt", root=left)
        app.click(cell, button=3)
        # The item menu of one file with an empty clipboard: Open With, Copy
        # Path, Copy, Cut, Copy to Other Pane, Move to Other Pane, Duplicate,
        # Bulk Rename, Get Info, Preview, Rename...
        app.choose_menu_entry(11)
        app.find(role="dialog")
        app.key("ctrl+a")
        app.type("final.txt")
        app.key("Return")
        wait_until(lambda: os.path.exists(fixture.path("work/final.txt")), what="the file renamed on disk")
        assert not os.path.exists(fixture.path("work/draft.txt"))

        app.click(app.find(role="table cell", name="final.txt", root=left))
        app.key("Delete")
        app.click(app.find(role="push button", name="Move to Trash"))
        wait_until(lambda: not os.path.exists(fixture.path("work/final.txt")), what="the file trashed")
        trashed = fixture.path(".local/share/Trash/files/final.txt")
        wait_until(lambda: os.path.exists(trashed), what="the file in the trash")

        # Without a window manager nothing gives the focus back once a dialog closes.
        app.focus_window()
        app.key("ctrl+z")
        wait_until(lambda: os.path.exists(fixture.path("work/final.txt")), what="the trash undone")
        assert not os.path.exists(trashed)
        wait_until(lambda: app.find_all(role="table cell", name="final.txt", root=left), what="the file listed again")

        # A selected file the filter hides is no longer acted on.
        app.click(app.find(role="table cell", name="keep.txt", root=left))
        xdotool("keydown", "ctrl")
        app.click(app.find(role="table cell", name="final.txt", root=left))
        xdotool("keyup", "ctrl")
        app.key("ctrl+f")
        app.type("final")
        wait_until(lambda: not app.find_all(role="table cell", name="keep.txt", root=left), what="keep.txt filtered out")
        app.key("Return")
        app.key("Delete")
        app.find(role="dialog", name="Move “final.txt” to Trash?")
        app.click(app.find(role="push button", name="Move to Trash"))
        wait_until(lambda: not os.path.exists(fixture.path("work/final.txt")), what="the shown file trashed")
        assert os.path.exists(fixture.path("work/keep.txt")), "the hidden file must stay"
    finally:
        app.close()


run(journey)
