#!/bin/sh
# Lists a folder of COUNT files with corvane-bench and with ls -l, side by side,
# both writing to /dev/null, and reports the time ratio and each one's peak RSS.
# Usage: bench/list_bench.sh [COUNT]   (build first: scripts/build.sh)
set -eu
count=${1:-100000}
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/corvane-bench"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/corvane-list-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
dir="$work/many"
mkdir "$dir"
python3 "$root/bench/make_many_files.py" "$dir" "$count"
echo "fixture: $count files in $dir"
# Let the fixture's writes reach the disk so that writeback does not run
# during the measurement, then warm the caches.
sync
sleep 2
"$bench" list "$dir" >/dev/null
if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N --warmup 3 --runs 20 \
        -n corvane "$bench list $dir" \
        -n ls "env LC_ALL=C.UTF-8 ls -l $dir" \
        --output=null --export-json "$work/result.json" >/dev/null
    python3 - "$work/result.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
c, l = r["corvane"]["median"], r["ls"]["median"]
print(f"corvane-bench list: {c*1000:.1f} ms (median)")
print(f"LC_ALL=C.UTF-8 ls -l: {l*1000:.1f} ms (median)")
print(f"ratio: {c/l:.2f}x")
PY
fi
for cmd in "$bench list $dir" "env LC_ALL=C.UTF-8 ls -l $dir"; do
    rss=$(/usr/bin/time -f %M sh -c "$cmd >/dev/null" 2>&1 | tail -1)
    echo "peak RSS $rss KiB: $cmd"
done
