#!/usr/bin/env bash
# Runs one Windows program under a second desktop configuration, inside the test bed
# (scripts/wine-bed.sh provides the display and the standard prefix).
#
#   scripts/wine-desktop.sh <large-font|144dpi> <program.exe> [args...]
#
# The configuration has a prefix of its own beside the runner's standard one (<standard
# prefix>-<config>, prepared once by scripts/wine-prefix.sh) and so a wineserver of its own,
# started here as the bed starts the runner's; every process the program starts runs there, and
# all of them are stopped when it ends.
set -u
if [ $# -lt 2 ] || [ -z "${WINEPREFIX:-}" ]; then
    echo "usage: $0 <large-font|144dpi> <program.exe> [args...] (inside scripts/wine-bed.sh)" >&2
    exit 2
fi
scripts=$(cd "$(dirname "$0")" && pwd)
. "$scripts/wine-lib.sh"
wine_runner_from_ctest || exit 2
config=$1
shift
export WINEPREFIX="$WINEPREFIX-$config"
"$scripts/wine-prefix.sh" "$WINEPREFIX" "$config" || exit 1
trap wine_stop_server EXIT
wine_boot_server
"$scripts/wine-exec.sh" "$@"
