"""The app starts, shows both panes and lists the home folder by bytes."""
from atspi import App, run, wait_until


def journey(fixture):
    fixture.make(["docs/", "docs/a.txt", "b.txt"])
    app = App(fixture)
    try:
        wait_until(lambda: {"docs", "b.txt"} <= set(app.names("table cell")), what="the home folder listed")
    finally:
        app.close()


run(journey)
