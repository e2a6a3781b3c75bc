#!/usr/bin/env python3
"""Writes tests/data/arith_kinds.txt: each operand kind x each operand kind x
{+ - * /}, with the expected kind and value or error code of Y op X.

Values are computed exactly with Fractions (complex numbers as pairs), so the
table does not depend on either number build.  The operands are chosen so
that every result is a short exact decimal in both builds.

Line format:  Y-kind X-kind op expected
  expected: E<code> | PENDING (needs the unit arithmetic) | R v | C re im
            | RM rows cols v... | CM rows cols re im ...
"""
from fractions import Fraction as F
import os

Z = F(0)

# Y-side and X-side operands of each kind: (kind, value).  Matrices are
# (rows, cols, [(re, im), ...]) in storage order.
Y = {
    'R': 6,
    'C': (6, 8),
    'RM': (2, 2, [(4, 0), (8, 0), (12, 0), (16, 0)]),
    'CM': (2, 2, [(4, 4), (8, 0), (12, 0), (0, 16)]),
}
X = {
    'R': 2,
    'C': (1, 1),
    'RM': (2, 2, [(2, 0), (0, 0), (0, 0), (4, 0)]),
    'CM': (2, 2, [(1, 1), (0, 0), (0, 0), (2, 0)]),
}
OTHER = ['U', 'S', 'L']  # unit, string, list
KINDS = ['R', 'C', 'RM', 'CM'] + OTHER


class Err(Exception):
    def __init__(self, code):
        self.code = code


def cadd(a, b): return (a[0] + b[0], a[1] + b[1])
def csub(a, b): return (a[0] - b[0], a[1] - b[1])
def cmul(a, b): return (a[0] * b[0] - a[1] * b[1], a[0] * b[1] + a[1] * b[0])


def cdiv(a, b):
    if b == (0, 0):
        raise Err(3)
    d = b[0] * b[0] + b[1] * b[1]
    n = cmul(a, (b[0], -b[1]))
    return (n[0] / d, n[1] / d)


OPS = {'+': cadd, '-': csub, '*': cmul, '/': cdiv}


def elems(kind, v):
    if kind == 'R':
        return [(F(v), Z)]
    if kind == 'C':
        return [(F(v[0]), F(v[1]))]
    return [(F(a), F(b)) for a, b in v[2]]


def matmul(yk, yv, xk, xv):
    (r, k, ye), (k2, c, xe) = (yv[0], yv[1], elems(yk, yv)), (xv[0], xv[1], elems(xk, xv))
    if k != k2:
        raise Err(7)
    out = []
    for i in range(r):
        for j in range(c):
            s = (Z, Z)
            for t in range(k):
                s = cadd(s, cmul(ye[i * k + t], xe[t * c + j]))
            out.append(s)
    return r, c, out


def solve(yk, yv, xk, xv):
    # Z with X Z = Y, by exact Gaussian elimination
    n, m = xv[0], yv[1]
    if xv[1] != n or yv[0] != n:
        raise Err(7)
    a = [list(elems(xk, xv)[i * n:(i + 1) * n]) for i in range(n)]
    b = [list(elems(yk, yv)[i * m:(i + 1) * m]) for i in range(n)]
    for c in range(n):
        p = next((r for r in range(c, n) if a[r][c] != (0, 0)), None)
        if p is None:
            raise Err(26)
        a[c], a[p], b[c], b[p] = a[p], a[c], b[p], b[c]
        for r in range(c + 1, n):
            f = cdiv(a[r][c], a[c][c])
            a[r] = [csub(a[r][k], cmul(f, a[c][k])) for k in range(n)]
            b[r] = [csub(b[r][k], cmul(f, b[c][k])) for k in range(m)]
    z = [[None] * m for _ in range(n)]
    for r in reversed(range(n)):
        for k in range(m):
            s = b[r][k]
            for q in range(r + 1, n):
                s = csub(s, cmul(a[r][q], z[q][k]))
            z[r][k] = cdiv(s, a[r][r])
    return n, m, [z[i][k] for i in range(n) for k in range(m)]


def num(f):
    # exact decimal text of a fraction whose denominator divides a power of 10
    f = F(f)
    sign = '-' if f < 0 else ''
    f = abs(f)
    whole, rest = divmod(f.numerator, f.denominator)
    digits = ''
    while rest:
        rest *= 10
        d, rest = divmod(rest, f.denominator)
        digits += str(d)
        assert len(digits) < 30, 'not a short decimal'
    return sign + str(whole) + ('.' + digits if digits else '')


def compute(yk, xk, op):
    if xk == 'U':
        if yk not in ('U', 'R'):
            return 'E4'
        return 'PENDING'
    if yk == 'U':
        return 'E4' if xk != 'R' else 'PENDING'
    if yk in OTHER or xk in OTHER:
        return 'E36'
    ym, xm = yk in ('RM', 'CM'), xk in ('RM', 'CM')
    cx = 'C' in (yk + xk)
    try:
        if ym and xm and op in '*/':
            r, c, out = (matmul if op == '*' else solve)(yk, Y[yk], xk, X[xk])
        else:
            if ym and xm and (Y[yk][0], Y[yk][1]) != (X[xk][0], X[xk][1]):
                return 'E7'
            ye, xe = elems(yk, Y[yk]), elems(xk, X[xk])
            shape = Y[yk] if ym else X[xk] if xm else None
            count = len(ye) if ym else len(xe)
            out = [OPS[op](ye[i if ym else 0], xe[i if xm else 0]) for i in range(count)]
            r, c = (shape[0], shape[1]) if shape else (None, None)
    except Err as e:
        return 'E%d' % e.code
    if not (ym or xm):
        return ('C %s %s' % (num(out[0][0]), num(out[0][1]))) if cx else 'R ' + num(out[0][0])
    if cx:
        return 'CM %d %d ' % (r, c) + ' '.join('%s %s' % (num(a), num(b)) for a, b in out)
    return 'RM %d %d ' % (r, c) + ' '.join(num(a) for a, _ in out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, '..', 'tests', 'data', 'arith_kinds.txt')
    with open(path, 'w') as f:
        f.write('# Y X op expected  (written by tools/gen_arith_kinds.py)\n')
        for yk in KINDS:
            for xk in KINDS:
                for op in '+-*/':
                    f.write('%s %s %s %s\n' % (yk, xk, op, compute(yk, xk, op)))


main()
