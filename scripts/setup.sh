#!/usr/bin/env bash
# Installs what building, testing and the demo need on Debian 12, and only what is missing.
# Run as root (or with sudo available).
set -euo pipefail

packages=(
    cmake make g++ python3
    g++-mingw-w64-x86-64 wine64 xvfb
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    imagemagick libstb-dev libopencv-dev
    clang libclang-rt-14-dev
    x11-apps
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
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q "${missing[@]}"
