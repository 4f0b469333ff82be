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
Exit status: 0 when nothing failed.
"""
import argparse
import os
import sys
import xml.etree.ElementTree as ET


def junit_cases(path):
    """(name, passed) per test case of a CTest JUnit file."""
    root = ET.parse(path).getroot()
    out = []
    for case in root.iter("testcase"):
        status = case.get("status", "")
        failed = status in ("fail", "failed") or case.find("failure") is not None or case.find("error") is not None
        skipped = status in ("notrun", "disabled", "skipped") or case.find("skipped") is not None
        if skipped and not failed:
            continue
        out.append((case.get("name"), not failed))
    return out


def gtest_counts(path):
    root = ET.parse(path).getroot()
    passed = failed = 0
    for case in root.iter("testcase"):
        if case.get("status") == "notrun" or case.get("result") in ("skipped", "suppressed"):
            continue
        if case.find("failure") is not None:
            failed += 1
        else:
            passed += 1
    return passed, failed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ctest-junit", action="append", default=[])
    ap.add_argument("--windows-ctest")
    ap.add_argument("--gtest-dir")
    ap.add_argument("--step", action="append", default=[])
    args = ap.parse_args()

    passed = failed = 0
    failures = []

    for path in args.ctest_junit:
        if not os.path.exists(path):
            failed += 1
            failures.append(f"{path}: no results")
            continue
        for name, ok in junit_cases(path):
            if ok:
                passed += 1
            else:
                failed += 1
                failures.append(name)

    if args.windows_ctest:
        if not os.path.exists(args.windows_ctest):
            failed += 1
            failures.append("windows tests: no results")
        else:
            for name, ok in junit_cases(args.windows_ctest):
                xml = os.path.join(args.gtest_dir or "", name + ".xml")
                if args.gtest_dir and os.path.exists(xml):
                    p, f = gtest_counts(xml)
                    passed += p
                    failed += f
                    if f:
                        failures.append(f"{name} (windows): {f} failed")
                    elif not ok:
                        failed += 1
                        failures.append(f"{name} (windows): process failed")
                elif ok:
                    passed += 1
                else:
                    failed += 1
                    failures.append(f"{name} (windows): no results")

    for step in args.step:
        name, _, result = step.partition("=")
        if result == "pass":
            passed += 1
        else:
            failed += 1
            failures.append(name)

    for f in failures:
        print(f"FAILED: {f}")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
