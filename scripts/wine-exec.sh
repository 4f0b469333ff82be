#!/usr/bin/env bash
# Runs one Windows executable under Wine inside the test bed (scripts/wine-bed.sh sets the
# prefix and the display). CTest uses it as the cross-compiling emulator: a test that drives the
# desktop runs on the runner CTest gave it, and scripts/wine_run.py makes sure the program ends.
if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine-exec: no WINEPREFIX; run through scripts/wine-bed.sh <build-dir> ..." >&2
    exit 2
fi
scripts=$(cd "$(dirname "$0")" && pwd)
. "$scripts/wine-lib.sh"
wine_runner_from_ctest || exit 2
export WINEDEBUG=-all,err+heap  # the heap checks' reports: scripts/wine_run.py fails a run that shows one
export WINEDLLOVERRIDES="mscoree,mshtml="
exec python3 "$scripts/wine_run.py" "$@"
