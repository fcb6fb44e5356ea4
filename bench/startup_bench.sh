#!/bin/sh
# Start-up of Corvane side by side with pcmanfm-qt under Xvfb: time to the
# first mapped window (watched from outside, the same way for both), time to
# both panes listed (Corvane's CORVANE_STARTUP_TRACE file), and resident
# memory at idle on a small folder. Each run gets a fresh HOME and XDG folders, so no user state
# leaks in; the two programs alternate which one goes first.
# Usage: bench/startup_bench.sh [RUNS]   (build first: scripts/build.sh)
# The figures swing with other work on the machine: run it on a quiet one.
set -eu
runs=${1:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
corvane="$root/build/src/app/corvane"
[ -x "$corvane" ] || { echo "build Corvane first: $corvane is missing" >&2; exit 1; }

# The comparison program is installed for this benchmark only.
if ! command -v pcmanfm-qt >/dev/null 2>&1; then
    apt-get install -y --no-install-recommends pcmanfm-qt
fi

# One X server and one session bus for the whole run; -noreset keeps the
# server up between clients. The bus daemon logs every service activation to
# its stderr, so the progress goes through descriptor 3 instead.
if [ -z "${CORVANE_STARTUP_BENCH_INNER:-}" ]; then
    export CORVANE_STARTUP_BENCH_INNER=1
    exec 3>&2
    exec xvfb-run -a -s "-noreset -screen 0 1600x1000x24" dbus-run-session -- "$0" "$@" 2>/dev/null
fi
exec 2>&3 3>&-

work=$(mktemp -d "${TMPDIR:-/var/tmp}/corvane-startup-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -o "$work/startup_watch" "$root/bench/startup_watch.cpp" -lxcb
unset QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY
export QT_QPA_PLATFORM=xcb

# A home of 50 entries with a Documents folder of 50 more: the two folders
# Corvane's panes open on. pcmanfm-qt is given the home folder.
make_home() {
    python3 - "$1" <<'PY'
import os, sys
home = sys.argv[1]
for d in ("", "Documents", ".config", ".cache", ".local/share", ".local/state", "runtime"):
    os.makedirs(os.path.join(home, d), exist_ok=True)
os.chmod(os.path.join(home, "runtime"), 0o700)
for folder in (home, os.path.join(home, "Documents")):
    for i in range(50 - (1 if folder == home else 0)):
        if i % 5 == 0:
            os.makedirs(os.path.join(folder, "Folder %02d" % i), exist_ok=True)
        else:
            ext = ("txt", "png", "pdf", "md")[i % 4]
            with open(os.path.join(folder, "file %02d.%s" % (i, ext)), "wb") as f:
                f.write(b"x" * (i * 37))
PY
}

# run NAME -> appends "NAME mapped listed rss pss" to $work/results
run() {
    name=$1
    home="$work/home-$name-$n"
    make_home "$home"
    set -- env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
        XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
        XDG_RUNTIME_DIR="$home/runtime"
    if [ "$name" = corvane ]; then
        set -- "$@" CORVANE_STARTUP_TRACE="$home/trace" "$work/startup_watch" --trace "$home/trace" -- "$corvane"
    else
        set -- "$@" "$work/startup_watch" -- pcmanfm-qt "$home"
    fi
    if line=$(cd "$home" && "$@" 2>"$home/stderr"); then
        [ "$n" -gt 0 ] && echo "$name $line" >>"$work/results"
        echo "  run $n $name: $line" >&2
    else
        echo "  run $n $name: failed; its output:" >&2
        cat "$home/stderr" >&2
    fi
    rm -rf "$home"
}

echo "load before: $(uptime)"
# Run 0 of each warms the disk caches and is not counted.
n=0
while [ "$n" -le "$runs" ]; do
    if [ $((n % 2)) -eq 0 ]; then run corvane; run pcmanfm-qt; else run pcmanfm-qt; run corvane; fi
    n=$((n + 1))
done
echo "load after: $(uptime)"

python3 - "$work/results" "$runs" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, mapped, listed, rss, pss = line.split()
    r = rows.setdefault(name, {"mapped": [], "listed": [], "rss": [], "pss": []})
    r["mapped"].append(float(mapped))
    if listed != "-":
        r["listed"].append(float(listed))
    r["rss"].append(int(rss) / 1024)
    r["pss"].append(int(pss) / 1024)
def fmt(values, f):
    return "%.1f" % f(values) if values else "-"
print()
print("%-11s %4s %16s %11s %16s %11s %12s %12s" % ("program", "runs", "median mapped ms", "min mapped", "median listed ms",
      "min listed", "idle RSS MB", "idle PSS MB"))
for name in ("corvane", "pcmanfm-qt"):
    r = rows.get(name)
    if not r:
        print("%-11s no successful run" % name)
        continue
    print("%-11s %4d %16s %11s %16s %11s %12s %12s" % (name, len(r["mapped"]), fmt(r["mapped"], statistics.median),
          fmt(r["mapped"], min), fmt(r["listed"], statistics.median), fmt(r["listed"], min),
          fmt(r["rss"], statistics.median), fmt(r["pss"], statistics.median)))
if "corvane" in rows and "pcmanfm-qt" in rows:
    ratio = statistics.median(rows["corvane"]["mapped"]) / statistics.median(rows["pcmanfm-qt"]["mapped"])
    print()
    print("mapped, median corvane / median pcmanfm-qt: %.2fx (target at most 0.75x)" % ratio)
    if rows["corvane"]["listed"]:
        ratio = statistics.median(rows["corvane"]["listed"]) / statistics.median(rows["pcmanfm-qt"]["mapped"])
        print("corvane listed / pcmanfm-qt mapped: %.2fx" % ratio)
print("pcmanfm-qt 'listed' is not measured (no trace of its own); its mapped time is the reference.")
print("Times are from fork to the event, in ms; RSS and PSS after 2 s idle, medians.")
print("runs counts the successful runs; a failed one is shown with its output above.")
PY
