"""Right-click a picture, Open With a test application: it receives the file.
Then F4 on a file no application takes: the chooser asks, and "Always use"
makes the chosen application the default."""
import os
import subprocess

from atspi import App, run, wait_until

RECORDER = """#!/bin/sh
out="$1"; shift
for a in "$@"; do printf '%s\\n' "$a" >> "$out"; done
"""


def install(fixture, app_id, mime, out):
    apps = fixture.path(".local/share/applications")
    os.makedirs(apps, exist_ok=True)
    script = fixture.path("record.sh")
    with open(script, "w") as f:
        f.write(RECORDER)
    os.chmod(script, 0o755)
    with open(os.path.join(apps, app_id + ".desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName=Recorder {app_id}\n"
                f"Exec={script} {out} %f\nMimeType={mime};\n")
    subprocess.run(["update-desktop-database", apps], check=True)


def recorded(out):
    if not os.path.exists(out):
        return []
    with open(out) as f:
        return f.read().splitlines()


def journey(fixture):
    fixture.make(["pictures/", "pictures/notes.gnumeric"])
    subprocess.run(["convert", "-size", "32x32", "xc:red", fixture.path("pictures/photo.png")], check=True)
    viewer_out, chosen_out = fixture.path("viewer.out"), fixture.path("chosen.out")
    install(fixture, "corvane-viewer", "image/png", viewer_out)
    # Only the chooser offers this one: it takes no type the files have.
    install(fixture, "corvane-chosen", "text/x-corvane-nothing", chosen_out)
    with open(fixture.path(".config/mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nimage/png=corvane-viewer.desktop\n")

    app = App(fixture, args=[fixture.path("pictures")])
    try:
        left = app.find(name="Left Pane")
        photo = app.find(role="table cell", name="photo.png", root=left)
        app.click(photo)
        app.click(photo, button=3)
        # "Open With" leads the item menu; its first entry is the default.
        app.choose_menu_entry(1)
        app.key("Return")
        wait_until(lambda: recorded(viewer_out) == [fixture.path("pictures/photo.png")], what="the viewer got the file")

        app.click(app.find(role="table cell", name="notes.gnumeric", root=left))
        app.key("F4")
        chooser = app.find(role="dialog", name="Choose an Application")
        app.find(role="text", name="Filter Applications", root=chooser)
        app.type("corvane-chosen")
        app.click(app.find(role="check box", name="Always use for this kind of file", root=chooser))
        app.click(app.find(role="push button", name="Open", root=chooser))
        wait_until(lambda: recorded(chosen_out) == [fixture.path("pictures/notes.gnumeric")],
                   what="the chosen application got the file")
        default = subprocess.run(["xdg-mime", "query", "default", "application/x-gnumeric"], capture_output=True,
                                 text=True, env={**os.environ, "HOME": fixture.home,
                                                 "XDG_CONFIG_HOME": fixture.path(".config"),
                                                 "XDG_DATA_HOME": fixture.path(".local/share")})
        assert default.stdout.strip() == "corvane-chosen.desktop", default.stdout
    finally:
        app.close()


run(journey)
