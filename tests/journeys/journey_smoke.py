"""The app starts, shows both panes and lists the home folder by bytes, with
hidden characters in names shown visibly. Its settings file is a FIFO, which
must not hang start-up (nor be replaced)."""
import os
import stat

from atspi import App, run, wait_until


def journey(fixture):
    fixture.make(["docs/", "docs/a.txt", "b.txt", "invoice\u202efdp.exe"])
    settings = fixture.path(".config/Corvane/Corvane.conf")
    os.makedirs(os.path.dirname(settings))
    os.mkfifo(settings)
    app = App(fixture)
    try:
        wait_until(lambda: {"docs", "b.txt", "invoice<U+202E>fdp.exe"} <= set(app.names("table cell")),
                   what="the home folder listed")
    finally:
        app.close()
    assert stat.S_ISFIFO(os.lstat(settings).st_mode), "the settings FIFO was replaced"


run(journey)
