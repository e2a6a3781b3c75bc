#!/usr/bin/env python3
"""Reference results for matrix division, inversion, determinant and product.

Writes tests/data/linalg_decimal.txt (mpmath at 50 digits, printed to 34) and
tests/data/linalg_binary.txt (numpy in doubles).  The operands are not
stored: both this script and the test make them with the same generator
(operand() below and in tests/matrix/test_linalg_reference.cpp), integers
-9..9 with 10 added on the diagonal of square factors.

Lines: "<op> <kinds> <n> <values...>", op one of div (A X = B, B n x 2),
inv, det, mul (n x n times n x 2); kinds one letter per operand, r real or
c complex, the left or coefficient matrix first.  Complex values are written
as real and imaginary part.  Run with /usr/bin/python3 (Debian's numpy and
mpmath).
"""
import os
import sys

import mpmath
import numpy

SIZES = list(range(1, 21))


def operand(n, rows, columns, seed, complex_, diagonal):
    """Row-major cells: (re, im) pairs from a 31-bit LCG."""
    x = seed
    cells = []

    def nxt():
        nonlocal x
        x = (x * 1103515245 + 12345) % (1 << 31)
        return (x >> 16) % 19 - 9

    for i in range(rows):
        for j in range(columns):
            re = nxt()
            im = nxt() if complex_ else 0
            if diagonal and i == j:
                re += 10
            cells.append((re, im))
    return cells


def cases():
    for n in SIZES:
        for kinds in ("rr", "rc", "cc"):
            yield "div", kinds, n
        for kinds in ("r", "c"):
            yield "inv", kinds, n
            yield "det", kinds, n
        for kinds in ("rr", "rc", "cr", "cc"):
            yield "mul", kinds, n


def operands(op, kinds, n):
    a = operand(n, n, n, 1000 * n + 1, kinds[0] == "c", True)
    b = operand(n, n, 2, 1000 * n + 2, kinds[-1] == "c", False) if len(kinds) == 2 else None
    return a, b


def fmt_mp(v):
    return mpmath.nstr(v, 34, min_fixed=1, max_fixed=0, strip_zeros=False).replace("e", "E")


def decimal_row(op, kinds, n):
    mpmath.mp.dps = 50
    a, b = operands(op, kinds, n)
    A = mpmath.matrix([[mpmath.mpc(*a[i * n + j]) for j in range(n)] for i in range(n)])
    if op == "det":
        vals = [mpmath.det(A)]
    elif op == "inv":
        R = mpmath.inverse(A)
        vals = [R[i, j] for i in range(n) for j in range(n)]
    else:
        B = mpmath.matrix([[mpmath.mpc(*b[i * 2 + j]) for j in range(2)] for i in range(n)])
        if op == "div":
            columns = [mpmath.lu_solve(A, B.column(j)) for j in range(2)]
            vals = [columns[j][i] for i in range(n) for j in range(2)]
        else:
            R = A * B
            vals = [R[i, j] for i in range(n) for j in range(2)]
    complex_ = "c" in kinds
    out = []
    for v in vals:
        v = mpmath.mpc(v)
        out.append(fmt_mp(v.real))
        if complex_:
            out.append(fmt_mp(v.imag))
    return out


def binary_row(op, kinds, n):
    a, b = operands(op, kinds, n)
    A = numpy.array([[complex(*a[i * n + j]) for j in range(n)] for i in range(n)])
    if op == "det":
        vals = [numpy.linalg.det(A)]
    elif op == "inv":
        vals = list(numpy.linalg.inv(A).flatten())
    else:
        B = numpy.array([[complex(*b[i * 2 + j]) for j in range(2)] for i in range(n)])
        vals = list((numpy.linalg.solve(A, B) if op == "div" else A @ B).flatten())
    complex_ = "c" in kinds
    out = []
    for v in vals:
        v = complex(v)
        out.append(repr(v.real))
        if complex_:
            out.append(repr(v.imag))
    return out


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")
    for name, row in (("linalg_decimal.txt", decimal_row), ("linalg_binary.txt", binary_row)):
        with open(os.path.join(root, name), "w") as f:
            f.write("# written by tools/gen_linalg_reference.py; do not edit\n")
            for op, kinds, n in cases():
                f.write(" ".join([op, kinds, str(n)] + row(op, kinds, n)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
