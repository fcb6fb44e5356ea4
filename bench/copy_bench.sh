#!/bin/sh
# Copies (a) one 1 GiB file and (b) a tree of 10,000 small files with
# `corvane-bench copy` and with `cp -a`, side by side under hyperfine, and
# reports the median and minimum of each and their ratios (on a busy machine
# the minimum is the steadier figure). Then moves the same two items from
# /dev/shm (another file system) onto the disk with `corvane-bench copy --move`
# and with `mv`: Corvane's move waits until the copy is on the disk before it
# removes the source, mv does not, so that ratio is the price of durability.
# The fixtures go under a temporary folder in build/ (same disk as the build;
# set COPY_BENCH_DIR to put them elsewhere, preferably not on tmpfs). Needs
# about 3 GiB free there and 1.1 GiB in /dev/shm (the move part is skipped
# when /dev/shm is missing or on the same file system). COPY_BENCH_BINARY
# picks another corvane-bench (to compare builds); COPY_BENCH_ONLY=copy or
# move runs one part.
# Usage: bench/copy_bench.sh   (build first: scripts/build.sh)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${COPY_BENCH_BINARY:-$root/build/bench/corvane-bench}
[ -x "$bench" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
command -v hyperfine >/dev/null 2>&1 || { echo "hyperfine is not installed" >&2; exit 1; }
base=${COPY_BENCH_DIR:-$root/build}
mkdir -p "$base"
work=$(mktemp -d "$base/corvane-copy-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "fixtures in $work ($(findmnt -n -o FSTYPE,SOURCE -T "$work"))"

mkdir "$work/big" "$work/tree"
dd if=/dev/urandom of="$work/big/one-gib.bin" bs=1M count=1024 status=none
python3 "$root/bench/make_source_tree.py" "$work/tree/small-files"
sync

# $1 label, $2 source, $3 runs, $4 warmup runs, $5 goal ratio
compare() {
    dest="$work/dest"
    hyperfine --style basic --runs "$3" --warmup "$4" \
        --prepare "rm -rf '$dest' && mkdir '$dest' && sync" \
        -n corvane "$bench copy '$2' '$dest'" \
        -n "cp -a" "cp -a '$2' '$dest/'" \
        --export-json "$work/result.json" >"$work/hyperfine.log"
    rm -rf "$dest"
    python3 - "$work/result.json" "$1" "$5" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
for stat in ("median", "min"):
    c, p = r["corvane"][stat], r["cp -a"][stat]
    print(f"{sys.argv[2]} ({stat} of {len(r['corvane']['times'])} runs): corvane-bench copy {c*1000:.0f} ms, "
          f"cp -a {p*1000:.0f} ms, ratio {c/p:.2f}x (goal <= {sys.argv[3]}x)")
PY
}

# $1 label, $2 source, $3 runs, $4 warmup runs: moves a fresh copy of the
# source from /dev/shm into the disk folder each run.
compare_move() {
    dest="$work/dest"
    name=$(basename "$2")
    hyperfine --style basic --runs "$3" --warmup "$4" \
        --prepare "rm -rf '$dest' '$shm/$name' && mkdir '$dest' && cp -a '$2' '$shm/' && sync" \
        -n corvane "$bench copy --move '$shm/$name' '$dest'" \
        -n mv "mv '$shm/$name' '$dest/'" \
        --export-json "$work/result.json" >"$work/hyperfine.log"
    rm -rf "$dest" "$shm/$name"
    python3 - "$work/result.json" "$1" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
for stat in ("median", "min"):
    c, p = r["corvane"][stat], r["mv"][stat]
    print(f"{sys.argv[2]} moved from /dev/shm ({stat} of {len(r['corvane']['times'])} runs): "
          f"corvane-bench copy --move {c*1000:.0f} ms, mv {p*1000:.0f} ms, ratio {c/p:.2f}x")
PY
}

if [ "${COPY_BENCH_ONLY:-copy}" = copy ]; then
    compare "1 GiB file" "$work/big/one-gib.bin" 3 1 1.05
    compare "10,000 small files" "$work/tree/small-files" 10 2 1.2
fi
if [ "${COPY_BENCH_ONLY:-move}" = move ]; then
    if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$work")" ]; then
        shm=$(mktemp -d /dev/shm/corvane-copy-bench.XXXXXX)
        trap 'rm -rf "$work" "$shm"' EXIT
        compare_move "1 GiB file" "$work/big/one-gib.bin" 3 1
        compare_move "10,000 small files" "$work/tree/small-files" 10 2
    else
        echo "move part skipped: /dev/shm is not another file system"
    fi
fi
