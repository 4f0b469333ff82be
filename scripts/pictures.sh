#!/usr/bin/env bash
# Remakes every picture of the player's guide (docs/guide.md) from the real program: builds the
# Windows home, starts Quorvel beside the practice pond under Wine (on a private Xvfb) and drives
# them as the demo does (app_e2e_tests.exe --pictures), photographing the screen at each step and
# cropping each picture to what it shows. The pictures go to docs/pictures/*.png.
#
#   scripts/pictures.sh
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" || { echo "pictures: setup failed" >&2; exit 1; }

echo "pictures: building the Windows home (build/windows)"
if ! { cmake --preset windows >/dev/null && cmake --build --preset windows -j "$(nproc)" >build-windows-pictures.log 2>&1; }; then
    tail -30 build-windows-pictures.log
    echo "pictures: the Windows build failed (see build-windows-pictures.log)" >&2
    exit 1
fi
rm -f build-windows-pictures.log

out="$root/build/windows/pictures"
rm -rf "$out"
mkdir -p "$out" "$root/docs/pictures"
driver="$root/build/windows/tests/app/app_e2e_tests.exe"

# Runs inside the test bed: the driver in the background; each NAME.ready it writes holds the
# screen rectangle to photograph as NAME.png.
take_pictures() {
    local out=$1 driver=$2
    wine "$driver" --pictures "Z:$out" \
        2> >(grep -v -e 'wine32 is missing' -e 'multiarch needs' -e 'dpkg --add-architecture' \
                      -e 'apt-get install wine32' >&2) &
    local pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        for ready in "$out"/*.ready; do
            [ -e "$ready" ] || continue
            local name geometry
            name=$(basename "$ready" .ready)
            [ -e "$out/$name.done" ] && continue
            geometry=$(cat "$ready")
            if ! import -window root -crop "$geometry" +repage "$out/$name.png" 2>/dev/null; then
                echo "pictures: $name could not be photographed" >&2
            fi
            touch "$out/$name.done"
        done
        sleep 0.2
    done
    wait "$pid"
}
export -f take_pictures

"$root/scripts/wine-bed.sh" "$root/build/windows" bash -c 'take_pictures "$@"' take_pictures "$out" "$driver"
status=$?
for picture in main-window frame pick-window overlay session game-overlay options; do
    if [ -f "$out/$picture.png" ]; then
        # Small files: no metadata, the best compression.
        /usr/bin/convert-im6.q16 "$out/$picture.png" -strip -define png:compression-level=9 "$root/docs/pictures/$picture.png"
        echo "pictures: docs/pictures/$picture.png"
    else
        echo "pictures: $picture is missing" >&2
        status=1
    fi
done
exit $status
