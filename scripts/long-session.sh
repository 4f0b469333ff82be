#!/usr/bin/env bash
# A long unattended session under Wine, measured from outside: Quorvel fishing in the practice pond
# for an hour (or any number of minutes, or casts), with its memory printed as it goes.
#
#   scripts/long-session.sh [--casts N] [--bite MIN_MS,MAX_MS] [--first-row] [minutes=60] [build-dir=build/windows]
#
# --casts N ends the session once it has cast N times (the minutes are then the most it may take);
# --bite gives the pond other bite times after landing (the driver's usual is 10000,12000: every
# sweep under Wine reaches the bobber first; 4000,6000 still does here). --first-row makes every
# bobber land across the sweep's first row, so that each sweep ends in its first glide and the
# bites can come sooner still. A night's casts in fewer hours:
#   scripts/long-session.sh --casts 2400 --bite 4000,6000 330 build/windows-long
#   scripts/long-session.sh --casts 2400 --first-row --bite 1800,2600 210 build/windows-long
#
# The end-to-end driver calibrates as a player does and presses F2 (scripts/demo.sh does the same),
# then leaves the session alone. Beside it, this script reads the Wine process running Quorvel.exe
# in /proc (the Linux side of it, never through Wine): resident memory (VmRSS), threads and open
# files, with the pond's counters, every minute of the session and at every hundredth cast. The
# minutes count from F2. At the end it prints the last minute's memory beside minute 5's, and the
# last hundredth cast's beside the 100th's.
#
# Memory is read once a second. A session takes and gives back a 3 MB frame several times a second,
# so one reading is up to 3 MB higher or lower by the instant it falls on; each minute's line also
# gives the lowest and highest reading of that minute, and the lowest is what the program keeps.
#
# It builds only what it runs (Quorvel, pond, the driver) and uses the build tree's own Wine prefix,
# so run it in a build tree nothing else uses meanwhile, e.g. a second one:
#   cmake --preset windows -B build/windows-long && scripts/long-session.sh 60 build/windows-long
# The whole output is also kept in <build-dir>/long-session/long-session.log.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

usage() { echo "usage: $0 [--casts N] [--bite MIN_MS,MAX_MS] [--first-row] [minutes] [build-dir]" >&2; exit 2; }
casts=0
bite=""
first_row=0
while [ $# -gt 0 ]; do
    case "$1" in
        --casts) [ $# -ge 2 ] || usage; casts=$2; shift 2 ;;
        --bite) [ $# -ge 2 ] || usage; bite=$2; shift 2 ;;
        --first-row) first_row=1; shift ;;
        --*) usage ;;
        *) break ;;
    esac
done
case "$casts" in '' | *[!0-9]*) usage ;; esac
case "$bite" in '' | [0-9]*,[0-9]*) ;; *) usage ;; esac
minutes=${1:-60}
build=${2:-build/windows}
case "$minutes" in
    '' | *[!0-9]*) usage ;;
esac
build=$(cd "$build" 2>/dev/null && pwd) || { echo "long-session: no build tree $2 (configure it first)" >&2; exit 2; }

. "$root/scripts/wine-lib.sh"
build_session_programs long-session "$build" "${QUORVEL_BUILD_JOBS:-8}" || exit 1

out="$build/long-session"
rm -rf "$out"
mkdir -p "$out"
driver="$build/tests/app/app_e2e_tests.exe"

