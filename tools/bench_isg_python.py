#!/usr/bin/env python3
"""The counter loop of the benchmarks (LBL A, 1, +, ISG 00, GTO A) written in
Python over its decimal module at 34 digits, with the same ccccc.fffii
counter.  Prints the time per pass and, given the JSON outputs of the
benchmarks, how many times faster each build's run loop is per pass.

    python3 tools/bench_isg_python.py [decimal.json [binary.json]]
"""
import json
import sys
import time
from decimal import Decimal, Context, ROUND_HALF_EVEN, ROUND_FLOOR, ROUND_DOWN, setcontext

setcontext(Context(prec=34, rounding=ROUND_HALF_EVEN, Emax=6144, Emin=-6143))
ONE = Decimal(1)
ZERO = Decimal(0)
SCALE = Decimal(100000)


def isg(v):
    """One ISG step of the counter v: the new value, and True to go on."""
    if v + ONE == v:
        return v, v < ZERO
    negative = v < ZERO
    a = abs(v)
    c = a.to_integral_value(rounding=ROUND_FLOOR)
    n = int(((a - c) * SCALE).to_integral_value(rounding=ROUND_DOWN))
    fff, ii = divmod(n, 100)
    inc = Decimal(ii or 1)
    if negative and (-v).to_integral_value(rounding=ROUND_FLOOR) <= inc:
        v = (-v + inc) - 2 * c
    else:
        v = v + inc
    count = inc - c if negative else c + inc
    return v, count <= fff


def run(passes):
    counter = Decimal("-999999999.00001")
    x = ZERO
    start = time.perf_counter()
    for _ in range(passes):          # LBL A ... GTO A
        literal = Decimal(1)         # 1
        x = x + literal              # +
        counter, go_on = isg(counter)  # ISG 00
        if not go_on:
            break
    elapsed = time.perf_counter() - start
    assert x == passes
    return elapsed / passes * 1e9


def engine_ns_per_pass(path):
    with open(path) as f:
        for r in json.load(f)["benchmarks"]:
            if r["name"].startswith("BM_IsgLoop") and r.get("run_type") == "iteration" and "ns_per_pass" in r:
                return r["ns_per_pass"] * 1e9   # the counter is kept in seconds
    return None


def main():
    best = min(run(200000) for _ in range(3))
    print(f"Python decimal counter loop: {best:.0f} ns a pass")
    for label, path in zip(("decimal", "binary"), sys.argv[1:]):
        ns = engine_ns_per_pass(path)
        if ns is None:
            continue
        ratio = best / ns
        verdict = "met" if ratio >= 4 else "MISSED"
        print(f"run loop ({label}): {ns:.0f} ns a pass, {ratio:.1f}x ahead of Python "
              f"(goal at least 4x: {verdict})")


if __name__ == "__main__":
    main()
