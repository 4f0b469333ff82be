#!/usr/bin/env bash
# Long fuzzing runs of the BMP reader: every core, any duration, resumable.
#
#   scripts/fuzz-bmp-long.sh [duration] [jobs]
#   scripts/fuzz-bmp-long.sh --keep-corpus
#
# duration: seconds, or a number with s, m, h or d (90m, 8h, 2d); 0 runs until interrupted (Ctrl-C).
#           Default 1h.
# jobs:     fuzzing processes side by side; default one per core.
#
# The fuzz target is the one of scripts/fuzz-bmp.sh (built in build/fuzz). The run's corpus lives in
# build/fuzz/long-corpus and is kept between runs, so each run resumes where the last one stopped; a first run
# starts from the kept corpus (tests/fixtures/bmp-fuzz-corpus), the BMP test corpus and the regression inputs.
# An input that crashes is kept in tests/fixtures/bmp-regressions/, as by scripts/fuzz-bmp.sh, and the run
# goes on. Stop a run early with Ctrl-C or by killing this script. At the end the run's record (executions, duration, executions per second and per job, crashes,
# corpus size) is printed and appended to build/fuzz/long-runs.log. Exits 0 only when nothing crashed.
#
# --keep-corpus minimises the run's corpus into tests/fixtures/bmp-fuzz-corpus (the inputs that keep all of its
# coverage), which scripts/fuzz-bmp.sh replays in the test command.
#
# On a shared machine, run it as `nice -n 19 scripts/fuzz-bmp-long.sh ...` so that it only takes idle time.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
fuzz_corpus="$root/tests/fixtures/bmp-fuzz-corpus"
suite="$root/tests/fixtures/bmpsuite"
regressions="$root/tests/fixtures/bmp-regressions"
corpus="$build/long-corpus"
artifacts="$build/long-artifacts"
fuzzer="$build/bmp_read_fuzzer"

"$root/scripts/fuzz-bmp.sh" --build-only || exit 2
mkdir -p "$corpus" "$regressions"

if [ "${1:-}" = "--keep-corpus" ]; then
    # A merge into an empty folder keeps the smallest set of inputs that covers what the whole corpus covers.
    fresh=$(mktemp -d "$build/kept.XXXXXX")
    sources=("$corpus")
    [ -d "$fuzz_corpus" ] && sources+=("$fuzz_corpus")
    "$fuzzer" -merge=1 -close_fd_mask=1 "$fresh" "${sources[@]}" >"$build/keep-corpus.log" 2>&1 ||
        { tail -20 "$build/keep-corpus.log"; rm -rf "$fresh"; exit 1; }
    rm -rf "$fuzz_corpus"
    mv "$fresh" "$fuzz_corpus"
    chmod 755 "$fuzz_corpus"
    echo "fuzz-bmp-long: kept $(ls "$fuzz_corpus" | wc -l) inputs ($(du -sk "$fuzz_corpus" | cut -f1) KiB) in $fuzz_corpus"
    exit 0
fi

duration=${1:-1h}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
case "$duration" in
    *d) seconds=$((${duration%d} * 86400)) ;;
    *h) seconds=$((${duration%h} * 3600)) ;;
    *m) seconds=$((${duration%m} * 60)) ;;
    *s) seconds=${duration%s} ;;
    *) seconds=$duration ;;
esac
limit=()
[ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")

seeds=()
for folder in "$fuzz_corpus" "$suite" "$regressions"; do
    [ -d "$folder" ] && seeds+=("$folder")
done
rm -rf "$artifacts"
mkdir -p "$artifacts"
log="$build/long-run.log"
echo "fuzz-bmp-long: $jobs jobs for ${seconds}s (0: until interrupted), corpus $corpus ($(ls "$corpus" | wc -l) inputs)"
echo "fuzz-bmp-long: progress in $log"
start=$(date +%s)
# Fork mode: the jobs run as child processes and their new inputs are merged into the corpus as they finish.
# A crash, a time-out or running out of memory is recorded and the run goes on. Ctrl-C stops libFuzzer, and
# this script then still writes the record.
# Ctrl-C (or kill of this script) ends libFuzzer, and this script then still writes the record.
# The jobs start the fuzzer program anew, so the run uses its own copy: a rebuild in build/fuzz meanwhile (the
# test command's fuzzing, say) must not change the code under test halfway through the run.
run_fuzzer=$(mktemp "$build/long-run-fuzzer.XXXXXX")
cp "$fuzzer" "$run_fuzzer" && chmod 755 "$run_fuzzer"
# libFuzzer runs in a process group of its own, so that stopping it early also stops the jobs it started.
setsid "$run_fuzzer" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 "${limit[@]}" -timeout=120 \
    -rss_limit_mb=2048 -close_fd_mask=1 -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" >"$log" 2>&1 &
fuzzer_pid=$!
trap 'kill -TERM -- -"$fuzzer_pid" 2>/dev/null' INT TERM
wait "$fuzzer_pid"
wait "$fuzzer_pid" 2>/dev/null
trap - INT TERM
rm -f "$run_fuzzer"
elapsed=$(($(date +%s) - start))

# The fork mode's progress lines: "#<executions>: cov: .. ft: .. corp: <inputs> exec/s .. oom/timeout/crash: a/b/c".
last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1)
executions=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$last")
problems=$(sed -nE 's/.*oom\/timeout\/crash: ([0-9]+\/[0-9]+\/[0-9]+).*/\1/p' <<<"$last")
held=$(sed -nE 's/.* corp: ([0-9]+) .*/\1/p' <<<"$last")
executions=${executions:-0}
problems=${problems:-0/0/0}
found=0
for input in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
    [ -f "$input" ] || continue
    name="$(basename "$input")"
    cp "$input" "$regressions/${name%%-*}-$(sha1sum "$input" | cut -c1-16).bmp"
    found=$((found + 1))
done
per_second=$((executions / (elapsed > 0 ? elapsed : 1)))
record="$(date -u +%Y-%m-%dT%H:%MZ) executions=$executions duration=${elapsed}s exec/s=$per_second"
record+=" exec/s-per-job=$((per_second / jobs)) jobs=$jobs oom/timeout/crash=$problems kept-inputs=$found"
record+=" corpus=${held:-?} inputs held, $(ls "$corpus" | wc -l) in $corpus ($(du -sk "$corpus" | cut -f1) KiB)"
echo "$record" >>"$build/long-runs.log"
echo "fuzz-bmp-long: $record"
if [ "$found" -gt 0 ] || [ "$problems" != "0/0/0" ]; then
    grep -E "==[0-9]+==ERROR|SUMMARY" "$log" | head -20
    echo "fuzz-bmp-long: $found input(s) kept in $regressions"
    exit 1
fi
