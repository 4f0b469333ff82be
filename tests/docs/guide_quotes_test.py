#!/usr/bin/env python3
"""Every text the player's guide quotes as Quorvel's own is the program's, word for word.

The guide puts Quorvel's texts (log lines, control texts, menu items, message boxes) in straight
double quotes; other programs' texts are in italics. Each quote must be made of the string literals
of the program's sources: one literal holds it, or it runs from the end of one literal through
whole literals to the start of another (a message built from pieces). Numbers and an ellipsis
("…") in a quote stand for what the program fills in. Line breaks and runs of spaces count as one
space on both sides.

    guide_quotes_test.py GUIDE SOURCE_DIR
"""
import pathlib
import re
import sys

LITERAL = re.compile(r'(?:\bL|\bu8|\bu|\bU)?"((?:[^"\\\n]|\\.)*)"')
ADJACENT = re.compile(r'^\s*(?:L|u8|u|U)?"')


def unescape(text):
    def one(m):
        c = m.group(1)
        if c.startswith("u"):
            return chr(int(c[1:], 16))
        return {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\", "'": "'", "0": ""}.get(c, c)

    return re.sub(r"\\(u[0-9a-fA-F]{4}|.)", one, text)


def spaces(text):
    return re.sub(r"\s+", " ", text)


def literals(source_dir):
    """The program's string literals, adjacent ones joined, each with its spaces folded."""
    found = set()
    for path in sorted(pathlib.Path(source_dir).rglob("*")):
        if path.suffix not in (".h", ".cpp", ".rc", ".in"):
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        pos, joined = 0, None
        while True:
            m = LITERAL.search(text, pos)
            if not m:
                break
            value = unescape(m.group(1))
            between = text[pos:m.start()] if joined is not None else None
            if joined is not None and between is not None and between.strip() == "":
                joined += value
            else:
                if joined is not None:
                    found.add(spaces(joined))
                joined = value
            pos = m.end()
        if joined is not None:
            found.add(spaces(joined))
    return [f for f in found if f.strip()]


def quotes(guide):
    """The guide's double-quoted texts outside code."""
    text = pathlib.Path(guide).read_text(encoding="utf-8")
    text = re.sub(r"^(?: {4}|\t).*$", "", text, flags=re.M)  # indented code blocks
    text = re.sub(r"`[^`]*`", "", text)  # code spans
    return [spaces(q).strip() for q in re.findall(r'"([^"]+)"', text)]


def made_of_literals(fragment, pieces):
    """True when `fragment` lies in one literal, or runs from a literal's end through whole
    literals to a literal's start."""
    if any(fragment in p for p in pieces):
        return True
    whole = set(pieces)
    # reach[i]: fragment[:i] is a literal's end followed by whole literals.
    reach = [False] * (len(fragment) + 1)
    for i in range(1, len(fragment)):
        head = fragment[:i]
        reach[i] = any(p.endswith(head) for p in pieces)
    for i in range(1, len(fragment)):
        if not reach[i]:
            continue
        for j in range(i + 1, len(fragment) + 1):
            part = fragment[i:j]
            if j < len(fragment) and part in whole:
                reach[j] = True
            if j == len(fragment) and any(p.startswith(part) for p in pieces):
                return True
    return False


def fragments(quote):
    """The parts of a quote that are the program's own: numbers and "…" are filled in."""
    for part in re.split(r"…|\d+", quote):
        if len(re.sub(r"[\s,.:]", "", part)) >= 2:
            yield part.strip()


def main():
    guide, source_dir = sys.argv[1], sys.argv[2]
    pieces = literals(source_dir)
    found = quotes(guide)
    if not found:
        print(f"{guide}: no quoted texts found")
        return 1
    missing = []
    for quote in found:
        for fragment in fragments(quote):
            if not made_of_literals(fragment, pieces):
                missing.append((quote, fragment))
    for quote, fragment in missing:
        print(f'not in the program: "{fragment}" (of "{quote}")')
    print(f"{len(found)} quoted texts, {len(missing)} not found in the program")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
