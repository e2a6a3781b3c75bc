#!/usr/bin/env python3
"""Expected results of the loops in tests/commands/test_program_loops.cpp.

Each loop is computed the way the program steps do it, once in Python's
decimal module at 34 digits (the decimal build) and once in binary floats
(the binary build).  The printed values are pasted into the test.
"""
from decimal import Decimal, Context, ROUND_HALF_EVEN, setcontext

setcontext(Context(prec=34, rounding=ROUND_HALF_EVEN, Emax=6144, Emin=-6143))


def dse_sum(kind):
    # 10 STO 00, 0, then RCL 00 + DSE 00 until the counter reaches 0
    total, n = kind(0), 10
    while True:
        total = total + kind(n)
        n -= 1
        if n <= 0:
            return total


def compound(kind, rate):
    # 1000 STO 01, ten times: RCL 01, rate, x, STO+ 01 (r01 := r01 + r01*rate)
    p = kind(1000)
    for _ in range(10):
        p = p + p * rate
    return p


def tenth_sum(kind, tenth):
    # 0, ten times: 0.1 +
    s = kind(0)
    for _ in range(10):
        s = s + tenth
    return s


def isg_loop(kind):
    # 0, then 1 + ISG 00 with R00 = 0.999 (the body runs for counts 0 to 999)
    x = kind(0)
    for _ in range(1000):
        x = x + kind(1)
    return x


print("dse sum", dse_sum(Decimal), repr(dse_sum(float)))
print("compound 5%", compound(Decimal, Decimal("0.05")), repr(compound(float, 0.05)))
print("compound 7.3%", compound(Decimal, Decimal("0.073")), repr(compound(float, 0.073)))
print("tenth sum", tenth_sum(Decimal, Decimal("0.1")), repr(tenth_sum(float, 0.1)))
print("isg loop", isg_loop(Decimal), repr(isg_loop(float)))
