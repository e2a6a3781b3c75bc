#!/usr/bin/env python3
"""Times the 100 x 100 system of bench/bench_linalg.cpp solved by Gaussian
elimination with partial pivoting in Python's decimal (precision 34), and by
numpy.linalg.solve in doubles.  Writes the times (ms, best of several runs)
as JSON to the path given."""
import decimal
import json
import sys
import time

ORDER = 100


def cells(rows, columns, seed, diagonal):
    x = seed
    out = []
    for i in range(rows):
        for j in range(columns):
            x = (x * 1103515245 + 12345) % (1 << 31)
            v = (x >> 16) % 19 - 9
            out.append(v + 10 if diagonal and i == j else v)
    return out


def gauss(a, b, n):
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        a[c], a[p] = a[p], a[c]
        b[c], b[p] = b[p], b[c]
        for r in range(c + 1, n):
            f = a[r][c] / a[c][c]
            row_r, row_c = a[r], a[c]
            for k in range(c, n):
                row_r[k] -= f * row_c[k]
            b[r] -= f * b[c]
    x = [0] * n
    for r in range(n - 1, -1, -1):
        s = b[r] - sum(a[r][k] * x[k] for k in range(r + 1, n))
        x[r] = s / a[r][r]
    return x


def best(f, runs):
    t = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - start)
    return t * 1e3


def main():
    n = ORDER
    decimal.getcontext().prec = 34
    A = cells(n, n, 1, True)
    B = cells(n, 1, 2, False)
    D = decimal.Decimal

    def run_decimal():
        gauss([[D(A[i * n + j]) for j in range(n)] for i in range(n)], [D(v) for v in B], n)

    result = {"python_decimal_ms": best(run_decimal, 3)}
    try:
        import numpy
        An = numpy.array(A, dtype=float).reshape(n, n)
        Bn = numpy.array(B, dtype=float)
        result["numpy_ms"] = best(lambda: numpy.linalg.solve(An, Bn), 200)
    except ImportError:
        pass
    with open(sys.argv[1], "w") as f:
        json.dump(result, f)


if __name__ == "__main__":
    main()
