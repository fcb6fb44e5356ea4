"""Open an item's context menu twice and walk through it with the keyboard as
a screen reader user would: every entry is announced by name and as enabled
both times, the entries only this menu has included. Then Show in
Folder on a search result opens the result's folder with it selected."""
import zipfile

import pyatspi
from gi.repository import GLib

from atspi import App, JourneyFailure, run, wait_until

# The menu of one archive in a folder, separators left out, as Down visits it.
ARCHIVE_MENU = ["Open With", "Copy Path", "Copy", "Cut", "Copy to Other Pane", "Move to Other Pane", "Duplicate",
                "Bulk Rename\u2026", "Get Info", "Preview", "Rename\u2026", "Move to Trash", "Compress", "Extract"]


class Announcements:
    """What a screen reader hears: the name and state of each menu entry as
    it takes the focus."""

    def __init__(self):
        self.heard = []
        pyatspi.Registry.registerEventListener(self._focused, "object:state-changed:focused")

    def _focused(self, event):
        if not event.detail1:
            return
        node = event.source
        try:
            role = node.getRoleName()
            if role not in ("menu item", "menu"):
                return
            state = node.getState()
            enabled = state.contains(pyatspi.STATE_ENABLED) and state.contains(pyatspi.STATE_SENSITIVE)
            self.heard.append((node.name, enabled))
        except Exception:
            self.heard.append(("", False))  # an entry the reader cannot read at all

    def next(self, what):
        """Waits for the next announcement and returns it."""
        count = len(self.heard)

        def arrived():
            context = GLib.MainContext.default()
            while context.iteration(False):
                pass
            return len(self.heard) > count

        wait_until(arrived, timeout=5, what=what)
        return self.heard[-1]


def read_menu(app, heard, cell, count, which):
    """Opens `cell`'s context menu and moves through its first `count`
    entries, returning what was announced for each."""
    app.click(cell)
    before = app.windows()
    app.click(cell, button=3)
    # Keys go to the menu only once its window is there.
    wait_until(lambda: app.windows() - before, what="the context menu")
    read = []
    for position in range(1, count + 1):
        app.key("Down")
        read.append(heard.next(f"entry {position} of {which}"))
    app.key("Escape")
    wait_until(lambda: not (app.windows() - before), what="the menu to close")
    return read


def journey(fixture):
    fixture.make(["docs/", "docs/report.txt"])
    with zipfile.ZipFile(fixture.path("docs/backup.zip"), "w") as archive:
        archive.writestr("inside.txt", "x")
    app = App(fixture, args=[fixture.path("docs")])
    try:
        # The accessibility bus is there once the app is.
        heard = Announcements()
        left = app.find(name="Left Pane")
        cell = app.find(role="table cell", name="backup.zip", root=left)
        expected = [(name, True) for name in ARCHIVE_MENU]
        for opening in (1, 2):
            read = read_menu(app, heard, cell, len(ARCHIVE_MENU), f"opening {opening} of the menu")
            if read != expected:
                raise JourneyFailure(f"opening {opening} announced {read}")

        # A search result's menu ends with Show in Folder: the result's
        # folder opens in a tab of its own with the result selected, and the
        # results stay in theirs.
        app.key("ctrl+shift+f")
        app.click(app.find(name="Name, e.g. *.txt", root=left))
        app.type("backup.zip")
        results = app.find(role="table", name="Search Results", root=left)
        found = app.find(role="table cell", name="backup.zip", root=results)
        read = read_menu(app, heard, found, len(ARCHIVE_MENU) + 1, "the search result's menu")
        if read[-1] != ("Show in Folder", True):
            raise JourneyFailure(f"the search result's menu announced {read}")
        app.click(found)
        app.click(found, button=3)
        app.choose_menu_entry(len(ARCHIVE_MENU) + 1)
        wait_until(lambda: app.find(role="frame").name.startswith("backup.zip \u00b7"),
                   what="backup.zip selected in its folder")
        titles = app.tab_titles(left)
        if len(titles) != 2 or titles[-1] != "docs":
            raise JourneyFailure(f"expected the search's tab and the folder's, found {titles}")
    finally:
        app.close()


run(journey)
