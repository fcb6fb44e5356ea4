#!/bin/sh
# The whole application on a folder of COUNT files with both panes on it
# (the home folder, and no Documents folder), under Xvfb: a first launch, a
# restart that reopens the saved session, and a third start that drives the
# list (re-sort by size, five filter keystrokes). For the two launches: peak
# RSS and the time until both panes show every file, against
# `corvane-bench list`; for the third: the longest UI stall of each phase.
# Usage: bench/restart_bench.sh [COUNT]   (build first: scripts/build.sh)
#        CORVANE_BENCH_FOLDER=DIR bench/restart_bench.sh   (reuse a filled folder)
set -eu
count=${1:-1000000}
root=$(cd "$(dirname "$0")/.." && pwd)
app="$root/build/src/app/corvane"
bench="$root/build/bench/corvane-bench"
for tool in "$app" "$bench"; do
    [ -x "$tool" ] || { echo "missing $tool: build first" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/var/tmp}/corvane-restart-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -n "${CORVANE_BENCH_FOLDER:-}" ]; then
    dir=$CORVANE_BENCH_FOLDER
else
    dir="$work/home"
    mkdir -p "$dir"
    python3 "$root/bench/make_many_files.py" "$dir" "$count"
    sync
fi
echo "fixture: $(ls -U "$dir" | wc -l) files in $dir"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session python3 "$root/bench/restart_bench_run.py" "$work" "$dir" "$app" "$bench"
