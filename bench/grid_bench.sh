#!/bin/sh
# Thumbnails and the icon grid: first screen of thumbnails cold and warm on
# 2,000 photos at 128 px, the longest UI stall while they are made, peak RSS,
# and the grid's time to first rows against the list's on 100,000 files,
# measured offscreen by corvane-grid-bench (needs ImageMagick's convert).
# Usage: bench/grid_bench.sh [DIR]   (build first: scripts/build.sh)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/corvane-grid-bench"
[ -x "$bench" ] || { echo "grid_bench.sh: build corvane-grid-bench first" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen "$bench" "${1:-${TMPDIR:-/var/tmp}}"
