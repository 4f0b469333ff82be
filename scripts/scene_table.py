#!/usr/bin/env python3
"""Writes the scene table of docs/performance.md from the CSV of `fishing_rate_bench --scenes`.

    scene_table.py CSV MARKDOWN

The table replaces whatever stands between the lines "<!-- scene table -->" and
"<!-- end of scene table -->" in MARKDOWN.
"""
import csv
import sys

BEGIN = "<!-- scene table -->"
END = "<!-- end of scene table -->"
RULES = [("any pixel", "one splash pixel"), ("new pixels", "three new splash pixels")]


def table(rows):
    by_key = {(r["scene"], r["mode"], r["rule"]): r for r in rows}
    scenes = list(dict.fromkeys(r["scene"] for r in rows))
    lines = [
        "| scene | mode | rule | caught | early | escaped | missed | fish/h |",
        "|---|---|---|---:|---:|---:|---:|---:|",
    ]
    for scene in scenes:
        for mode, mode_name in (("dark", "Dark Mode"), ("bright", "Bright")):
            for rule, rule_name in RULES:
                r = by_key.get((scene, mode, rule))
                if r is None:
                    continue
                lines.append(
                    f"| {scene} | {mode_name} | {rule_name} | {r['caught']} | {r['early']} | "
                    f"{r['escaped']} | {r['missed']} | {float(r['fish_per_hour']):.1f} |"
                )
    casts = rows[0]["casts"] if rows else "?"
    return lines, casts


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: scene_table.py CSV MARKDOWN")
    with open(sys.argv[1], newline="") as f:
        rows = list(csv.DictReader(f))
    lines, casts = table(rows)
    with open(sys.argv[2]) as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        sys.exit(f"{sys.argv[2]} has no {BEGIN} ... {END} lines")
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    body = "\n".join([BEGIN, f"<!-- {casts} casts a session, written by scripts/scene_table.py -->"] + lines + [END])
    with open(sys.argv[2], "w") as f:
        f.write(head + body + tail)


if __name__ == "__main__":
    main()
