#!/usr/bin/env bash
# Draws the program's icon (a red and white bobber on blue water) and writes quorvel.ico with
# the sizes 16, 24, 32, 48 and 256. Run by hand when the icon changes; the result is checked in.
set -eu
im=/usr/bin/convert-im6.q16
out=$(cd "$(dirname "$0")" && pwd)/quorvel.ico
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$im" -size 256x256 xc:none \
    -fill '#1d4f91' -draw 'roundrectangle 8,8 247,247 44,44' \
    -fill '#3f7fc9' -draw 'ellipse 128,196 96,26 0,360' \
    -fill white -draw 'circle 128,138 128,196' \
    -fill '#d4272f' -draw 'path "M 70,138 A 58,58 0 0 1 186,138 Z"' \
    -stroke '#202020' -strokewidth 8 -fill none -draw 'line 128,80 128,36' \
    -stroke none -fill '#202020' -draw 'circle 128,30 128,40' \
    "$tmp/icon.png"
"$im" "$tmp/icon.png" -define icon:auto-resize=256,48,32,24,16 "$out"
