#!/usr/bin/env python3
"""Prints the one-line test summary `N passed, N failed` over every kind of result.

Inputs:
  --ctest-junit FILE     CTest's JUnit file of a native run: one case per test.
  --windows-ctest FILE   CTest's JUnit file of the Windows run (one test per executable) and
  --gtest-dir DIR        the GoogleTest XML files those executables wrote: a Windows executable
                         counts as its GoogleTest cases; one that left no file (it crashed or
                         never started) counts as one failure, as does one whose cases all passed
                         but whose process failed.
  --step NAME=pass|fail  a step outside the test frameworks (a fuzz run, a build).
Each failure is named, with the end of a failed test's output or its failed cases' first
message lines, so that the end of the run says why.
Exit status: 0 when nothing failed.
"""
import argparse
import os
import sys
import xml.etree.ElementTree as ET


OUTPUT_LINES = 15


def junit_cases(path):
    """(name, passed, last lines of its output) per test case of a CTest JUnit file."""
    root = ET.parse(path).getroot()
    out = []
    for case in root.iter("testcase"):
        status = case.get("status", "")
        failed = status in ("fail", "failed") or case.find("failure") is not None or case.find("error") is not None
        skipped = status in ("notrun", "disabled", "skipped") or case.find("skipped") is not None
        if skipped and not failed:
            continue
        output = case.findtext("system-out") or ""
        out.append((case.get("name"), not failed, output.rstrip().splitlines()[-OUTPUT_LINES:]))
    return out


def gtest_counts(path):
    """(passed, failed, lines naming each failed case with its first message line)."""
    root = ET.parse(path).getroot()
    passed = failed = 0
    lines = []
    for case in root.iter("testcase"):
        if case.get("status") == "notrun" or case.get("result") in ("skipped", "suppressed"):
            continue
        failure = case.find("failure")
        if failure is not None:
            failed += 1
            message = (failure.get("message") or failure.text or "").strip().splitlines()
            lines.append(f"{case.get('classname')}.{case.get('name')}: {' / '.join(message[:3])}")
        else:
            passed += 1
    return passed, failed, lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ctest-junit", action="append", default=[])
    ap.add_argument("--windows-ctest")
    ap.add_argument("--gtest-dir")
    ap.add_argument("--step", action="append", default=[])
    args = ap.parse_args()

    passed = failed = 0
    failures = []  # (what failed, lines that say why)

    for path in args.ctest_junit:
        if not os.path.exists(path):
            failed += 1
            failures.append((f"{path}: no results", []))
            continue
        for name, ok, output in junit_cases(path):
            if ok:
                passed += 1
            else:
                failed += 1
                failures.append((name, output))

    if args.windows_ctest:
        if not os.path.exists(args.windows_ctest):
            failed += 1
            failures.append(("windows tests: no results", []))
        else:
            for name, ok, output in junit_cases(args.windows_ctest):
                xml = os.path.join(args.gtest_dir or "", name + ".xml")
                try:
                    counts = gtest_counts(xml) if args.gtest_dir and os.path.exists(xml) else None
                except ET.ParseError as error:
                    # A program that ended while writing its results (its disk full, say) left them
                    # unreadable: it failed, and says where.
                    counts = None
                    output = [f"its results in {xml} cannot be read: {error}"] + output
                    ok = False
                if counts is not None:
                    p, f, cases = counts
                    passed += p
                    failed += f
                    if f:
                        failures.append((f"{name} (windows): {f} failed", cases))
                    elif not ok:
                        failed += 1
                        failures.append((f"{name} (windows): process failed", output))
                elif ok:
                    passed += 1
                else:
                    failed += 1
                    failures.append((f"{name} (windows): no results", output))

    for step in args.step:
        name, _, result = step.partition("=")
        if result == "pass":
            passed += 1
        else:
            failed += 1
            failures.append((name, []))

    for what, why in failures:
        print(f"FAILED: {what}")
        for line in why:
            print(f"    {line}")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
