#!/usr/bin/env bash
# Runs every test of both homes and ends with one line: `N passed, N failed`.
#
#   scripts/test.sh
#
# 1. installs what is missing (scripts/setup.sh)
# 2. native: builds the portable libraries and their tests, runs them (CTest)
# 3. native under AddressSanitizer + UndefinedBehaviorSanitizer: the same tests
# 4. Windows: cross-builds every program and test, runs the tests under Wine on a private
#    Xvfb display (scripts/wine-bed.sh)
# 5. fuzzes the BMP reader and the update manifest's readers for a bounded time
# Exit status is non-zero when anything failed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh" || { echo "setup failed"; echo "0 passed, 1 failed"; exit 1; }

logs="$root/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs"
steps=()
jobs=$(nproc 2>/dev/null || echo 2)

stage() { printf '\n=== %s ===\n' "$*"; }

# build <preset> : configure and build; records a failed step when either fails
build() {
    local preset=$1
    if cmake --preset "$preset" >"$logs/configure-$preset.log" 2>&1 &&
        cmake --build --preset "$preset" -j "$jobs" >"$logs/build-$preset.log" 2>&1; then
        return 0
    fi
    echo "build of $preset failed; see $logs/*-$preset.log"
    tail -30 "$logs/build-$preset.log" 2>/dev/null || tail -30 "$logs/configure-$preset.log"
    steps+=("build $preset=fail")
    return 1
}

junits=()

stage "native tests"
if build linux; then
    ctest --preset linux -j "$jobs" --output-junit "$logs/native.xml" 2>&1 | tail -15
    junits+=(--ctest-junit "$logs/native.xml")
fi

stage "native tests under ASan + UBSan"
if build sanitize; then
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --preset sanitize -j "$jobs" --output-junit "$logs/sanitize.xml" 2>&1 | tail -15
    junits+=(--ctest-junit "$logs/sanitize.xml")
fi

stage "Windows tests under Wine"
windows_args=()
if build windows; then
    rm -rf "$root/build/windows/test-results"
    mkdir -p "$root/build/windows/test-results"
    "$root/scripts/wine-bed.sh" "$root/build/windows" \
        ctest --preset windows --output-junit "$logs/windows.xml" 2>&1 | tail -25
    windows_args=(--windows-ctest "$logs/windows.xml" --gtest-dir "$root/build/windows/test-results")
fi

if [ -x "$root/scripts/fuzz-bmp.sh" ]; then
    stage "BMP reader fuzzing"
    if "$root/scripts/fuzz-bmp.sh" 60 >"$logs/fuzz.log" 2>&1; then
        steps+=("fuzz corpus replay=pass" "fuzz run=pass")
    else
        steps+=("fuzz (see $logs/fuzz.log)=fail")
    fi
    tail -3 "$logs/fuzz.log"
fi

if [ -x "$root/scripts/fuzz-manifest.sh" ]; then
    stage "update manifest fuzzing"
    if "$root/scripts/fuzz-manifest.sh" 30 >"$logs/fuzz-manifest.log" 2>&1; then
        steps+=("manifest fuzz replay=pass" "manifest fuzz run=pass")
    else
        steps+=("manifest fuzz (see $logs/fuzz-manifest.log)=fail")
    fi
    tail -3 "$logs/fuzz-manifest.log"
fi

stage "summary"
step_args=()
for s in "${steps[@]}"; do step_args+=(--step "$s"); done
python3 "$root/scripts/summarize.py" "${junits[@]}" "${windows_args[@]}" "${step_args[@]}"
