#!/bin/sh
# Compresses and extracts with corvane-bench and with Info-ZIP's zip/unzip,
# side by side, on two fixtures: a tree of COUNT small files and one file of
# SIZE_MB megabytes. Both extractors read the same archive (made by zip).
# Prints the median of the runs of each (RUNS on the tree, LARGE_RUNS on the
# large file, which takes a minute or so per compression) and the ratio
# corvane / reference. Finishes in a few minutes with the defaults.
# Usage: bench/archive_bench.sh [COUNT] [SIZE_MB] [RUNS] [LARGE_RUNS]
#        (defaults 10000, 500, 3, 1; build first: scripts/build.sh)
set -eu
count=${1:-10000}
size_mb=${2:-500}
small_runs=${3:-3}
large_runs=${4:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/corvane-bench"
command -v hyperfine >/dev/null 2>&1 || { echo "hyperfine is required" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/var/tmp}/corvane-archive-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$count" "$size_mb" <<'PY'
import os, random, sys
work, count, size_mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(1)
words = [("word%d" % i).encode() for i in range(2000)]
tree = os.path.join(work, "small", "tree")
for i in range(count):
    folder = os.path.join(tree, "dir%03d" % (i // 100))
    os.makedirs(folder, exist_ok=True)
    # Text-like contents of 100 bytes to 8 KiB: compressible, like source files.
    n = rng.randint(100, 8192)
    text = b" ".join(rng.choice(words) for _ in range(n // 6 + 1))[:n]
    with open(os.path.join(folder, "file%05d.txt" % i), "wb") as f:
        f.write(text)
# A log-like text: numbered lines of words, compressible like real logs.
os.makedirs(os.path.join(work, "large"))
with open(os.path.join(work, "large", "big.log"), "wb") as f:
    block = b"".join(b"%08d " % rng.randrange(10**8) + b" ".join(rng.choice(words) for _ in range(12)) + b"\n"
                     for _ in range(40000))
    left = size_mb << 20
    while left > 0:
        f.write(block[:left])
        left -= min(len(block), left)
PY

compare() {  # name, corvane command, reference command, prepare command, warmup runs, runs
    # sync in the preparation, so that neither side pays for the other's writes.
    hyperfine -N --runs "$6" --warmup "$5" --prepare "sh -c '$4; sync'" \
        -n corvane "$2" -n reference "$3" \
        --export-json "$work/result.json" >/dev/null 2>&1
    python3 - "$work/result.json" "$1" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
c, z = r["corvane"]["median"], r["reference"]["median"]
print(f"{sys.argv[2]:<34} corvane {c:7.2f} s   reference {z:7.2f} s   ratio {c/z:.2f}x")
PY
}

for fixture in small large; do
    dir="$work/$fixture"
    item=$( [ "$fixture" = small ] && echo tree || echo big.log )
    warmup=$( [ "$fixture" = small ] && echo 1 || echo 0 )
    runs=$( [ "$fixture" = small ] && echo "$small_runs" || echo "$large_runs" )
    label=$( [ "$fixture" = small ] && echo "$count small files" || echo "one ${size_mb} MB file" )
    (cd "$dir" && zip -r -q "$dir/ref.zip" "$item")
    compare "compress, $label (zip -r -q)" \
        "$bench compress $dir/out.zip $dir/$item" \
        "sh -c 'cd $dir && exec zip -r -q $dir/out.zip $item'" \
        "rm -f $dir/out.zip" "$warmup" "$runs"
    compare "extract, $label (unzip -q)" \
        "$bench extract $dir/ref.zip $dir/x" \
        "unzip -q $dir/ref.zip -d $dir/x" \
        "rm -rf $dir/x" "$warmup" "$runs"
    # libarchive's own command line tool, where installed (libarchive-tools).
    if command -v bsdtar >/dev/null 2>&1; then
        compare "extract, $label (bsdtar -xf)" \
            "$bench extract $dir/ref.zip $dir/x" \
            "sh -c 'mkdir -p $dir/x && exec bsdtar -xf $dir/ref.zip -C $dir/x'" \
            "rm -rf $dir/x" "$warmup" "$runs"
    fi
done
