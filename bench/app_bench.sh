#!/bin/sh
# The whole application on a folder of COUNT files, under Xvfb, beside
# pcmanfm-qt on the same folder in the same run:
#   - navigate to first rows painted, against `corvane-bench list`;
#   - the longest event-loop stall while loading, re-sorting by size and per
#     filter keystroke (five keys);
#   - peak RSS of each program showing the folder;
#   - launch to idle (CPU time stops growing for 1 s) of each program;
#   - 2,000 files created at 1,000 a second: time until all are shown, whether
#     the current row and scroll position survived, and how long each program
#     keeps working after the last file.
# The app is timed through its own probes (CORVANE_TRACE, see src/app/trace.h).
# pcmanfm-qt is installed here for the comparison only.
# Usage: bench/app_bench.sh [COUNT]   (build first: scripts/build.sh)
#        CORVANE_BENCH_FOLDER=DIR bench/app_bench.sh   (reuse a filled folder)
set -eu
count=${1:-100000}
root=$(cd "$(dirname "$0")/.." && pwd)
app="$root/build/src/app/corvane"
bench="$root/build/bench/corvane-bench"
for tool in "$app" "$bench"; do
    [ -x "$tool" ] || { echo "missing $tool: build first" >&2; exit 1; }
done
if ! command -v pcmanfm-qt >/dev/null 2>&1; then
    echo "installing pcmanfm-qt for the comparison"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q pcmanfm-qt >/dev/null
fi
work=$(mktemp -d "${TMPDIR:-/var/tmp}/corvane-app-bench.XXXXXX")
# CORVANE_BENCH_TRACES=DIR keeps the app's trace files there.
trap 'if [ -n "${CORVANE_BENCH_TRACES:-}" ]; then mkdir -p "$CORVANE_BENCH_TRACES"; cp "$work"/trace*.txt "$CORVANE_BENCH_TRACES"/ 2>/dev/null || true; fi; rm -rf "$work"' EXIT
if [ -n "${CORVANE_BENCH_FOLDER:-}" ]; then
    dir=$CORVANE_BENCH_FOLDER
else
    dir="$work/home/many"
    mkdir -p "$dir"
    python3 "$root/bench/make_many_files.py" "$dir" "$count"
    sync
    sleep 2
fi
echo "fixture: $(ls -U "$dir" | wc -l) files in $dir"

xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session python3 "$root/bench/app_bench_run.py" "$work" "$dir" "$app" "$bench"
