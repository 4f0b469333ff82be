#!/usr/bin/env bash
# Runs one Windows executable under Wine inside the test bed (scripts/wine-bed.sh sets the
# prefix and the display). CTest uses it as the cross-compiling emulator.
if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine-exec: no WINEPREFIX; run through scripts/wine-bed.sh <build-dir> ..." >&2
    exit 2
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@" 2> >(grep -v -e 'wine32 is missing' -e 'multiarch needs' -e 'dpkg --add-architecture' -e 'apt-get install wine32' >&2)
