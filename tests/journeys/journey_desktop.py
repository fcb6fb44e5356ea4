"""Launch with a path argument, then another application asks the desktop's
file manager service to show /etc/passwd: it is shown selected in its folder."""
import subprocess

from atspi import App, is_selected, run, wait_until


def selected_names(app):
    return {cell.name for cell in app.find_all(role="table cell", predicate=is_selected)}


def journey(fixture):
    fixture.make(["inbox/", "inbox/letter.txt", "inbox/bill.pdf"])
    app = App(fixture, args=[fixture.path("inbox/letter.txt")])
    try:
        wait_until(lambda: "letter.txt" in selected_names(app), what="letter.txt selected at launch")
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
                        "--object-path", "/org/freedesktop/FileManager1",
                        "--method", "org.freedesktop.FileManager1.ShowItems",
                        "['file:///etc/passwd']", ""], check=True, capture_output=True, timeout=10)
        wait_until(lambda: "passwd" in selected_names(app), what="passwd selected after ShowItems")
    finally:
        app.close()


run(journey)
