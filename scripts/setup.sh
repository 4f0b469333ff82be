#!/usr/bin/env bash
# Installs what building, testing and the demo need on Debian 12, and only what is missing.
# Run as root (or with sudo available).
#
# Recommended packages are left out: they bring in hundreds of packages nothing here uses.
# What Wine needs of them is named below instead: its own fonts (the dialog font's stand-in) and
# the X extensions its display driver loads at run time.
set -euo pipefail

packages=(
    cmake make g++ python3
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    wine wine64 fonts-wine xvfb pulseaudio pulseaudio-utils
    libxrender1 libxcursor1 libxi6 libxrandr2 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1 libgnutls30
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    imagemagick libstb-dev libopencv-imgcodecs-dev
    clang libclang-rt-14-dev
    libgcrypt20-dev libgcrypt-mingw-w64-dev libgpg-error-mingw-w64-dev minisign zip unzip pandoc
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