# Runs inside the test bed (which gives WINEPREFIX and the display): the driver in the background,
# its output in driver.log, and the samples.
run_session() {
    local out=$1 driver=$2 minutes=$3 wanted_casts=$4 bite=$5 first_row=$6
    local extra=()
    [ "$wanted_casts" -gt 0 ] && extra+=(--casts "$wanted_casts")
    [ -n "$bite" ] && extra+=(--bite "$bite")
    [ "$first_row" -eq 1 ] && extra+=(--first-row)
    # The driver reports too, every minute; the session runs a minute longer than is sampled so
    # that the last minute's sample is taken while it still fishes.
    wine "$driver" --demo --minutes $((minutes + 1)) --soak-every 1 "${extra[@]}" --work "Z:$out" >"$out/driver.log" \
        2> >(grep -v -e 'wine32 is missing' -e 'multiarch needs' -e 'dpkg --add-architecture' \
                      -e 'apt-get install wine32' >&2) &
    local driver_pid=$!

    # The Linux process of this prefix's Quorvel.exe (other prefixes may run one too).
    quorvel_pid() {
        local pid
        for pid in $(pgrep -x Quorvel.exe); do
            if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
                echo "$pid"
                return
            fi
        done
    }
    stat_of() {
        local value
        value=$(sed -n "s/^$1=//p" "$out/pond-stats.txt" 2>/dev/null | head -1)
        echo "${value:-0}"
    }
    # The pond's counters at F2 (calibration casts too): the samples count the session's own.
    local casts_before=0 caught_before=0 escaped_before=0
    rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$1/status" 2>/dev/null; }
    mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
    sample() {  # what ("minute N" or "cast N"), pid, seconds since F2, VmRSS, the minute's lowest and highest
        local what=$1 pid=$2 elapsed=$3 rss=$4 low=${5:-} high=${6:-} threads files range=""
        threads=$(sed -n 's/^Threads:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null)
        files=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
        if [ -n "$low" ]; then
            if [ "${what%% *}" = minute ]; then
                range=" ($(mb "$low") to $(mb "$high") in the minute)"
            else
                range=" ($(mb "$low") to $(mb "$high") since cast $((${what#cast } - 100)))"
            fi
        fi
        printf 'long-session: %-10s %5.1f min  VmRSS %6s MB%s  threads %s  open files %s  casts %s  caught %s  escaped %s\n' \
            "$what" "$(awk -v s="$elapsed" 'BEGIN { print s / 60 }')" "$(mb "$rss")" "$range" "$threads" "$files" \
            $(($(stat_of casts) - casts_before)) $(($(stat_of caught) - caught_before)) \
            $(($(stat_of escaped) - escaped_before))
        [ "${what%% *}" = minute ] && echo "${what#minute } $rss ${low:-$rss} ${high:-$rss}" >>"$out/minutes.txt"
        [ "${what%% *}" = cast ] && echo "${what#cast } $rss ${low:-$rss} ${high:-$rss}" >>"$out/casts.txt"
    }

    # One reading a second; each minute's line gives the reading at the minute and the range of the
    # minute's readings, each hundredth cast's the range of the readings since the hundredth before.
    local before started="" next_minute=1 next_hundred=100 pid="" elapsed casts rss low="" high="" clow="" chigh=""
    while kill -0 "$driver_pid" 2>/dev/null; do
        sleep 1
        if [ -z "$pid" ] || [ ! -e "/proc/$pid" ]; then
            pid=$(quorvel_pid)
        fi
        if [ -z "$started" ]; then
            grep -q 'demo: F2 starts the session' "$out/driver.log" 2>/dev/null || continue
            started=$(date +%s)
            # The pond's counters as the driver read them before F2: by now the first cast may
            # be under way.
            before=$(sed -n 's/^demo: the pond before the session: //p' "$out/driver.log" | head -1)
            casts_before=$(echo "$before" | sed -n 's/.*casts=\([0-9]*\).*/\1/p')
            caught_before=$(echo "$before" | sed -n 's/.*caught=\([0-9]*\).*/\1/p')
            escaped_before=$(echo "$before" | sed -n 's/.*escaped=\([0-9]*\).*/\1/p')
            casts_before=${casts_before:-0} caught_before=${caught_before:-0} escaped_before=${escaped_before:-0}
            echo "long-session: session started (Quorvel.exe is Linux process ${pid:-?}); sampling for $minutes minutes"
            rss=$(rss_kb "${pid:-0}")
            [ -n "$rss" ] && sample "minute 0" "$pid" 0 "$rss"
            continue
        fi
        [ -n "$pid" ] || continue
        rss=$(rss_kb "$pid")
        [ -n "$rss" ] || continue
        if [ -z "$low" ] || [ "$rss" -lt "$low" ]; then low=$rss; fi
        if [ -z "$high" ] || [ "$rss" -gt "$high" ]; then high=$rss; fi
        if [ -z "$clow" ] || [ "$rss" -lt "$clow" ]; then clow=$rss; fi
        if [ -z "$chigh" ] || [ "$rss" -gt "$chigh" ]; then chigh=$rss; fi
        elapsed=$(($(date +%s) - started))
        casts=$(($(stat_of casts) - casts_before))
        if [ "$casts" -ge "$next_hundred" ]; then
            sample "cast $next_hundred" "$pid" "$elapsed" "$rss" "$clow" "$chigh"
            next_hundred=$((next_hundred + 100))
            clow=""
            chigh=""
        fi
        if [ "$elapsed" -ge $((next_minute * 60)) ] && [ "$next_minute" -le "$minutes" ]; then
            sample "minute $next_minute" "$pid" "$elapsed" "$rss" "$low" "$high"
            next_minute=$((next_minute + 1))
            low=""
            high=""
        fi
    done
    wait "$driver_pid"
    local status=$?
    sed 's/^/long-session: driver: /' "$out/driver.log"
    return $status
}
export -f run_session

{
    echo "long-session: $(date -u '+%F %T') UTC, $minutes minutes$([ "$casts" -gt 0 ] && echo " or $casts casts")${bite:+, bites $bite ms after landing}$([ "$first_row" -eq 1 ] && echo ", landing across the first row"), $(wine --version 2>/dev/null)"
    "$root/scripts/wine-bed.sh" "$build" bash -c 'run_session "$@"' run_session "$out" "$driver" "$minutes" "$casts" "$bite" "$first_row"
    status=$?
    if [ -s "$out/minutes.txt" ]; then
        awk '{ at[$1] = $2; low[$1] = $3; last = $1 }
             END {
                 if (!(5 in at)) { print "long-session: the session ended before minute 5"; exit }
                 printf "long-session: VmRSS at minute 5 %.1f MB, at minute %d %.1f MB: %+.1f %% of minute 5\n",
                        at[5] / 1024, last, at[last] / 1024, 100 * (at[last] - at[5]) / at[5]
                 printf "long-session: lowest reading of minute 5 %.1f MB, of minute %d %.1f MB: %+.1f %%\n",
                        low[5] / 1024, last, low[last] / 1024, 100 * (low[last] - low[5]) / low[5]
             }' "$out/minutes.txt"
    fi
    if [ -s "$out/casts.txt" ]; then
        awk '{ at[$1] = $2; low[$1] = $3; last = $1 }
             END {
                 if (!(200 in at)) { print "long-session: the session ended before cast 200"; exit }
                 printf "long-session: VmRSS at cast 100 %.1f MB, at cast %d %.1f MB: %+.1f %% of cast 100\n",
                        at[100] / 1024, last, at[last] / 1024, 100 * (at[last] - at[100]) / at[100]
                 printf "long-session: lowest reading of casts 101-200 %.1f MB, of casts %d-%d %.1f MB: %+.1f %%\n",
                        low[200] / 1024, last - 99, last, low[last] / 1024, 100 * (low[last] - low[200]) / low[200]
             }' "$out/casts.txt"
    fi
    echo "long-session: done (status $status)"
    exit $status
} 2>&1 | tee "$out/long-session.log"
exit "${PIPESTATUS[0]}"
