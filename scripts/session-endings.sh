#!/usr/bin/env bash
# Many session endings and File > Exit right after one, under Wine with the heap checked on every
# free (the test bed's prefixes do that for Quorvel.exe), beside busy loops: a measurement of what
# the end-to-end case SessionEndingsAndFileExitRightAfterOneNeverFault checks once per test run.
#
#   scripts/session-endings.sh [exits=50] [endings-per-exit=3] [side-by-side=4] [busy-loops=8] [build-dir=build/windows]
#
# Each of `side-by-side` drivers (a display and a Wine prefix of its own) calibrates as a player
# does, then repeats: `endings-per-exit` sessions that each run a cycle and stop with F3, listening
# and not in turn, one more session, File > Exit, a fresh Quorvel calibrated again. The exits are
# shared out among the drivers. A driver fails when Quorvel faults (winedbg's backtrace is in its
# log), Wine reports a damaged heap, Quorvel does not end cleanly, or the driver does not end with
# every case passed. The output of each driver is
# kept in <build-dir>/session-endings/driver-<n>.log; the last line is the count of what passed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
exits=${1:-50}
endings=${2:-3}
drivers=${3:-4}
busy=${4:-8}
build=${5:-build/windows}
for n in "$exits" "$endings" "$drivers" "$busy"; do
    case "$n" in '' | *[!0-9]*) echo "usage: $0 [exits] [endings-per-exit] [side-by-side] [busy-loops] [build-dir]" >&2; exit 2 ;; esac
done
[ "$drivers" -ge 1 ] || drivers=1
build=$(cd "$build" 2>/dev/null && pwd) || { echo "session-endings: no build tree ${5:-build/windows} (configure it first)" >&2; exit 2; }

. "$root/scripts/wine-lib.sh"
build_session_programs session-endings "$build" "$(nproc)" || exit 1
out="$build/session-endings"
rm -rf "$out"
mkdir -p "$out"

loops=()
stop_loops() { for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null; done; }
trap stop_loops EXIT
for _ in $(seq 1 "$busy"); do
    nice -n 19 sh -c 'while :; do :; done' &
    loops+=($!)
done

filter="QuorvelEndToEnd.StartIsRefusedWithoutABobberColour:QuorvelEndToEnd.CalibrationAsAUserDoesIt:QuorvelEndToEnd.SessionEndings*"
started=$(date +%s)
# Inside the bed: driver n takes runner n, as CTest would give it.
QUORVEL_WINE_RUNNERS=$drivers "$root/scripts/wine-bed.sh" "$build" bash -c '
    root=$1 out=$2 exits=$3 endings=$4 drivers=$5 filter=$6
    pids=()
    for n in $(seq 0 $((drivers - 1))); do
        share=$(( exits / drivers + (n < exits % drivers ? 1 : 0) ))
        [ "$share" -gt 0 ] || continue
        CTEST_RESOURCE_GROUP_0_DESKTOP="id:$n,slots:1" QUORVEL_E2E_WORK="session-endings-$n" \
            QUORVEL_SESSION_ENDINGS=$endings QUORVEL_EXITS_AFTER_SESSION=$share \
            "$root/scripts/wine-exec.sh" "$(dirname "$out")/tests/app/app_e2e_tests.exe" --gtest_filter="$filter" \
            >"$out/driver-$n.log" 2>&1 &
        pids+=($!)
        echo "session-endings: driver $n: $share exits, $(( share * (endings + 1) )) session endings"
    done
    failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
    # A driver passed only when it says so itself: one stopped from outside may leave status 0.
    for log in "$out"/driver-*.log; do
        grep -q "^\[  PASSED  \] 3 tests\." "$log" || { echo "session-endings: $(basename "$log" .log) did not pass all its cases"; failed=$((failed + 1)); }
    done
    exit $failed
' _ "$root" "$out" "$exits" "$endings" "$drivers" "$filter"
failed=$?
seconds=$(($(date +%s) - started))
faults=$(cat "$out"/driver-*.log | grep -cE '^wine: Unhandled ')
heap=$(cat "$out"/driver-*.log | grep -cE '^[0-9a-f]{4}:err:heap:')
echo "session-endings: $((exits * (endings + 1))) session endings and $exits File > Exit in $seconds s beside $busy busy loops:" \
    "$faults faults, $heap heap errors, $failed of $drivers drivers failed"
[ "$failed" -eq 0 ] && [ "$faults" -eq 0 ] && [ "$heap" -eq 0 ]
