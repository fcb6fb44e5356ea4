"""Copy one large file with F5: the pane shows the copy's progress by bytes
and a Cancel button; Cancel stops it and leaves nothing behind."""
import os

from atspi import App, is_showing, run, wait_until

SIZE = 1 << 30


def write_large_file(path):
    chunk = b"\xab" * (1 << 20)
    with open(path, "wb") as f:
        for _ in range(SIZE // len(chunk)):
            f.write(chunk)


def journey(fixture):
    fixture.make(["work/", "Documents/"])
    write_large_file(fixture.path("work/large.bin"))
    # Each 16 MiB chunk of the copy waits 150 ms: about 10 s for the file.
    app = App(fixture, args=[fixture.path("work")],
              env={"LD_PRELOAD": os.environ["CORVANE_SLOW_COPY_LIB"], "CORVANE_SLOW_COPY_MS": "150"})
    try:
        left = app.find(name="Left Pane")
        app.click(app.find(role="table cell", name="large.bin", root=left))
        app.key("F5")

        # One item, yet its progress shows, counted in bytes.
        def moving_bar():
            for bar in app.find_all(role="progress bar", root=left, predicate=is_showing):
                if bar.queryValue().currentValue > 0 and " of " in bar.name:
                    return bar
            return None

        wait_until(moving_bar, what="the copy's progress shown in bytes")
        cancel = app.find(role="push button", name="Cancel", root=left, predicate=is_showing)
        assert not os.path.exists(fixture.path("Documents/large.bin")), "the copy ended before it could be cancelled"

        app.click(cancel)
        documents = fixture.path("Documents")
        wait_until(lambda: os.listdir(documents) == [], what="nothing left of the cancelled copy")
        wait_until(lambda: not app.find_all(role="progress bar", root=left, predicate=is_showing),
                   what="the progress gone")
        assert os.path.getsize(fixture.path("work/large.bin")) == SIZE
    finally:
        app.close()


run(journey)
