"""Switch a pane to Icons on a folder of pictures: their thumbnails are drawn
in the grid and land in the desktop's shared thumbnail cache, where GIO takes
them as valid thumbnails of the files."""
import hashlib
import os
import subprocess
import tempfile
import urllib.parse

from atspi import App, JourneyFailure, run, wait_until

PICTURES = {"red.png": "#FF0000", "green.jpg": "#00FF00", "blue picture.png": "#0000FF"}


def cached_thumbnail(fixture, path):
    """Where the shared cache keeps the 128-px thumbnail of `path`."""
    uri = "file://" + urllib.parse.quote(path, safe="/!$&'()*+,:=@~")
    name = hashlib.md5(uri.encode()).hexdigest() + ".png"
    return os.path.join(fixture.home, ".cache", "thumbnails", "normal", name), uri


def gio_says_valid(fixture, uri):
    env = dict(os.environ, HOME=fixture.home)
    env.pop("XDG_CACHE_HOME", None)
    out = subprocess.run(["gio", "info", "-a", "thumbnail::path,thumbnail::is-valid", uri],
                         env=env, capture_output=True, text=True).stdout
    return "thumbnail::is-valid: TRUE" in out


def red_pixels(app):
    """How many pure red pixels the screen shows."""
    with tempfile.NamedTemporaryFile(suffix=".png") as shot:
        app.screenshot(shot.name)
        histogram = subprocess.run(["convert", shot.name, "-format", "%c", "histogram:info:-"],
                                   capture_output=True, text=True).stdout
    for line in histogram.splitlines():
        if "#FF0000" in line.upper():
            return int(line.split(":")[0].strip())
    return 0


def journey(fixture):
    fixture.make(["pics/"])
    pics = fixture.path("pics")
    for name, colour in PICTURES.items():
        subprocess.run(["convert", "-size", "400x300", f"xc:{colour}", os.path.join(pics, name)], check=True)
    app = App(fixture, args=[pics])
    try:
        left = app.find(name="Left Pane")
        app.find(role="table cell", name="red.png", root=left)
        before = red_pixels(app)
        app.click(app.find(name="Icon View", root=left))
        grid = app.find(name="Icons", root=left)
        wait_until(lambda: app.find_all(role="list item", name="red.png", root=grid), what="the grid's items")
        for name in PICTURES:
            path, uri = cached_thumbnail(fixture, os.path.join(pics, name))
            wait_until(lambda: os.path.exists(path), what=f"the thumbnail of {name} in the shared cache")
            if os.stat(path).st_mode & 0o777 != 0o600:
                raise JourneyFailure(f"the thumbnail of {name} is readable by others")
            wait_until(lambda: gio_says_valid(fixture, uri), what=f"GIO taking the thumbnail of {name}")
        # The red picture's thumbnail is drawn: a block of pure red appears.
        wait_until(lambda: red_pixels(app) > before + 5000, what="the red thumbnail drawn")
    finally:
        app.close()


run(journey)
