#!/usr/bin/env python3
"""Reference roots for the solver tests (tests/commands/test_solver.cpp).

Each function is the one the test's program computes; mpmath's findroot at
50 digits gives the root printed with 34 significant digits.
"""
import mpmath

mpmath.mp.dps = 50

CASES = [
    ("x^2-2", lambda x: x**2 - 2, 1.5),
    ("cos(x)-x", lambda x: mpmath.cos(x) - x, 0.7),
    ("e^x-3", lambda x: mpmath.exp(x) - 3, 1.0),
    ("3-e^x", lambda x: 3 - mpmath.exp(x), 1.0),
    ("x^3-x-1", lambda x: x**3 - x - 1, 1.3),
    ("ln(x)+x", lambda x: mpmath.log(x) + x, 0.5),
]

for name, f, start in CASES:
    root = mpmath.findroot(f, start)
    print(f'{{"{name}", "{mpmath.nstr(root, 34)}"}},')
