#!/bin/sh
# A copy until it is on the disk: `corvane-bench copy` (which ends only once
# its data and folder entries are flushed) against `cp -a` followed by
# `sync -f` on the destination, side by side under hyperfine, for (a) one
# 1 GiB file and (b) a folder of 10,000 small files. The page cache is
# dropped before every run, so both read their source from the disk.
# Then the journal's own cost: the same copy of the small files (as one
# folder, and as 10,000 items of one job) with the journal written and with
# it switched off (its folder cannot be created).
# Reports the median and minimum of each and their ratios, over two
# hyperfine runs in either order.
# Needs root (to drop the page cache) and about 3 GiB free where the
# fixtures go: a temporary folder in build/ (DURABLE_BENCH_DIR elsewhere).
# DURABLE_BENCH_ONLY=copy or journal runs one part.
# Usage: bench/durable_bench.sh   (build first: scripts/build.sh)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${DURABLE_BENCH_BINARY:-$root/build/bench/corvane-bench}
[ -x "$bench" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
if ! command -v hyperfine >/dev/null 2>&1; then
    echo "installing hyperfine"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q hyperfine >/dev/null
fi
[ -w /proc/sys/vm/drop_caches ] || { echo "run as root: the page cache is dropped before each run" >&2; exit 1; }
base=${DURABLE_BENCH_DIR:-$root/build}
mkdir -p "$base"
work=$(mktemp -d "$base/corvane-durable-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "fixtures in $work ($(findmnt -n -o FSTYPE,SOURCE -T "$work")), load $(cut -d' ' -f1-3 /proc/loadavg)"

mkdir "$work/big" "$work/tree" "$work/state"
dd if=/dev/urandom of="$work/big/one-gib.bin" bs=1M count=1024 status=none
# The tree, and the same as 10,000 items of one job, each journaled on its own.
python3 "$root/bench/make_source_tree.py" "$work/tree/small-files" "$work/tree/flat"
sync

dest="$work/dest"
prepare="rm -rf '$dest' '$work/state/corvane' && mkdir '$dest' && sync && echo 3 > /proc/sys/vm/drop_caches"

# $1 label, $2 name A, $3 command A, $4 name B, $5 command B, $6 runs, $7 goal.
# Runs hyperfine twice, the second time in the other order, so that a load
# that changes while one command's runs go by weighs on both alike.
compare() {
    hyperfine --style basic --runs "$6" --warmup 1 --prepare "$prepare" \
        -n "$2" "$3" -n "$4" "$5" --export-json "$work/first.json" >"$work/hyperfine.log"
    hyperfine --style basic --runs "$6" --warmup 1 --prepare "$prepare" \
        -n "$4" "$5" -n "$2" "$3" --export-json "$work/second.json" >>"$work/hyperfine.log"
    python3 - "$work" "$1" "$2" "$4" "$7" <<'PY'
import json, statistics, sys
work, label, a, b, goal = sys.argv[1:]
times = {}
for name in ("first", "second"):
    for x in json.load(open(f"{work}/{name}.json"))["results"]:
        times.setdefault(x["command"], []).extend(x["times"])
for stat, f in (("median", statistics.median), ("min", min)):
    x, y = f(times[a]), f(times[b])
    print(f"{label} ({stat} of {len(times[a])} runs): {a} {x*1000:.0f} ms, {b} {y*1000:.0f} ms, "
          f"ratio {x/y:.3f}x (goal <= {goal}x)")
PY
}

journaled="XDG_STATE_HOME='$work/state' '$bench' copy"
if [ "${DURABLE_BENCH_ONLY:-copy}" = copy ]; then
    compare "1 GiB file until durable" corvane "$journaled '$work/big/one-gib.bin' '$dest'" \
        "cp -a + sync -f" "cp -a '$work/big/one-gib.bin' '$dest/' && sync -f '$dest'" 3 1.0
    compare "10,000 small files until durable" corvane "$journaled '$work/tree/small-files' '$dest'" \
        "cp -a + sync -f" "cp -a '$work/tree/small-files' '$dest/' && sync -f '$dest'" 5 1.0
fi
if [ "${DURABLE_BENCH_ONLY:-journal}" = journal ]; then
    # A state folder that cannot be created leaves the job unjournaled.
    compare "a folder of 10,000 small files, journal cost" journaled "$journaled '$work/tree/small-files' '$dest'" \
        unjournaled "XDG_STATE_HOME=/proc/corvane-none '$bench' copy '$work/tree/small-files' '$dest'" 5 1.03
    compare "10,000 small files as items, journal cost" journaled "$journaled '$work/tree/flat/'* '$dest'" \
        unjournaled "XDG_STATE_HOME=/proc/corvane-none '$bench' copy '$work/tree/flat/'* '$dest'" 5 1.03
fi
