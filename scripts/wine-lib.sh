# Shell functions the Wine scripts share (sourced, not run).

# wine_boot_server : starts the prefix's wineserver for good, and Wine's own services with it.
#
# The first Wine process of a server starts the services (services.exe, explorer.exe /desktop,
# winedevice.exe, plugplay.exe, rpcss.exe ...), and they inherit its standard output and error.
# Were that a test program, they would hold its output open as long as the server lives, and
# whoever reads it (CTest) would wait for them. Started here, with nothing to inherit, and kept
# (a persistent server does not stop them when the last program ends), no program of the bed
# starts them again.
wine_boot_server() {
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
}

# wine_runner_from_ctest : a test that drives the desktop gets one runner of the bed from CTest
# (the resource "desktop" of the bed's resource file); its display and Wine prefix become this
# shell's. Without one (a test that leaves the desktop alone, a program run by hand) the bed's
# first runner stays.
wine_runner_from_ctest() {
    local resource=${CTEST_RESOURCE_GROUP_0_DESKTOP:-} id display_var prefix_var pulse_var
    [ -n "$resource" ] || return 0
    id=${resource#id:}
    id=${id%%,*}
    case "$id" in
        '' | *[!0-9]*) echo "wine: CTest gave an unknown desktop runner '$resource'" >&2; return 1 ;;
    esac
    display_var="QUORVEL_WINE_RUNNER_${id}_DISPLAY"
    prefix_var="QUORVEL_WINE_RUNNER_${id}_PREFIX"
    if [ -z "${!display_var:-}" ] || [ -z "${!prefix_var:-}" ]; then
        echo "wine: desktop runner $id is not one of this bed's" >&2
        return 1
    fi
    export DISPLAY="${!display_var}" WINEPREFIX="${!prefix_var}"
    pulse_var="QUORVEL_WINE_RUNNER_${id}_PULSE"
    [ -z "${!pulse_var:-}" ] || export PULSE_SERVER="${!pulse_var}"
    # Taken once: a script that goes on to a prefix of its own (scripts/wine-desktop.sh) keeps it.
    unset CTEST_RESOURCE_GROUP_0_DESKTOP
}

# wine_stop_server : stops the prefix's wineserver (WINEPREFIX) and waits for it, then removes the
# folder this Wine made for it in /tmp (wine-XXXXXX/server-<device>-<inode> of the prefix), which
# the server leaves behind.
wine_stop_server() {
    local server dir
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    [ -d "$WINEPREFIX" ] || return 0
    server=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
    for dir in "${TMPDIR:-/tmp}"/wine-*/"$server"; do
        [ -d "$dir" ] || continue
        rm -rf "$dir"
        rmdir "$(dirname "$dir")" 2>/dev/null || true
    done
}

# build_session_programs <script name> <build dir> <jobs> : builds what a measured session runs
# (Quorvel, the pond and the end-to-end driver), its output in <build dir>/<script name>-build.log;
# on failure prints the log's end and says so.
build_session_programs() {
    local name=$1 build=$2 jobs=$3
    echo "$name: building Quorvel, the pond and the driver in $build"
    if ! cmake --build "$build" --target Quorvel pond app_e2e_tests -j "$jobs" >"$build/$name-build.log" 2>&1; then
        tail -30 "$build/$name-build.log"
        echo "$name: the build failed (see $build/$name-build.log)" >&2
        return 1
    fi
}
