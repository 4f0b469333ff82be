#!/usr/bin/env python3
"""Writes the scene tables of docs/performance.md from the CSVs of `fishing_rate_bench --scenes`,
`fishing_rate_bench --senses` and `fishing_rate_bench --hearing`.

    scene_table.py CSV MARKDOWN [SENSES_CSV [HEARING_CSV]]

The rules' table replaces whatever stands between the lines "<!-- scene table -->" and
"<!-- end of scene table -->" in MARKDOWN; the senses' table, between "<!-- senses table -->" and
"<!-- end of senses table -->"; the hearing table, between "<!-- hearing table -->" and
"<!-- end of hearing table -->".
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


SENSES_BEGIN = "<!-- senses table -->"
SENSES_END = "<!-- end of senses table -->"
SENSES = [("sight", "sight"), ("sound", "sound"), ("both", "sight and sound")]


def senses_table(rows):
    lines = [
        "| scene | sense | noise | caught | early | escaped | missed | fish/h |",
        "|---|---|---|---:|---:|---:|---:|---:|",
    ]
    for r in rows:
        sense = dict(SENSES).get(r["sense"], r["sense"])
        caught = f"{r['caught']} of {r['bites']}"
        lines.append(
            f"| {r['scene']} | {sense} | {r['noise']} | {caught} | {r['early']} | {r['escaped']} | "
            f"{r['missed']} | {float(r['fish_per_hour']):.1f} |"
        )
    casts = rows[0]["casts"] if rows else "?"
    return lines, casts


HEARING_BEGIN = "<!-- hearing table -->"
HEARING_END = "<!-- end of hearing table -->"


def hearing_table(rows):
    lines = [
        "| what the game plays | taken | early | escaped |",
        "|---|---:|---:|---:|",
    ]
    for r in rows:
        lines.append(
            f"| {r['scene']} | {r['caught']} of {r['bites']} ({float(r['taken_percent']):.1f} %) | {r['early']} | "
            f"{r['escaped']} |"
        )
    casts = rows[0]["casts"] if rows else "?"
    return lines, casts


def replace(text, begin, end, lines, casts, name):
    if begin not in text or end not in text:
        sys.exit(f"{name} has no {begin} ... {end} lines")
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    body = "\n".join([begin, f"<!-- {casts} casts a session, written by scripts/scene_table.py -->"] + lines + [end])
    return head + body + tail


def main():
    if len(sys.argv) not in (3, 4, 5):
        sys.exit("usage: scene_table.py CSV MARKDOWN [SENSES_CSV [HEARING_CSV]]")
    with open(sys.argv[1], newline="") as f:
        rows = list(csv.DictReader(f))
    with open(sys.argv[2]) as f:
        text = f.read()
    lines, casts = table(rows)
    text = replace(text, BEGIN, END, lines, casts, sys.argv[2])
    if len(sys.argv) == 4:
        with open(sys.argv[3], newline="") as f:
            senses = list(csv.DictReader(f))
        lines, casts = senses_table(senses)
        text = replace(text, SENSES_BEGIN, SENSES_END, lines, casts, sys.argv[2])
    if len(sys.argv) == 5:
        with open(sys.argv[4], newline="") as f:
            hearing = list(csv.DictReader(f))
        lines, casts = hearing_table(hearing)
        text = replace(text, HEARING_BEGIN, HEARING_END, lines, casts, sys.argv[2])
    with open(sys.argv[2], "w") as f:
        f.write(text)


# The player's guide takes its advice on "Dark Mode" by water from the same table.
GUIDE_BEGIN = "<!-- dark mode by water -->"
GUIDE_END = "<!-- end of dark mode by water -->"
# The pond's scenes as a player knows the water; the rule is the program's, "new pixels".
WATERS = [
    ("dark", "Dark, even water (night, shade)"),
    ("bright", "Bright water, a pale cork on it"),
    ("dusk", "Dusk: the bite's spray is a few blue-white droplets"),
    ("sunlit", "Daylight: the cork shines in the sun"),
    ("pale", "Pale teal water that glints"),
]


def caught(r):
    text = f"{r['caught']} of {r['casts']} caught"
    if int(r["early"]):
        text += f", {r['early']} clicks before the bite"
    return text


def guide_table(rows):
    """The guide's advice per water: the program's rule in both modes, and the old rule's early
    clicks in Dark Mode that the box's tooltip dates from."""
    by_key = {(r["scene"], r["mode"], r["rule"]): r for r in rows}
    lines = [
        '| Water (the practice pond\'s scene) | "Dark Mode" checked | unchecked | Best |',
        "|---|---|---|---|",
    ]
    for scene, water in WATERS:
        dark, bright = by_key.get((scene, "dark", "new pixels")), by_key.get((scene, "bright", "new pixels"))
        if dark is None or bright is None:
            continue
        score = lambda r: (int(r["caught"]), -int(r["early"]))
        best = ("checked" if score(dark) > score(bright) else
                "unchecked" if score(bright) > score(dark) else "either (checked is the default)")
        lines.append(f"| {water} (`{scene}`) | {caught(dark)} | {caught(bright)} | {best} |")
    old = [by_key.get((scene, "dark", "any pixel")) for scene in ("sunlit", "pale")]
    if all(old):
        lines += [
            "",
            f"Before, when any bright pixel in the square counted, \"Dark Mode\" clicked before the bite in "
            f"{old[0]['early']} of {old[0]['casts']} casts in daylight and {old[1]['early']} of "
            f"{old[1]['casts']} over pale water.",
        ]
    casts = rows[0]["casts"] if rows else "?"
    return lines, casts


def guide_main():
    """scene_table.py --guide CSV GUIDE: the guide's advice on "Dark Mode" by water, written from
    the rules' CSV between "<!-- dark mode by water -->" and "<!-- end of dark mode by water -->"."""
    if len(sys.argv) != 4:
        sys.exit("usage: scene_table.py --guide CSV GUIDE")
    with open(sys.argv[2], newline="") as f:
        rows = list(csv.DictReader(f))
    with open(sys.argv[3]) as f:
        text = f.read()
    lines, casts = guide_table(rows)
    text = replace(text, GUIDE_BEGIN, GUIDE_END, lines, casts, sys.argv[3])
    with open(sys.argv[3], "w") as f:
        f.write(text)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--guide"]:
        guide_main()
    else:
        main()
