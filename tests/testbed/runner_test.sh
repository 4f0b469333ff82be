#!/usr/bin/env bash
# The runner of Windows test programs stops a program that goes on after its last result, names
# it with what its threads were waiting on, and does not wait for processes a program left behind
# holding its output; none of them outlives it. Runs inside the test bed.
#
#   runner_test.sh <wine-exec.sh> <lingering.exe>
set -u
wine_exec=$1
program=$2
name=$(basename "$program")
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
lingering() { pgrep -f "$name (thread|child|sleep)" >/dev/null; }

# A thread that never ends: stopped 2 s after the last result, named, failed.
output=$(QUORVEL_WINE_EXIT_GRACE=2 timeout --signal=KILL 120 "$wine_exec" "$program" thread 2>&1)
status=$?
echo "$output"
[ "$status" -eq 124 ] || fail "a program that did not end returned $status, not 124"
grep -qF "wine-exec: $name printed its last result 2 s ago and has not ended; it was stopped." <<<"$output" ||
    fail "the program that did not end is not named"
grep -qE "wine-exec:   $name thread [0-9]+ .* waiting in " <<<"$output" || fail "its threads are not shown"
grep -qF "[  PASSED  ] 1 test." <<<"$output" || fail "the program's own output did not pass through"
lingering && fail "the program that did not end is still running"

# A process left behind that holds the output: the program's own status, at once, and it is named.
output=$(QUORVEL_WINE_EXIT_GRACE=60 timeout --signal=KILL 120 "$wine_exec" "$program" child 2>&1)
status=$?
echo "$output"
[ "$status" -eq 0 ] || fail "a program that ended returned $status, not its own 0"
grep -qE "wine-exec: $name ended, but processes it left still hold its output open: .*$name sleep" <<<"$output" ||
    fail "the process left behind is not named"
lingering && fail "the process left behind is still running"

[ "$failures" -eq 0 ] && echo "runner test passed"
exit $((failures > 0))
