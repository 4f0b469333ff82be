#!/usr/bin/env bash
# The pictures of the player's guide (docs/guide.md), made from the real program: Quorvel beside
# the practice pond under Wine, driven as the demo drives them (app_e2e_tests.exe --pictures),
# the screen photographed at each step and each picture cropped to what it shows.
#
#   scripts/pictures.sh                      remakes docs/pictures/*.png (about 40 s once built)
#   scripts/pictures.sh --check              makes them from this tree and compares them with
#                                            docs/pictures, which it leaves as they are
#   scripts/pictures.sh --check-in-bed DIR   the same inside a running test bed, from the Windows
#                                            build in DIR: the test command's check
#
# The check fails when a picture of docs/pictures no longer shows what this tree makes: another
# size, or any pixel that differs by more than the colours Wine's drawing varies by (two runs of
# the same tree give the same pixels). What changes with the timing alone (the log's times, the
# view's counts and rate, the pond behind Quorvel's window) the driver names for each picture
# (NAME.vary), and the check leaves it out. When it fails: run scripts/pictures.sh and commit
# docs/pictures.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
scripts="$root/scripts"
pictures=(main-window frame pick-window overlay session game-overlay options)
# Colour distance that counts as the same pixel.
fuzz="3%"

# take_pictures OUT DRIVER : runs the driver, photographing the screen whenever it asks (each
# NAME.ready it writes holds the screen rectangle of NAME.png). Inside the test bed.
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

# masked PICTURE VARY OUT : the picture with the parts VARY names painted over in one colour.
masked() {
    local args=() geometry
    while read -r geometry; do
        [ -n "$geometry" ] || continue
        [[ $geometry =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || continue
        local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
        args+=(-draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))")
    done <"$2"
    /usr/bin/convert-im6.q16 "$1" -fill magenta "${args[@]}" "$3"
}

# compare_pictures FRESH : each picture of docs/pictures beside the one FRESH holds; names every
# stale one. Status 1 when any is.
compare_pictures() {
    local fresh=$1 stale=0 name committed made size_a size_b differing
    for name in "${pictures[@]}"; do
        committed="$root/docs/pictures/$name.png"
        made="$fresh/$name.png"
        if [ ! -f "$made" ]; then
            echo "pictures: $name was not made from this tree" >&2
            stale=1
            continue
        fi
        if [ ! -f "$committed" ]; then
            echo "pictures: docs/pictures/$name.png is missing" >&2
            stale=1
            continue
        fi
        size_a=$(identify -format '%wx%h' "$committed") size_b=$(identify -format '%wx%h' "$made")
        if [ "$size_a" != "$size_b" ]; then
            echo "pictures: docs/pictures/$name.png is stale: $size_a where this tree makes $size_b" >&2
            stale=1
            continue
        fi
        touch "$fresh/$name.vary"
        masked "$committed" "$fresh/$name.vary" "$fresh/$name.committed.png"
        masked "$made" "$fresh/$name.vary" "$fresh/$name.made.png"
        differing=$(/usr/bin/compare-im6.q16 -metric AE -fuzz "$fuzz" "$fresh/$name.committed.png" \
            "$fresh/$name.made.png" "$fresh/$name.diff.png" 2>&1 >/dev/null)
        if [ "$differing" != "0" ]; then
            local where
            where=$(/usr/bin/convert-im6.q16 "$fresh/$name.committed.png" "$fresh/$name.made.png" -fuzz "$fuzz" \
                -compose difference -composite -threshold 0 -trim -format '%wx%h%X%Y' info: 2>/dev/null)
            echo "pictures: docs/pictures/$name.png is stale: $differing pixels differ from what this tree makes" \
                "(within $where; this tree's picture: $made, the differences: $fresh/$name.diff.png)" >&2
            stale=1
        else
            echo "pictures: docs/pictures/$name.png is current"
        fi
    done
    # A picture in docs/pictures that the guide's run no longer makes is stale too.
    for committed in "$root"/docs/pictures/*.png; do
        name=$(basename "$committed" .png)
        if [[ " ${pictures[*]} " != *" $name "* ]]; then
            echo "pictures: docs/pictures/$name.png is made by nothing" >&2
            stale=1
        fi
    done
    if [ $stale -ne 0 ]; then
        echo "pictures: the guide's pictures are stale: run scripts/pictures.sh and commit docs/pictures" >&2
    fi
    return $stale
}

# make_pictures BUILD_DIR OUT : the pictures into OUT, inside the test bed.
make_pictures() {
    local build=$1 out=$2
    rm -rf "$out"
    mkdir -p "$out"
    take_pictures "$out" "$build/tests/app/app_e2e_tests.exe"
}

if [ "${1:-}" = "--check-in-bed" ]; then
    [ $# -eq 2 ] || { echo "usage: $0 --check-in-bed BUILD_DIR" >&2; exit 2; }
    build=$(cd "$2" && pwd) || exit 2
    . "$scripts/wine-lib.sh"
    wine_runner_from_ctest || exit 2
    fresh="$build/guide-pictures-check"
    make_pictures "$build" "$fresh"
    status=$?
    compare_pictures "$fresh" || status=1
    exit $status
fi

check=false
case "${1:-}" in
    "") ;;
    --check) check=true ;;
    *) echo "usage: $0 [--check | --check-in-bed BUILD_DIR]" >&2; exit 2 ;;
esac

cd "$root"
"$scripts/setup.sh" || { echo "pictures: setup failed" >&2; exit 1; }
echo "pictures: building the Windows home (build/windows)"
if ! { cmake --preset windows >/dev/null && cmake --build --preset windows -j "$(nproc)" >build-windows-pictures.log 2>&1; }; then
    tail -30 build-windows-pictures.log
    echo "pictures: the Windows build failed (see build-windows-pictures.log)" >&2
    exit 1
fi
rm -f build-windows-pictures.log

out="$root/build/windows/pictures"
export -f make_pictures
"$scripts/wine-bed.sh" "$root/build/windows" bash -c 'make_pictures "$@"' make_pictures "$root/build/windows" "$out"
status=$?
if $check; then
    compare_pictures "$out" || status=1
    exit $status
fi
mkdir -p "$root/docs/pictures"
for picture in "${pictures[@]}"; do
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
