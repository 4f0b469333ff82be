#!/usr/bin/env bash
# The Windows test bed: runs a command with displays and private Wine prefixes ready.
#
#   scripts/wine-bed.sh <build-dir> <command> [args...]
#
# - Runners: QUORVEL_WINE_RUNNERS (default 1) runners, each a display and a Wine prefix of its
#   own, so that tests that drive a desktop can run side by side, each alone on its display.
#   Runner 0's display and prefix are the command's DISPLAY and WINEPREFIX; every runner's are
#   exported as QUORVEL_WINE_RUNNER_<n>_DISPLAY and _PREFIX, and <build-dir>/wine-runners.json
#   offers them to CTest as the resource "desktop" (scripts/wine-lib.sh maps a test's share back).
# - Display: runner 0 uses $DISPLAY when one is given; every other display is a private Xvfb
#   (1920x1200x24, a common desktop: room for Quorvel at 150 % beside a 1024 x 768 game) on a free
#   display number.
# - Wine: runner 0's prefix is <build-dir>/wineprefix, runner n's <build-dir>/wineprefix-runner<n>,
#   each prepared once by scripts/wine-prefix.sh and reused, and each with its wineserver and
#   Wine's services started here (scripts/wine-lib.sh says why); WINEDEBUG=-all,err+heap (only the
#   heap checks' reports, see scripts/wine-prefix.sh) and
#   WINEDLLOVERRIDES="mscoree,mshtml=" keep Wine quiet and skip the Mono and Gecko prompts.
# - Sound: each runner has a PulseAudio server of its own (its socket under <build-dir>/pulse-runner<n>,
#   exported as QUORVEL_WINE_RUNNER_<n>_PULSE; runner 0's is the command's PULSE_SERVER), whose
#   default output is a null sink named "Speakers" and whose default input is that sink's monitor,
#   so that what one runner's programs play is heard there and nowhere else.
# - Clean-up: whatever happens (success, failure, Ctrl-C), every Wine process of each prefix is
#   stopped (wineserver -k, and the folder Wine made for its server in /tmp removed) and each Xvfb
#   and PulseAudio server started here is killed by its PID.
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 <build-dir> <command> [args...]" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd) || exit 2
shift
scripts=$(cd "$(dirname "$0")" && pwd)
. "$scripts/wine-lib.sh"

runners=${QUORVEL_WINE_RUNNERS:-1}
case "$runners" in '' | *[!0-9]* | 0) echo "wine-bed: QUORVEL_WINE_RUNNERS must be a whole number from 1" >&2; exit 2 ;; esac
export WINEDEBUG=-all,err+heap
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

prefixes=()
xvfb_pids=()
pulse_pids=()
cleanup() {
    local prefix pid
    for prefix in "${prefixes[@]}"; do
        WINEPREFIX="$prefix" wine_stop_server
    done
    for pid in "${xvfb_pids[@]}" "${pulse_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# start_xvfb : a private Xvfb on the first free display number from 90, in $display. Another
# bed starting at the same moment may take the same number: then the next one is tried.
start_xvfb() {
    local n=90 pid
    for _ in $(seq 1 20); do
        while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp -ac >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 1 100); do
            if ! kill -0 "$pid" 2>/dev/null; then
                wait "$pid" 2>/dev/null
                break
            fi
            if [ -e "/tmp/.X11-unix/X$n" ]; then
                xvfb_pids+=("$pid")
                display=":$n"
                return 0
            fi
            sleep 0.1
        done
        kill "$pid" 2>/dev/null
        n=$((n + 1))
    done
    echo "wine-bed: no Xvfb display could be started" >&2
    return 1
}

# start_pulse <dir> : a PulseAudio server whose socket is <dir>/native, in $pulse_server.
start_pulse() {
    local dir=$1 pid
    rm -rf "$dir"
    mkdir -p "$dir/run" "$dir/state"
    HOME="$dir" PULSE_RUNTIME_PATH="$dir/run" PULSE_STATE_PATH="$dir/state" \
        pulseaudio --daemonize=no --exit-idle-time=-1 --disable-shm=yes -n --use-pid-file=no \
        --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        --load="module-null-sink sink_name=quorvel_speakers sink_properties=device.description=Speakers" \
        </dev/null >"$dir/pulseaudio.log" 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "wine-bed: PulseAudio did not start (see $dir/pulseaudio.log)" >&2
            return 1
        fi
        if PULSE_SERVER="unix:$dir/native" pactl info >/dev/null 2>&1; then
            pulse_pids+=("$pid")
            pulse_server="unix:$dir/native"
            return 0
        fi
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    echo "wine-bed: PulseAudio did not answer (see $dir/pulseaudio.log)" >&2
    return 1
}

resources=""
for ((r = 0; r < runners; r++)); do
    if [ "$r" -eq 0 ] && [ -n "${DISPLAY:-}" ]; then
        display=$DISPLAY
    else
        start_xvfb || exit 1
    fi
    prefix="$build_dir/wineprefix"
    [ "$r" -gt 0 ] && prefix="$build_dir/wineprefix-runner$r"
    prefixes+=("$prefix")
    start_pulse "$build_dir/pulse-runner$r" || exit 1
    export "QUORVEL_WINE_RUNNER_${r}_DISPLAY=$display" "QUORVEL_WINE_RUNNER_${r}_PREFIX=$prefix" \
        "QUORVEL_WINE_RUNNER_${r}_PULSE=$pulse_server"
    resources+="${resources:+, }{\"id\": \"$r\", \"slots\": 1}"
done
export QUORVEL_WINE_RUNNERS=$runners

# Prefixes are prepared side by side (each boot is mostly waiting), then each server is started.
pids=()
for prefix in "${prefixes[@]}"; do
    "$scripts/wine-prefix.sh" "$prefix" standard &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || exit 1; done
for ((r = 0; r < runners; r++)); do
    display_var="QUORVEL_WINE_RUNNER_${r}_DISPLAY"
    pulse_var="QUORVEL_WINE_RUNNER_${r}_PULSE"
    DISPLAY="${!display_var}" WINEPREFIX="${prefixes[$r]}" PULSE_SERVER="${!pulse_var}" wine_boot_server
done

printf '{"version": {"major": 1, "minor": 0}, "local": [{"desktop": [%s]}]}\n' "$resources" \
    >"$build_dir/wine-runners.json"
export DISPLAY=$QUORVEL_WINE_RUNNER_0_DISPLAY WINEPREFIX="${prefixes[0]}" PULSE_SERVER=$QUORVEL_WINE_RUNNER_0_PULSE

"$@"
