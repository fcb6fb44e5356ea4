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
export CORVANE_SLOW_COPY_LIB="$build/tests/libcorvane_slow_copy.so"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0
unset QT_QPA_PLATFORM
# pyatspi comes with Debian's python3, not with any other python on PATH.
python=/usr/bin/python3
# Each run starts its own X server on a display number of its own, so that
# a server still shutting down from the previous run is never reused; it
# must not reset when its last client leaves, or a client connecting just
# then is turned away.
display=$((100 + $$ % 400))
# The app starts GVfs on the session bus; its FUSE folder goes to a runtime
# folder of the run's own, unmounted after, so no dead mount is left behind.
attempt() {
    display=$((display + 1))
    runtime=$(mktemp -d)
    result=0
    XDG_RUNTIME_DIR="$runtime" timeout 240 xvfb-run -a -n "$display" -s "-noreset -screen 0 1600x1000x24" \
        dbus-run-session -- "$python" "$1" || result=$?
    fusermount3 -u -z "$runtime/gvfs" 2>/dev/null || true
    rm -rf "$runtime"
    return $result
}
status=0
for journey in "$@"; do
    echo "== $(basename "$journey")"
    # One retry: a real X server and session bus can fail to come up on a
    # busy machine, which says nothing about the app.
    if ! attempt "$journey" && ! { echo "retrying $(basename "$journey")"; attempt "$journey"; }; then
        echo "FAILED: $(basename "$journey")"
        status=1
    fi
done
exit $status
