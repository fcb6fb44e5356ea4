#!/bin/sh
# The job model's own costs: (a) two 1 GiB copies onto one disk, queued one
# after the other (the default) against run side by side (Run Now), with
# `corvane-bench queue` under hyperfine; (b) how long a copy still writes
# after Pause (`corvane-bench pause`, several runs), checking that the
# resumed copy is byte-identical. Fixtures go under build/ like copy_bench.sh
# (COPY_BENCH_DIR overrides); needs about 4.5 GiB free there.
# Usage: bench/jobs_bench.sh [RUNS]   (build first: scripts/build.sh)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${COPY_BENCH_BINARY:-$root/build/bench/corvane-bench}
runs=${1:-3}
[ -x "$bench" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
command -v hyperfine >/dev/null 2>&1 || { echo "hyperfine is not installed" >&2; exit 1; }
base=${COPY_BENCH_DIR:-$root/build}
work=$(mktemp -d "$base/corvane-jobs-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "fixtures in $work ($(findmnt -n -o FSTYPE,SOURCE -T "$work"))"
mkdir "$work/src"
for name in one two; do
    dd if=/dev/urandom of="$work/src/$name.bin" bs=1M count=1024 status=none
done
sync

dest="$work/dest"
hyperfine --style basic --runs "$runs" --warmup 1 \
    --prepare "rm -rf '$dest' && mkdir '$dest' && sync" \
    -n queued "$bench queue '$dest' '$work/src/one.bin' '$work/src/two.bin'" \
    -n parallel "$bench queue --parallel '$dest' '$work/src/one.bin' '$work/src/two.bin'" \
    --export-json "$work/result.json" >"$work/hyperfine.log"
python3 - "$work/result.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
for stat in ("median", "min"):
    q, p = r["queued"][stat], r["parallel"][stat]
    print(f"two 1 GiB copies onto one disk ({stat} of {len(r['queued']['times'])} runs): "
          f"queued {q*1000:.0f} ms, parallel {p*1000:.0f} ms, ratio {q/p:.2f}x (goal <= 1.00x)")
PY

for run in $(seq "$runs"); do
    rm -rf "$dest" && mkdir "$dest" && sync
    "$bench" pause "$work/src/one.bin" "$dest"
    cmp -s "$work/src/one.bin" "$dest/one.bin" || { echo "the resumed copy differs" >&2; exit 1; }
done
echo "(goal: pause latency <= 100 ms; every resumed copy byte-identical)"
