#!/bin/sh
# The longest UI event-loop stalls of the list while files arrive, go and are
# renamed in a shown folder of 100,000, of the column browser loading a column
# of 100,000 entries, of typing in the fuzzy finder palette over a tree of
# 200,000 entries and of 100,000 search results streaming in, measured offscreen by corvane-ui-stall (budget: 50 ms).
# With `sortfilter`, only re-sorting by size and filter keystrokes in a list of
# 1,000,000 files (FOLDER: an existing one, else made in DIR and removed).
# Usage: bench/ui_stall_bench.sh [DIR] [sortfilter [FOLDER]]   (build first: scripts/build.sh)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/corvane-ui-stall"
[ -x "$bench" ] || { echo "ui_stall_bench.sh: build corvane-ui-stall first" >&2; exit 1; }
dir=${1:-${TMPDIR:-/var/tmp}}
[ $# -gt 0 ] && shift
QT_QPA_PLATFORM=offscreen "$bench" "$dir" "$@"
