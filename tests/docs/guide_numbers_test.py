#!/usr/bin/env python3
"""Every number the player's guide gives about the program is the one its code gives.

The guide's numbers come from the program's constants (`constexpr` names in the sources) or from
what the code does with them (the sweep's last step, the jumps' range). Each claim below is found
in the guide by the words around it; every place it stands must give the code's number, and the
claim must stand somewhere, so that rewording it means looking at it again. Sizes written as
"W × H" must be the game window's or the watched square's. The advice on "Dark Mode" by water must
be what scripts/scene_table.py writes from the pond's scene table (docs/data/scenes.csv).

    guide_numbers_test.py GUIDE SOURCE_DIR SCENES_CSV
"""
import csv
import pathlib
import re
import sys

CONSTANT = re.compile(r"\bconstexpr\s+(?:[\w:]+\s+)+?(k\w+)\s*=\s*([^;{}]+);")
SUFFIX = re.compile(r"\b(\d+)(?:ull|ULL|ll|LL|ul|UL|u|U|l|L)\b")


def constants(source_dir):
    """name -> value for every integer constant, per file: {"fishing/contract.h": {...}}."""
    found = {}
    for path in sorted(pathlib.Path(source_dir).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        names = {}
        for name, expr in CONSTANT.findall(path.read_text(encoding="utf-8", errors="replace")):
            expr = SUFFIX.sub(r"\1", expr.strip())
            try:
                value = eval(expr, {"__builtins__": {}}, dict(names))
            except Exception:
                continue
            if isinstance(value, int):
                names[name] = value
        found[path.relative_to(source_dir).as_posix()] = names
    return found


def claims(c):
    """(what, pattern, expected groups): each pattern's groups, wherever it matches, must read the
    expected numbers."""
    game = c["fishing/contract.h"]
    pond = c["pond/pond.h"]
    last_column = game["kScanLeft"] + (game["kScanRight"] - game["kScanLeft"]) * (game["kGlideSteps"] - 1) // game["kGlideSteps"]
    last_row = game["kScanTop"] + (game["kScanRowCount"] - 1) * game["kScanRowSpacing"]
    step = round((game["kScanRight"] - game["kScanLeft"]) / game["kGlideSteps"])
    bites = [ms // 1000 for ms in pond["kGameBiteMs"]] if "kGameBiteMs" in pond else None
    return [
        ("the sweep's columns (its last step)", r"columns (\d+) to about\s+(\d+)", (game["kScanLeft"], last_column)),
        ("the sweep's rows", r"rows (\d+) to (\d+)", (game["kScanTop"], last_row)),
        ("the rows' spacing", r"rows (\d+) pixels apart", (game["kScanRowSpacing"],)),
        ("the sweep's steps", r"steps about (\d+) pixels\s+apart", (step,)),
        ("the jumps", r"Every (\d+) to (\d+) casts", (game["kJumpMin"], game["kJumpMin"] + game["kJumpSpan"] - 1)),
        ("the default wait time", r"watches for a splash \((\d+) s unless you change it", (game["kDefaultWaitSeconds"],)),
        ("the default wait time", r"has found the bobber; (\d+) unless you change it", (game["kDefaultWaitSeconds"],)),
        ("the wait time's default when unchecked", r"unchecking it puts (\d+) back", (game["kDefaultWaitSeconds"],)),
        ("the wait time's default when unchecked", r"it goes back to (\d+)", (game["kDefaultWaitSeconds"],)),
        ("the wait time's default at start", r'"Fishing Wait Time:" shows (\d+)', (game["kDefaultWaitSeconds"],)),
        ("the largest wait time", r"a number beyond\s+(\d+)", (2**31 - 1,)),
        ("Dark Mode's threshold", r"Red, Green and Blue at least (\d+)", (game["kDarkMin"],)),
        ("Dark Mode's threshold at night", r"must reach (\d+) in Red, Green and Blue", (game["kDarkMin"],)),
        ("Bright Mode's threshold", r"Red and Green at least (\d+), Blue at least (\d+)",
         (game["kBrightMinRed"], game["kBrightMinBlue"])),
        ("casts without a bobber before the session stops", r"No bobber in (\d+) casts in a row",
         (game["kCastsWithoutBobberToStop"],)),
        ("the pause before the click", r"clicked as a seen one is: (\d+) ms after", (game["kCatchDelayMs"],)),
        ("the whisper colour", r"whisper colour \(Red (\d+), Green (\d+), Blue (\d+)\)",
         (c["fishing/whisper.h"]["kWhisperRed"], c["fishing/whisper.h"]["kWhisperGreen"],
          c["fishing/whisper.h"]["kWhisperBlue"])),
        ("the logout minutes", r"type (\d+) to (\d+)\.", (1, c["app/main_window_session_win.cpp"]["kMostLogoutMinutes"])),
        ("the log's lines", r"keeps its newest (\d+) lines", (c["app/session_log_win.h"]["kShownLines"],)),
        ("the download's limits", r"stops at (\d+) MiB and after (\d+) s without data",
         (c["updater/updater.h"]["kMaxDownloadBytes"] >> 20, c["updater/updater.h"]["kDownloadStallMs"] // 1000)),
        ("the pond's indicator pixel", r'"indicator (\d+),(\d+) shows',
         (pond["kIndicatorPosition"][0], pond["kIndicatorPosition"][1]) if "kIndicatorPosition" in pond else None),
        ("the game's bite times", r"bite (\d+), (\d+), (\d+) or (\d+) s after the cast", tuple(bites) if bites else None),
    ]


def pond_constants(source_dir):
    """The pond's constants that are not plain integers: its indicator position and bite times."""
    text = (pathlib.Path(source_dir) / "pond" / "pond.h").read_text(encoding="utf-8")
    extra = {}
    m = re.search(r"kIndicatorPosition\s*\{\s*(\d+)\s*,\s*(\d+)\s*\}", text)
    if m:
        extra["kIndicatorPosition"] = (int(m.group(1)), int(m.group(2)))
    m = re.search(r"kGameBiteMs\[\]\s*=\s*\{([^}]*)\}", text)
    if m:
        extra["kGameBiteMs"] = [int(SUFFIX.sub(r"\1", v.strip())) for v in m.group(1).split(",") if v.strip()]
    return extra


def main():
    guide_path, source_dir, scenes_path = sys.argv[1], sys.argv[2], sys.argv[3]
    guide = pathlib.Path(guide_path).read_text(encoding="utf-8")
    text = re.sub(r"\s+", " ", guide)
    c = constants(source_dir)
    c["pond/pond.h"].update(pond_constants(source_dir))
    problems = []
    for what, pattern, expected in claims(c):
        if expected is None:
            problems.append(f"{what}: the code's number was not found")
            continue
        matches = list(re.finditer(pattern.replace(r"\s+", " ").replace(" ", r"\s+"), text))
        if not matches:
            problems.append(f"{what}: the guide no longer says it (/{pattern}/)")
        for m in matches:
            got = tuple(int(g) for g in m.groups())
            if got != tuple(expected):
                problems.append(f"{what}: the guide says \"{m.group(0)}\", the code gives {expected}")

    game = c["fishing/contract.h"]
    sizes = {(game["kGameWidth"], game["kGameHeight"]), (2 * game["kSplashReach"] + 1,) * 2}
    for m in re.finditer(r"(\d+) [×x] (\d+)", text):
        if (int(m.group(1)), int(m.group(2))) not in sizes:
            problems.append(f"a size the code does not give: \"{m.group(0)}\"")

    # The advice on "Dark Mode" by water, as scripts/scene_table.py writes it from the scene table.
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
    import scene_table

    with open(scenes_path, newline="") as f:
        rows = list(csv.DictReader(f))
    lines, casts = scene_table.guide_table(rows)
    want = scene_table.replace(guide, scene_table.GUIDE_BEGIN, scene_table.GUIDE_END, lines, casts, guide_path)
    if want != guide:
        problems.append('the advice on "Dark Mode" by water is not what scripts/scene_table.py makes of '
                        f"{scenes_path}: run scripts/scenes.sh --table-only")

    for problem in problems:
        print(problem)
    print(f"{len(problems)} of the guide's numbers differ from the code's")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
