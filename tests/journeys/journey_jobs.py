"""F5 of two large files, one after the other: both go into the transfers
panel (the second waits for the disk); Pause in the panel stops the first
one's bytes from growing, Resume carries on, and both arrive byte-identical."""
import filecmp
import glob
import os
import time

from atspi import App, is_showing, run, wait_until

SIZE = 384 << 20


def write_large_file(path, byte):
    chunk = bytes([byte]) * (1 << 20)
    with open(path, "wb") as f:
        for _ in range(SIZE // len(chunk)):
            f.write(chunk)


def partial_size(folder):
    """The size of the copy in progress (a hidden temporary file), or None."""
    names = glob.glob(os.path.join(folder, ".cvcopy-*"))
    return os.path.getsize(names[0]) if names else None


def stays_still(folder, seconds):
    """A condition that holds once the partial copy kept one size for `seconds`."""
    seen = {"size": None, "since": None}

    def check():
        size, now = partial_size(folder), time.monotonic()
        if size is None or size != seen["size"]:
            seen.update(size=size, since=now)
            return False
        return now - seen["since"] >= seconds

    return check


def journey(fixture):
    fixture.make(["work/", "Documents/"])
    write_large_file(fixture.path("work/a.bin"), 0xAB)
    write_large_file(fixture.path("work/b.bin"), 0xCD)
    # Each 16 MiB chunk of a copy waits 250 ms: about 6 s for each file.
    app = App(fixture, args=[fixture.path("work")],
              env={"LD_PRELOAD": os.environ["CORVANE_SLOW_COPY_LIB"], "CORVANE_SLOW_COPY_MS": "250"})
    documents = fixture.path("Documents")
    try:
        left = app.find(name="Left Pane")
        for name in ("a.bin", "b.bin"):
            app.click(app.find(role="table cell", name=name, root=left))
            app.key("F5")

        app.click(app.find(role="push button", name="Show Transfers", root=left, predicate=is_showing))

        def button(action, item):
            return app.find(role="push button", predicate=lambda n: is_showing(n)
                            and n.name.startswith(action + ": ") and item in n.name)

        # Onto one disk the second copy waits its turn.
        button("Run Now", "b.bin")
        wait_until(lambda: (partial_size(documents) or 0) > 0, what="the first copy under way")
        assert not os.path.exists(os.path.join(documents, "a.bin")), "the copy ended before it could be paused"
        app.click(button("Pause", "a.bin"))
        app.find(role="label", name="Paused", predicate=is_showing)
        wait_until(stays_still(documents, 1.5), timeout=20, what="the paused copy's bytes no longer growing")
        paused_at = partial_size(documents)
        assert 0 < paused_at < SIZE, paused_at

        app.click(button("Resume", "a.bin"))
        wait_until(lambda: (partial_size(documents) or SIZE) > paused_at or os.path.exists(
            os.path.join(documents, "a.bin")), what="the copy carrying on")
        for name in ("a.bin", "b.bin"):
            target = os.path.join(documents, name)
            wait_until(lambda: os.path.exists(target), timeout=90, what=f"{name} copied")
            assert filecmp.cmp(fixture.path("work/" + name), target, shallow=False), name
        assert sorted(os.listdir(documents)) == ["a.bin", "b.bin"], os.listdir(documents)
    finally:
        app.close()


run(journey)
