#!/usr/bin/env bash
# Fuzzes what the update check reads from a server: the manifest, its minisign signature and the
# key list's reader.
#
#   scripts/fuzz-manifest.sh [seconds]      (default 30)
#
# Builds the fuzz target with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in
# build/fuzz-manifest (its own small CMake project, tests/updater/fuzz), makes a fresh key pair and
# seeds signed with it (both of minisign's formats), then:
#   1. replay: the seeds and tests/fixtures/manifest-regressions;
#   2. fuzz:   libFuzzer on one core for the given number of seconds, starting from the same files.
# An input that crashes is kept in tests/fixtures/manifest-regressions/ so that it is replayed from then on.
# Exits 0 only when nothing crashed; the last line is "fuzz: N passed, N failed" (N counts the steps).
set -u
seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz-manifest"
regressions="$root/tests/fixtures/manifest-regressions"
passed=0
failed=0

finish() {
    echo "fuzz: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit $?
}

mkdir -p "$build"
if ! { cmake -S "$root/tests/updater/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        >"$build/configure.log" 2>&1 && cmake --build "$build" -j2 >"$build/build.log" 2>&1; }; then
    cat "$build/configure.log" "$build/build.log" 2>/dev/null | tail -30
    echo "fuzz-manifest: the fuzz target did not build"
    failed=2
    finish
fi

# Seeds: manifests signed by a key made for this run alone, as "signature NUL manifest".
seeds="$build/seeds"
rm -rf "$seeds" "$build/keys"
mkdir -p "$seeds" "$build/keys" "$regressions"
minisign -G -W -p "$build/keys/fuzz.pub" -s "$build/keys/fuzz.key" >/dev/null
export QUORVEL_FUZZ_KEYS
QUORVEL_FUZZ_KEYS=$(sed -n 2p "$build/keys/fuzz.pub")
n=0
for manifest in $'v2.0.2\n0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\nhttps://releases.quorvel.org/latest/Quorvel.exe\n' \
    $'v2.0.1\r\nabc\r\nhttp://127.0.0.1:8000/Quorvel.exe\r\n' 'v10.0.0' ''; do
    for flags in "" "-l"; do
        printf '%s' "$manifest" >"$build/keys/m.txt"
        minisign -S $flags -s "$build/keys/fuzz.key" -m "$build/keys/m.txt" >/dev/null
        { cat "$build/keys/m.txt.minisig"; printf '\0'; cat "$build/keys/m.txt"; } >"$seeds/seed-$n"
        n=$((n + 1))
    done
done

echo "fuzz-manifest: replaying $seeds $regressions"
if "$build/manifest_replay" "$seeds" "$regressions"; then
    passed=$((passed + 1))
else
    echo "fuzz-manifest: replay crashed (see above)"
    failed=$((failed + 1))
fi

corpus="$build/corpus"
artifacts="$build/artifacts"
mkdir -p "$corpus"
rm -rf "$artifacts"
mkdir -p "$artifacts"
echo "fuzz-manifest: fuzzing for $seconds s"
"$build/manifest_fuzzer" "$corpus" "$seeds" "$regressions" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" 2>"$build/fuzz.log"
status=$?
grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)" "$build/fuzz.log"
kept=0
for found in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
    [ -f "$found" ] || continue
    name="$(basename "$found")"
    cp "$found" "$regressions/${name%%-*}-$(sha1sum "$found" | cut -c1-16)"
    kept=$((kept + 1))
done
if [ "$status" -eq 0 ] && [ "$kept" -eq 0 ]; then
    passed=$((passed + 1))
else
    tail -40 "$build/fuzz.log"
    echo "fuzz-manifest: libFuzzer stopped with status $status; $kept input(s) kept in $regressions"
    failed=$((failed + 1))
fi
finish
