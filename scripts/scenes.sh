#!/usr/bin/env bash
# Remakes the scene tables of docs/performance.md: the fishing rate bench's sessions on every scene
# of the practice pond, in both splash modes, with the rule that takes one splash pixel and the one
# that takes only new ones (docs/data/scenes.csv); and by sense (sight, sound, both) with each noise
# on the scenes dark, dusk, sunlit, pale and night (docs/data/senses.csv); then the tables, and the
# player's guide's advice on "Dark Mode" by water.
#
#   scripts/scenes.sh [casts=300] [test-ms[,pass-ms]=5]
#   scripts/scenes.sh --table-only      (writes the tables again from docs/data)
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
    build/linux/bench/fishing_rate_bench --senses "$root/docs/data/senses.csv" "${1:-300}" "${2:-5}"
    build/linux/bench/fishing_rate_bench --hearing "$root/docs/data/hearing.csv" "${1:-300}" "${2:-5}"
fi
python3 "$root/scripts/scene_table.py" "$root/docs/data/scenes.csv" "$root/docs/performance.md" \
    "$root/docs/data/senses.csv" "$root/docs/data/hearing.csv"
echo "scenes: table in docs/performance.md from docs/data/scenes.csv"
python3 "$root/scripts/scene_table.py" --guide "$root/docs/data/scenes.csv" "$root/docs/guide.md"
echo "scenes: the advice on Dark Mode by water in docs/guide.md from docs/data/scenes.csv"
