#!/usr/bin/python3
"""Draws the figures of docs/performance.md from the CSV files fishing_rate_bench --csv writes.

    /usr/bin/python3 scripts/plot_performance.py DATA_DIR OUT_DIR

DATA_DIR holds fish_per_hour.csv and splash_to_click.csv; OUT_DIR receives
performance-fish-per-hour.png and performance-splash-to-click.png. Needs Debian's python3-matplotlib
(run with the system's Python, /usr/bin/python3).
"""
import csv
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def fish_per_hour(rows, out):
    perfect = next(float(r["fish_per_hour"]) for r in rows if r["bot"] == "perfect")
    bound = next(float(r["fish_per_hour"]) for r in rows if r["bot"] == "bound")
    ours = sorted((int(r["test_ms"]), float(r["fish_per_hour"])) for r in rows if r["bot"] in ("bound", "ours"))
    wine = next(r for r in rows if r["bot"] == "wine")

    fig, ax = plt.subplots(figsize=(7, 4.2), dpi=100)
    ax.plot([c for c, _ in ours], [f for _, f in ours], marker="o", color="#1f77b4",
            label="Quorvel (every look at the screen costs x ms)")
    ax.axhline(perfect, color="#2ca02c", linestyle="--", label=f"perfect bot on the game's bite timing ({perfect:.0f}/h)")
    ax.axhline(bound, color="#7f7f7f", linestyle=":", label=f"the cycle's own bound, looks free ({bound:.0f}/h)")
    wine_ms = int(wine["test_ms"])
    ax.plot([wine_ms], [float(wine["fish_per_hour"])], marker="*", markersize=16, color="#d62728", linestyle="none",
            label=f"measured under Wine: {wine['test_ms']} ms a test, {wine['pass_ms']} ms a watch pass "
                  f"({float(wine['fish_per_hour']):.0f}/h)")
    # The perfect bot and the bound lie 2 fish an hour apart: a zoomed inset tells them apart.
    inset = ax.inset_axes([0.73, 0.09, 0.25, 0.40])
    inset.plot([c for c, _ in ours], [f for _, f in ours], marker="o", color="#1f77b4")
    inset.axhline(perfect, color="#2ca02c", linestyle="--", linewidth=2)
    inset.axhline(bound, color="#7f7f7f", linestyle=":", linewidth=2)
    inset.annotate(f"perfect {perfect:.1f}", (21, perfect), xytext=(0, 3), textcoords="offset points", fontsize=7,
                   color="#2ca02c", ha="right")
    inset.annotate(f"bound {bound:.1f}", (21, bound), xytext=(0, -9), textcoords="offset points", fontsize=7,
                   color="#555555", ha="right")
    inset.set_xlim(-1, 22)
    inset.set_ylim(min(f for c, f in ours if c <= 20) - 4, perfect + 3)
    inset.set_title("zoomed in: 0 to 20 ms", fontsize=7)
    inset.tick_params(labelsize=7)
    inset.grid(True, alpha=0.3)
    ax.set_xlabel("cost of one look at the screen (capture, frame file, read back), ms")
    ax.set_ylabel("fish per hour")
    ax.set_xlim(-1, 61)
    ax.set_ylim(0, perfect * 1.12)
    ax.grid(True, alpha=0.3)
    ax.legend(loc="lower left", fontsize=8)
    ax.set_title(f"Fish per hour, {wine['casts']} casts each, simulated pond with the game's bite timing", fontsize=10)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "performance-fish-per-hour.png"))
    plt.close(fig)


def splash_to_click(rows, out):
    fig, ax = plt.subplots(figsize=(7, 4.2), dpi=100)
    groups = {}
    for r in rows:
        groups.setdefault((r["bot"], r["test_ms"], r["pass_ms"]), []).append(int(r["delay_ms"]) / 1000.0)
    colours = {"ours": "#1f77b4", "wine": "#d62728"}
    top = max((max(v) for v in groups.values()), default=5.0)
    bins = [i * 0.1 for i in range(0, int(top * 10) + 2)]
    for (bot, test_ms, pass_ms), delays in groups.items():
        label = (f"{test_ms} ms a look" if bot == "ours" else f"measured Wine cost ({test_ms}/{pass_ms} ms)")
        ax.hist(delays, bins=bins, alpha=0.6, color=colours.get(bot), label=f"{label}: {len(delays)} catches")
    ax.axvline(0.95, color="#444444", linestyle="--", linewidth=1)
    ax.text(0.9, ax.get_ylim()[1] * 0.9, "the 950 ms pause\nbefore every click", fontsize=8, va="top", ha="right")
    ax.set_xlabel("time from the splash appearing to the click, s")
    ax.set_ylabel("catches")
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize=8)
    ax.set_title("Splash to click (a bite before the sweep has found the bobber waits for it)", fontsize=10)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "performance-splash-to-click.png"))
    plt.close(fig)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    fish_per_hour(read(os.path.join(data, "fish_per_hour.csv")), out)
    splash_to_click(read(os.path.join(data, "splash_to_click.csv")), out)


if __name__ == "__main__":
    main()
