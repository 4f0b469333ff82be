#!/usr/bin/env bash
# Remakes the scene table of docs/performance.md: the fishing rate bench's sessions on every scene
# of the practice pond, in both splash modes, with the rule that takes one splash pixel and the one
# that takes only new ones (docs/data/scenes.csv), then the table from that file.
#
#   scripts/scenes.sh [casts=300] [test-ms[,pass-ms]=5]
#   scripts/scenes.sh --table-only      (writes the table again from docs/data/scenes.csv)
#
# About 25 minutes on 2 cores with 300 casts a session (20 sessions side by side).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ "${1:-}" != "--table-only" ]; then
    "$root/scripts/setup.sh"
    cmake --preset linux >/dev/null
    cmake --build --preset linux --target fishing_rate_bench -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
    build/linux/bench/fishing_rate_bench --scenes "$root/docs/data/scenes.csv" "${1:-300}" "${2:-5}"
fi
python3 "$root/scripts/scene_table.py" "$root/docs/data/scenes.csv" "$root/docs/performance.md"
echo "scenes: table in docs/performance.md from docs/data/scenes.csv"
