#!/usr/bin/env bash
# Fuzzes the BMP reader.
#
#   scripts/fuzz-bmp.sh [seconds]      (default 60)
#   scripts/fuzz-bmp.sh --build-only   (builds the fuzz target and stops; scripts/fuzz-bmp-long.sh uses it)
#
# Builds the fuzz target with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in
# build/fuzz (its own small CMake project, tests/bmp/fuzz), then runs two steps:
#   1. replay: every file of the kept fuzz corpus (tests/fixtures/bmp-fuzz-corpus), of the BMP test corpus
#      (tests/fixtures/bmpsuite) and of tests/fixtures/bmp-regressions;
#   2. fuzz:   libFuzzer on one core for the given number of seconds, starting from the same files.
# An input that crashes is kept in tests/fixtures/bmp-regressions/ so that it is replayed from then on.
# Exits 0 only when nothing crashed; the last line is "fuzz: N passed, N failed" (N counts the steps).
# Long runs on every core: scripts/fuzz-bmp-long.sh.
# Needs: clang, libclang-rt-14-dev, cmake.
set -u
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
fuzz_corpus="$root/tests/fixtures/bmp-fuzz-corpus"
suite="$root/tests/fixtures/bmpsuite"
regressions="$root/tests/fixtures/bmp-regressions"
passed=0
failed=0

finish() {
    echo "fuzz: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit $?
}

mkdir -p "$build"
if ! { cmake -S "$root/tests/bmp/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        >"$build/configure.log" 2>&1 && cmake --build "$build" -j2 >"$build/build.log" 2>&1; }; then
    cat "$build/configure.log" "$build/build.log" 2>/dev/null | tail -30
    echo "fuzz-bmp: the fuzz target did not build"
    failed=2
    finish
fi
[ "$seconds" = "--build-only" ] && exit 0
mkdir -p "$regressions"
inputs=("$regressions")
for folder in "$fuzz_corpus" "$suite"; do
    if [ -d "$folder" ]; then
        inputs+=("$folder")
    else
        echo "fuzz-bmp: no inputs at $folder; going on without them"
    fi
done

# The module's diagnostic lines go to standard output and are not wanted here.
echo "fuzz-bmp: replaying ${inputs[*]}"
if "$build/bmp_read_replay" "${inputs[@]}" 2>&1 >/dev/null; then
    passed=$((passed + 1))
else
    echo "fuzz-bmp: replay crashed (see above)"
    failed=$((failed + 1))
fi

corpus="$build/corpus"
artifacts="$build/artifacts"
mkdir -p "$corpus"
rm -rf "$artifacts"
mkdir -p "$artifacts"
echo "fuzz-bmp: fuzzing for $seconds s"
"$build/bmp_read_fuzzer" "$corpus" "${inputs[@]}" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=4096 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/" 2>"$build/fuzz.log"
status=$?
grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)" "$build/fuzz.log"
kept=0
# Crashes, leaks, time-outs and out-of-memory inputs are kept; slow units are only a note from libFuzzer.
for found in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
    [ -f "$found" ] || continue
    name="$(basename "$found")"
    cp "$found" "$regressions/${name%%-*}-$(sha1sum "$found" | cut -c1-16).bmp"
    kept=$((kept + 1))
done
if [ "$status" -eq 0 ] && [ "$kept" -eq 0 ]; then
    passed=$((passed + 1))
else
    tail -40 "$build/fuzz.log"
    echo "fuzz-bmp: libFuzzer stopped with status $status; $kept input(s) kept in $regressions"
    failed=$((failed + 1))
fi
finish
