#!/bin/sh
# The file search against the standard tools, side by side in one run, on a
# tree of about FILES text and source files (default 50,000) making about
# TOTAL_MB megabytes (default 1000), a few of them binary, warm cache:
#  - names:   corvane-bench search --name GLOB   vs find -name GLOB
#  - literal: corvane-bench search --content W   vs grep -rlF W and rg -l -F W
#             (a word in about 20 files)
#  - regex:   corvane-bench search --regex RE    vs grep -rlE RE
# Each pair must print the same paths before it is timed. ripgrep is
# installed for this comparison only, when missing.
# Usage: bench/search_bench.sh [FILES] [TOTAL_MB]   (build first: scripts/build.sh)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/corvane-bench"
files=${1:-50000}
total_mb=${2:-1000}
if ! command -v rg >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then apt-get install -y -q ripgrep >/dev/null; else sudo apt-get install -y -q ripgrep >/dev/null; fi
fi
for tool in hyperfine python3 rg grep find; do
    command -v "$tool" >/dev/null 2>&1 || { echo "search_bench.sh: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d "${SEARCH_BENCH_DIR:-$root/build}/corvane-search-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/tree"

python3 - "$tree" "$files" "$total_mb" <<'PY'
import os, random, sys
tree, count, total = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) * 1000 * 1000
rng = random.Random(20261213)
words = ("static const void int return if else for while struct class public private namespace include define "
         "value index count buffer length size result error status handle request response message parser token "
         "render widget window dialog config settings cache search match folder file path name text item list "
         "table column node tree update create delete insert select order group filter query thread mutex lock "
         "the of and to in is that it was for on are as with his they at be this from have or by one had not").split()
def line():
    n = rng.randint(3, 14)
    return ("    " * rng.randint(0, 3) + " ".join(rng.choice(words) for _ in range(n)) + ";\n")
blocks = ["".join(line() for _ in range(60)).encode() for _ in range(3000)]
exts = [".c", ".h", ".cpp", ".py", ".txt", ".md", ".js", ".rs", ".go", ".java"]
average = total // count
folders = [tree]
os.makedirs(tree)
# Binary files hold neither the word nor the regex's match: grep -r without
# -I would list them, where the search skips them.
binary_files = set(rng.sample(range(count), count // 50))
texts = [i for i in range(count) if i not in binary_files]
word_files = set(rng.sample(texts, 20))
regex_files = set(rng.sample(texts, 40))
for i in range(count):
    if i % 40 == 0 and len(folders) < count // 25:
        parent = rng.choice(folders)
        folder = os.path.join(parent, "dir%d" % len(folders))
        os.mkdir(folder)
        folders.append(folder)
    folder = rng.choice(folders)
    size = max(200, int(rng.lognormvariate(0, 1.0) * average * 0.6))
    data = bytearray()
    while len(data) < size:
        data += rng.choice(blocks)
    del data[size:]
    if i in binary_files:
        data[100:108] = b"\0\0\0\0\x01\x02\x03\x04"
        name = "blob%d.bin" % i
    else:
        name = "file%d%s" % (i, rng.choice(exts))
    if i in word_files:
        at = rng.randint(0, len(data))
        data[at:at] = b"\nthe zanzibarquux marker\n"
    if i in regex_files:
        at = rng.randint(0, len(data))
        data[at:at] = b"\nthrow ParseFailureException%d();\n" % rng.randint(100, 999)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
PY
echo "fixture: $(find "$tree" -type f | wc -l) files, $(du -sm "$tree" | cut -f1) MB under $tree"

glob='*.h'
word=zanzibarquux
regex='Parse[A-Z][a-z]+Exception[0-9]+'
same() {  # name, then two commands whose sorted outputs must agree
    label=$1; shift
    sh -c "$1" | LC_ALL=C sort >"$work/a.txt"
    sh -c "$2" | LC_ALL=C sort >"$work/b.txt"
    cmp -s "$work/a.txt" "$work/b.txt" || { echo "$label: outputs differ" >&2; diff "$work/a.txt" "$work/b.txt" | head >&2; exit 1; }
    echo "$label: both find $(wc -l <"$work/a.txt") paths"
}
same names "$bench search $tree --name '$glob'" "find $tree -name '$glob'"
same literal "$bench search $tree --content $word" "grep -rlF $word $tree"
same literal-rg "$bench search $tree --content $word" "rg -l --hidden --no-ignore -F $word $tree"
same regex "$bench search $tree --regex '$regex'" "grep -rlE '$regex' $tree"

run() {  # json name, then hyperfine's -n/command pairs
    out=$1; shift
    hyperfine -N --warmup 3 --runs "${RUNS:-10}" --style basic --output=null --export-json "$work/$out.json" "$@" >/dev/null
}
run names -n corvane "$bench search $tree --name $glob" -n find "find $tree -name $glob"
run literal -n corvane "$bench search $tree --content $word" -n grep "grep -rlF $word $tree" \
    -n rg "rg -l --hidden --no-ignore -F $word $tree"
run regex -n corvane "$bench search $tree --regex $regex" -n grep "grep -rlE $regex $tree"

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
def medians(name):
    return {r["command"]: r["median"] * 1000 for r in json.load(open(f"{work}/{name}.json"))["results"]}
goals = {("names", "find"): 1.0, ("literal", "grep"): 1.0, ("literal", "rg"): 1.5, ("regex", "grep"): 1.0}
for name in ("names", "literal", "regex"):
    m = medians(name)
    for other in [k for k in m if k != "corvane"]:
        ratio = m["corvane"] / m[other]
        print(f"{name:8} corvane {m['corvane']:8.1f} ms   {other:5} {m[other]:8.1f} ms   "
              f"ratio {ratio:.2f}x (goal <= {goals[(name, other)]:.2f}x)")
PY
