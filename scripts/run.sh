#!/bin/sh
# Builds Corvane and launches it. Without a display, run it under Xvfb:
#   xvfb-run -a scripts/run.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/src/app/corvane" "$@"
