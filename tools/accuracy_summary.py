#!/usr/bin/env python3
"""Accuracy of each real function over the random reference table.

Runs a test binary's random-argument table test with every row's error
reported (VORNAK_ULP_REPORT) and prints, per function and angle mode, the
number of rows, the share correctly rounded (no error at all against the
reference, which is the correctly rounded value), the share within one unit
in the last place, the largest error in units in the last place, and the
rows whose error or value disagrees with the expected error or value.

Usage, from the repository root:
  python3 tools/accuracy_summary.py build/test/vornak_tests_decimal
"""
import collections
import os
import re
import subprocess
import sys


def main():
    binary = sys.argv[1]
    env = dict(os.environ, VORNAK_ULP_REPORT="1")
    out = subprocess.run([binary, "--gtest_filter=FunctionTables.RandomArgumentsAreRoundedCorrectly"],
                         env=env, capture_output=True, text=True).stdout
    rows = collections.OrderedDict()
    for line in out.splitlines():
        m = re.match(r"ULP (\S+) (\S+) \((\S+)( ulp)?\)", line)
        if not m:
            continue
        key = m.group(1) + (" " + m.group(2) if m.group(2) != "R" else "")
        rows.setdefault(key, []).append(None if m.group(3) == "error" else float(m.group(3)))
    print("%-10s %6s %9s %9s %9s %6s" % ("function", "rows", "correct%", "<=1ulp%", "max ulp", "wrong"))
    for key, errs in rows.items():
        vals = [e for e in errs if e is not None]
        exact = sum(1 for e in vals if e == 0)
        one = sum(1 for e in vals if e <= 1)
        print("%-10s %6d %8.1f%% %8.1f%% %9.3g %6d" % (key, len(errs), 100.0 * exact / len(errs),
                                                    100.0 * one / len(errs), max(vals or [0]),
                                                    len(errs) - len(vals)))


if __name__ == "__main__":
    main()
