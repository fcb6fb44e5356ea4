"""Launch with a path argument, let another application ask the desktop's
file manager service to show /etc/passwd, then switch the language in the
Settings window and read a menu title in Japanese."""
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
        # /etc has more rows than the tree is read for; the title names the selection.
        wait_until(lambda: app.find(role="frame").name.startswith("passwd ·"), what="passwd selected after ShowItems")

        app.focus_window()
        app.key("ctrl+comma")
        settings = app.find(role="dialog", name="Settings")
        # A combo box is named by its current entry; the language one lists 日本語.
        picker = app.find(role="combo box", root=settings,
                          predicate=lambda n: bool(app.find_all(role="list item", name="日本語", root=n)))
        app.click(picker)
        app.choose_menu_entry(1)  # the open list starts on "System"; 日本語 is next
        bar = app.find(role="menu bar")
        wait_until(lambda: "編集(E)" in [bar.getChildAtIndex(i).name for i in range(bar.childCount)],
                   what="the Edit menu titled in Japanese")
    finally:
        app.close()


run(journey)
