#!/usr/bin/env bash
# Remakes the figures of docs/performance.md: runs the fishing rate bench in its CSV mode (our
# session at capture costs 0 to 60 ms and at the measured Wine cost, beside the perfect bot; each
# catch's splash-to-click time), keeps its CSV files in docs/data and draws the plots from them.
#
#   scripts/performance.sh [casts=300] [wine-test-ms,wine-pass-ms=34,39]
#   scripts/performance.sh --plots-only      (draws again from the CSV files already in docs/data)
#
# About 5 minutes on 2 cores with 300 casts a session (15 sessions side by side).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
# The plots need Debian's matplotlib, which nothing else here needs.
if ! dpkg-query -W -f='${Status}' python3-matplotlib 2>/dev/null | grep -q "install ok installed"; then
    as_root=()
    if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
    "${as_root[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends python3-matplotlib
fi
data="$root/docs/data"
if [ "${1:-}" != "--plots-only" ]; then
    casts=${1:-300}
    wine=${2:-34,39}
    cmake --preset linux >/dev/null
    cmake --build --preset linux --target fishing_rate_bench -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
    build/linux/bench/fishing_rate_bench --csv "$data" "$casts" "$wine"
fi
# Debian's matplotlib belongs to the system's Python, whatever python3 comes first on the PATH.
/usr/bin/python3 "$root/scripts/plot_performance.py" "$data" "$root/docs"
echo "performance: plots in docs/ from docs/data/*.csv"
