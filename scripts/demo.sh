#!/usr/bin/env bash
# The main job. Until the Windows program exists it builds everything and says what is ready.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
cmake --preset linux >/dev/null && cmake --build --preset linux -j "$(nproc)"
cmake --preset windows >/dev/null && cmake --build --preset windows -j "$(nproc)"
echo "Built: native libraries and tests in build/linux, Windows programs in build/windows."
ls build/windows/src/*/*.exe 2>/dev/null || true
