#!/bin/sh
# The fuzzy finder against the standard tools, side by side in one run:
#  - walk: `corvane-bench walk DIR` against `find DIR` on a 30,000-entry tree,
#    both writing to /dev/null (hyperfine, median of each);
#  - rank: the in-process ranking time `corvane-bench rank` reports for 20,000
#    paths against the whole-process time of `fzf --filter QUERY` on the same
#    list, for queries of 1 to 6 characters (median of each; the summary is
#    the median of the per-query ratios).
# Usage: bench/fuzzy_bench.sh   (build first: scripts/build.sh; needs hyperfine and fzf)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/corvane-bench"
for tool in hyperfine fzf python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "fuzzy_bench.sh: $tool is missing (scripts/packages.txt)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/var/tmp}/corvane-fuzzy-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/project"
paths="$work/paths.txt"

# A project-like tree of exactly 30,000 entries (no hidden or ignored names, so
# that both tools see the same entries), and 20,000 of its paths in a fixed
# random order.
python3 - "$tree" "$paths" <<'PY'
import os, random, sys
tree, paths_file = sys.argv[1], sys.argv[2]
rng = random.Random(20240601)
words = ("src lib core app models views tests bench docs assets images icons build scripts util net http "
         "json parser lexer render widget window dialog config settings cache index search fuzzy match rank "
         "walk scan file folder tree node item list table column path name text font color theme main readme").split()
exts = [".cpp", ".h", ".txt", ".md", ".png", ".json", ".py", ".js", ".rs", ".go", ".toml", ".svg"]
def name(folder):
    w = rng.choice(words)
    if rng.random() < 0.4:
        w += rng.choice(["_", "-", "", ""]) + rng.choice(words).capitalize()
    if rng.random() < 0.2:
        w += str(rng.randint(0, 99))
    return w if folder else w + rng.choice(exts)
entries = []
os.makedirs(tree)
folders = [(tree, 0)]
while len(entries) < 30000:
    parent, depth = rng.choice(folders)
    is_folder = depth < 7 and rng.random() < 0.09
    path = os.path.join(parent, name(is_folder))
    if os.path.lexists(path):
        continue
    if is_folder:
        os.mkdir(path)
        folders.append((path, depth + 1))
    else:
        open(path, "w").close()
    entries.append(path)
sample = rng.sample(entries, 20000)
with open(paths_file, "w") as f:
    f.write("\n".join(sample) + "\n")
PY
echo "fixture: 30000 entries under $tree, 20000 paths in $paths"

# The walk must find exactly what find finds.
"$bench" walk "$tree" >"$work/walk.txt"
[ "$(tail -n 1 "$work/walk.txt")" = complete ] || { echo "walk did not complete" >&2; exit 1; }
head -n -1 "$work/walk.txt" | LC_ALL=C sort >"$work/walk.sorted"
(cd "$tree" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort) >"$work/find.sorted"
cmp -s "$work/walk.sorted" "$work/find.sorted" || { echo "walk and find differ" >&2; exit 1; }

echo
echo "== walk: corvane-bench walk vs find =="
hyperfine -N --warmup 5 --runs 40 --style basic \
    -n corvane "$bench walk $tree" -n find "find $tree" \
    --output=null --export-json "$work/walk.json" >/dev/null

echo
echo "== rank: in-process ranking vs fzf --filter (whole process) =="
queries="m rd cfg mdlv parsr wdgtcf"
runs=15
for q in $queries; do
    hyperfine --warmup 2 --runs "$runs" --style basic -n "fzf $q" "fzf --filter $q < $paths" \
        --output=null --export-json "$work/fzf-$q.json" >/dev/null
    i=0
    while [ "$i" -lt "$runs" ]; do
        "$bench" rank "$q" "$tree" <"$paths" 2>&1 >/dev/null | tail -n 1 >>"$work/rank-$q.txt"
        i=$((i + 1))
    done
done

python3 - "$work" $queries <<'PY'
import json, re, statistics, sys
work, queries = sys.argv[1], sys.argv[2:]
walk = {r["command"]: r for r in json.load(open(f"{work}/walk.json"))["results"]}
c, f = walk["corvane"]["median"], walk["find"]["median"]
print(f"walk   corvane-bench walk {c*1000:7.2f} ms   find {f*1000:7.2f} ms   ratio {c/f:.2f}x (target <= 1.00x)")
ratios = []
for q in queries:
    fzf = json.load(open(f"{work}/fzf-{q}.json"))["results"][0]["median"] * 1000
    times = [float(re.search(r"in ([0-9.]+) ms$", line).group(1)) for line in open(f"{work}/rank-{q}.txt")]
    ours = statistics.median(times)
    ratios.append(ours / fzf)
    print(f"rank   {q!r:9} in-process {ours:6.2f} ms   fzf --filter {fzf:7.2f} ms   ratio {ours/fzf:.3f}x")
print(f"rank   median ratio over {len(queries)} queries: {statistics.median(ratios):.3f}x (target <= 0.25x)")
PY
