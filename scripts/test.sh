#!/usr/bin/env bash
# Runs every test of both homes and ends with one line: `N passed, N failed`.
#
#   scripts/test.sh
#
# 1. installs what is missing (scripts/setup.sh)
# 2. Windows: cross-builds every program and test, then runs the tests under Wine on a private
#    Xvfb display (scripts/wine-bed.sh), in the background from here on
# 3. beside it, at the lowest priority so that the Wine tests keep the time they wait on:
#    native: builds the portable libraries and their tests, runs them (CTest);
#    native under AddressSanitizer + UndefinedBehaviorSanitizer: the tests that gain from them;
#    fuzzes the BMP reader and the update manifest's readers for a bounded time, side by side
# 4. prints how long each stage took, the total and the summary line
# Exit status is non-zero when anything failed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
started=$(date +%s)

logs="$root/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs"
times="$logs/stage-times.txt"
jobs=$(nproc 2>/dev/null || echo 2)

stage() { printf '\n=== %s ===\n' "$*"; }

# timed <name> <command...> : runs the command and notes how long it took
timed() {
    local name=$1 t0 status
    shift
    t0=$(date +%s)
    "$@"
    status=$?
    echo "$name $(($(date +%s) - t0))" >>"$times"
    return $status
}

timed "setup" "$root/scripts/setup.sh" || { echo "setup failed"; echo "0 passed, 1 failed"; exit 1; }

steps=()
# build <preset> : configure and build; records a failed step when either fails
build() {
    local preset=$1
    shift
    if cmake --preset "$preset" "$@" >"$logs/configure-$preset.log" 2>&1 &&
        cmake --build --preset "$preset" -j "$jobs" >"$logs/build-$preset.log" 2>&1; then
        return 0
    fi
    echo "build of $preset failed; see $logs/*-$preset.log"
    tail -30 "$logs/build-$preset.log" 2>/dev/null || tail -30 "$logs/configure-$preset.log"
    steps+=("build $preset=fail")
    return 1
}

# The Wine tests that drive a desktop run side by side on runners of their own (a display and a
# Wine prefix each, see scripts/wine-bed.sh): one for every two cores, and two at the least (they
# mostly wait on real time: on 2 cores two runners halve the Wine stage, which one runner made the
# longest of the run), the others beside them. The end-to-end cases then run as five programs
# side by side: one program of them alone takes longer than the rest of the Wine stage.
runners=${QUORVEL_WINE_RUNNERS:-$((jobs / 2 > 2 ? jobs / 2 : 2))}
e2e_parts=OFF
[ "$runners" -ge 2 ] && e2e_parts=ON
windows_tests() {
    rm -rf "$root/build/windows/test-results"
    mkdir -p "$root/build/windows/test-results"
    QUORVEL_WINE_RUNNERS=$runners "$root/scripts/wine-bed.sh" "$root/build/windows" \
        ctest --preset windows -j "$((runners + 1))" --output-junit "$logs/windows.xml" >"$logs/windows-ctest.log" 2>&1
}

stage "Windows build"
windows_args=()
wine_pid=""
if timed "build windows" build windows -DQUORVEL_E2E_PARTS=$e2e_parts; then
    stage "Windows tests under Wine (in the background)"
    timed "tests under Wine" windows_tests &
    wine_pid=$!
    windows_args=(--windows-ctest "$logs/windows.xml" --gtest-dir "$root/build/windows/test-results")
fi

junits=()
# Everything below runs beside the Wine tests, yielding the processor to them.
renice -n 19 -p $$ >/dev/null 2>&1 || true

stage "native tests"
if timed "build linux" build linux; then
    timed "native tests" ctest --preset linux -j "$jobs" --output-junit "$logs/native.xml" >"$logs/native-ctest.log" 2>&1
    tail -5 "$logs/native-ctest.log"
    junits+=(--ctest-junit "$logs/native.xml")
fi

stage "native tests under ASan + UBSan"
if timed "build sanitize" build sanitize; then
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        timed "sanitized tests" ctest --preset sanitize -j "$jobs" --output-junit "$logs/sanitize.xml" \
        >"$logs/sanitize-ctest.log" 2>&1
    tail -5 "$logs/sanitize-ctest.log"
    junits+=(--ctest-junit "$logs/sanitize.xml")
fi

# The two fuzzers each run on one core: side by side they take the time of the longer. On three
# cores or fewer the run is bound by the processor and this stage comes last, so there they fuzz
# for half the time (each still replays its whole corpus first).
fuzz_bmp_seconds=60
fuzz_manifest_seconds=30
if [ "$jobs" -le 3 ]; then
    fuzz_bmp_seconds=30
    fuzz_manifest_seconds=15
fi
stage "BMP reader and update manifest fuzzing"
timed "BMP fuzzing" "$root/scripts/fuzz-bmp.sh" "$fuzz_bmp_seconds" >"$logs/fuzz.log" 2>&1 &
fuzz_bmp_pid=$!
timed "manifest fuzzing" "$root/scripts/fuzz-manifest.sh" "$fuzz_manifest_seconds" >"$logs/fuzz-manifest.log" 2>&1 &
fuzz_manifest_pid=$!
if wait "$fuzz_bmp_pid"; then
    steps+=("fuzz corpus replay=pass" "fuzz run=pass")
else
    steps+=("fuzz (see $logs/fuzz.log)=fail")
fi
tail -3 "$logs/fuzz.log"
if wait "$fuzz_manifest_pid"; then
    steps+=("manifest fuzz replay=pass" "manifest fuzz run=pass")
else
    steps+=("manifest fuzz (see $logs/fuzz-manifest.log)=fail")
fi
tail -3 "$logs/fuzz-manifest.log"

if [ -n "$wine_pid" ]; then
    stage "Windows tests under Wine (waiting for them)"
    wait "$wine_pid"
    tail -25 "$logs/windows-ctest.log"
fi

stage "summary"
echo "seconds per stage (the Wine tests run beside the native stages):"
while read -r line; do
    printf '  %-18s %5s s\n' "${line% *}" "${line##* }"
done <"$times"
printf '  %-18s %5s s\n' "total" "$(($(date +%s) - started))"
step_args=()
for s in "${steps[@]}"; do step_args+=(--step "$s"); done
python3 "$root/scripts/summarize.py" "${junits[@]}" "${windows_args[@]}" "${step_args[@]}"
