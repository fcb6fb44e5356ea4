#!/bin/sh
# Runs the real-X journeys: each journey starts the built app in its own Xvfb
# server and session bus with Qt's accessibility bridge on, drives it with
# xdotool and reads it back through the accessibility tree.
#   tests/journeys/run.sh BUILD_DIR [journey.py...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build directory}" && pwd)
shift
[ $# -gt 0 ] || set -- "$here"/journey_*.py
export CORVANE_BIN="$build/src/app/corvane"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0
unset QT_QPA_PLATFORM
# pyatspi comes with Debian's python3, not with any other python on PATH.
python=/usr/bin/python3
status=0
for journey in "$@"; do
    echo "== $(basename "$journey")"
    if ! timeout 240 xvfb-run -a -s "-screen 0 1600x1000x24" \
            dbus-run-session -- "$python" "$journey"; then
        echo "FAILED: $(basename "$journey")"
        status=1
    fi
done
exit $status
