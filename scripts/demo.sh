#!/usr/bin/env bash
# The main job: Quorvel fishing in the practice pond, under Wine, driven as a user drives it.
#
#   scripts/demo.sh [--fish N] [--minutes M]
#
# 1. installs what is missing (scripts/setup.sh)
# 2. builds the Windows home: Quorvel.exe, pond.exe and the end-to-end driver (app_e2e_tests.exe)
# 3. in the test bed (scripts/wine-bed.sh: on your display when DISPLAY is set, otherwise on a
#    private Xvfb) the driver starts Quorvel, then the practice pond beside it (seed 2024, the dark
#    scene, bites 10 to 12 s after the bobber lands), its working files in build/windows/demo; it
#    calibrates as a player does (casts with 1, rests the pointer on the bobber, F5, File > Pick
#    Bobber Pixel..., a click on the tooltip's yellow pixel) and presses F2 (Start itself when F2
#    did not take)
# 4. prints each catch as the pond counts it (looted or kept) until N fish or M minutes, has the
#    desktop photographed (build/windows/demo/desktop.png), presses F3 and waits until the session
#    has ended, prints a summary (casts, fish caught, catch rate, elapsed time) and the pond's
#    counters, and closes Quorvel with File > Exit; the test bed then stops every Wine process it
#    started (and its Xvfb)
#
# Defaults: 5 fish, at most 6 minutes of fishing.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fish=5
minutes=6
while [ $# -gt 0 ]; do
    case "$1" in
        --fish) fish=$2; shift 2 ;;
        --minutes) minutes=$2; shift 2 ;;
        *) echo "usage: $0 [--fish N] [--minutes M]" >&2; exit 2 ;;
    esac
done

"$root/scripts/setup.sh" || { echo "demo: setup failed" >&2; exit 1; }

echo "demo: building the Windows home (build/windows)"
if ! { cmake --preset windows >/dev/null && cmake --build --preset windows -j "$(nproc)" >build-windows-demo.log 2>&1; }; then
    tail -30 build-windows-demo.log
    echo "demo: the Windows build failed (see build-windows-demo.log)" >&2
    exit 1
fi
rm -f build-windows-demo.log

out="$root/build/windows/demo"
mkdir -p "$out"
rm -f "$out/desktop.png" "$out/desktop.ready" "$out/desktop.done"
driver="$root/build/windows/tests/app/app_e2e_tests.exe"

# Runs inside the test bed: the driver in the background, and the desktop photograph when it asks.
run_demo() {
    local out=$1 driver=$2 fish=$3 minutes=$4
    wine "$driver" --demo --fish "$fish" --minutes "$minutes" --work "Z:$out" --snapshot "Z:$out/desktop" \
        2> >(grep -v -e 'wine32 is missing' -e 'multiarch needs' -e 'dpkg --add-architecture' \
                      -e 'apt-get install wine32' >&2) &
    local pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        if [ -e "$out/desktop.ready" ] && [ ! -e "$out/desktop.done" ]; then
            if import -window root "$out/desktop.png" 2>/dev/null; then
                echo "demo: desktop photographed: $out/desktop.png"
            else
                echo "demo: the desktop could not be photographed" >&2
            fi
            touch "$out/desktop.done"
        fi
        sleep 0.2
    done
    wait "$pid"
}
export -f run_demo

"$root/scripts/wine-bed.sh" "$root/build/windows" bash -c 'run_demo "$@"' run_demo "$out" "$driver" "$fish" "$minutes"
status=$?
if [ $status -eq 0 ]; then
    echo "demo: done"
else
    echo "demo: failed (status $status)" >&2
fi
exit $status
