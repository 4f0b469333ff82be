#!/usr/bin/env bash
# The Windows test bed: runs a command with a display and a private Wine prefix ready.
#
#   scripts/wine-bed.sh <build-dir> <command> [args...]
#
# - Display: uses $DISPLAY when one is given; otherwise starts a private Xvfb (1920x1200x24, a common desktop: room for Quorvel at 150 % beside a 1024 x 768 game)
#   on a free display number and exports DISPLAY for the command.
# - Wine: a private WINEPREFIX inside the build tree (<build-dir>/wineprefix), prepared once by
#   scripts/wine-prefix.sh and reused; WINEDEBUG=-all and WINEDLLOVERRIDES="mscoree,mshtml=" keep Wine quiet and skip
#   the Mono and Gecko prompts.
# - Clean-up: whatever happens (success, failure, Ctrl-C), every Wine process of the prefix is
#   stopped (wineserver -k) and the Xvfb started here is killed by its PID.
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 <build-dir> <command> [args...]" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd) || exit 2
shift

export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

xvfb_pid=""
cleanup() {
    WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${DISPLAY:-}" ]; then
    n=90
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp -ac >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "wine-bed: Xvfb failed to start on :$n" >&2
            exit 1
        fi
        sleep 0.1
    done
fi

"$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX" standard || exit 1

"$@"
