"""A move of several files to another disk is killed (SIGKILL) half-way; the
next start asks about it, naming it, and Resume, pressed through the
accessibility tree, brings every file over exactly once: each arrives with
its bytes, none is left at its source, no copy of one appears beside it,
and no partial copy stays behind."""
import os
import shutil
import signal
import tempfile

from atspi import App, is_showing, run, wait_until

NAMES = [f"file{i}.bin" for i in range(8)]
SIZE = 4 << 20


def contents(name):
    return name.encode() * (SIZE // len(name))


def journey(fixture):
    fixture.make(["work/"])
    for name in NAMES:
        with open(fixture.path(f"work/{name}"), "wb") as f:
            f.write(contents(name))
    # The right pane's Documents lies on another file system (shared memory),
    # so the move copies each file and then removes its source.
    other_disk = tempfile.mkdtemp(prefix="corvane-journey-", dir="/dev/shm")
    documents = os.path.join(other_disk, "Documents")
    os.makedirs(documents)
    os.symlink(documents, fixture.path("Documents"))
    try:
        move_and_kill(fixture, documents)
        resume(fixture, documents)
    finally:
        shutil.rmtree(other_disk, ignore_errors=True)


def placed(documents):
    return sorted(n for n in os.listdir(documents) if not n.startswith("."))


def move_and_kill(fixture, documents):
    # Each file's copy waits 1 s before its first bytes: the move lasts
    # about 8 s, long enough to be killed in the middle.
    app = App(fixture, args=[fixture.path("work")],
              env={"LD_PRELOAD": os.environ["CORVANE_SLOW_COPY_LIB"], "CORVANE_SLOW_COPY_MS": "1000"})
    try:
        left = app.find(name="Left Pane")
        app.click(app.find(role="table cell", name=NAMES[0], root=left))
        app.key("ctrl+a")
        app.key("F6")
        wait_until(lambda: 2 <= len(placed(documents)) < len(NAMES), timeout=30,
                   what="the move half-way")
        os.kill(app.process.pid, signal.SIGKILL)
        app.process.wait(10)
    finally:
        app.close()
    left_behind = sorted(os.listdir(fixture.path("work")))
    assert left_behind, "the move finished before it could be killed"


def resume(fixture, documents):
    app = App(fixture, args=[fixture.path("work")])
    try:
        prompt = app.find(name="Interrupted Work", predicate=is_showing, timeout=30)
        message = app.find(role="label", root=prompt,
                           predicate=lambda n: n.name.startswith("Move of 8 items to “Documents”"))
        app.do_action(app.find(role="push button", name="Resume", root=prompt))
        wait_until(lambda: placed(documents) == NAMES and os.listdir(fixture.path("work")) == [], timeout=30,
                   what="every file moved once")
        wait_until(lambda: sorted(os.listdir(documents)) == NAMES, what="no partial copy left")
        for name in NAMES:
            with open(os.path.join(documents, name), "rb") as f:
                assert f.read() == contents(name), f"{name} arrived damaged"
    finally:
        app.close()


run(journey)
