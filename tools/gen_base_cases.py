#!/usr/bin/env python3
"""Writes tests/data/base_cases.txt: randomized cases of the integer base
commands, with the answers of a model in Python's unbounded integers.

Every combination of word size {1, 8, 35, 36, 53, 63, 64}, signed or
unsigned, wrap or not, and flag 24 (clamp) set or clear gets a set of cases
per command: operands near the word's limits, at zero and one, random ones
inside the word, random ones beyond it (for wrap mode and the operand
errors) and a few with a fraction.  The model computes each result exactly
and only then fits it to the word, which is what the calculator must match.

Line format:  op w signed wrap clamp binary_ok y x expected
  op: + - * / neg and or xor not bit rot
  binary_ok: 1 when the binary build can run the case too (w <= 53 and
             every operand a double holds exactly)
  expected: an integer, E<code> (2 Out of Range, 3 Divide by 0,
            5 Invalid Data), or YES / NO for bit
"""
from fractions import Fraction as F
import math
import os
import random

WORD_SIZES = [1, 8, 35, 36, 53, 63, 64]
OPS = ['+', '-', '*', '/', 'neg', 'and', 'or', 'xor', 'not', 'bit', 'rot']
PER_OP = 28


class Err(Exception):
    def __init__(self, code):
        self.code = code


def trunc(x):
    return int(x) if x >= 0 else -int(-x)   # toward zero, for Fractions too


def reduce(v, w, signed):
    """v modulo 2^w, read as two's complement when signed."""
    t = v % (1 << w)
    if signed and t >= 1 << (w - 1):
        t -= 1 << w
    return t


def limits(w, signed):
    if signed:
        return -(1 << (w - 1)), (1 << (w - 1)) - 1
    return 0, (1 << w) - 1


def operand(x, w, signed, wrap):
    if wrap:
        return reduce(trunc(x), w, signed)
    lo, hi = limits(w, signed)
    if x < lo or x > hi:
        raise Err(5)
    return trunc(x)


def fit(r, w, signed, wrap, clamp):
    lo, hi = limits(w, signed)
    if lo <= r <= hi:
        return r
    if wrap:
        return reduce(r, w, signed)
    if clamp:
        return hi if r > hi else lo
    raise Err(2)


def pattern(v):
    return v % (1 << 64)


def model(op, w, signed, wrap, clamp, y, x):
    if op == 'rot':
        n = trunc(x)
        if abs(n) >= w:
            raise Err(5)
        yv = operand(y, w, signed, wrap)
        if n == 0:
            return yv
        u = pattern(yv) % (1 << w)
        k = n if n > 0 else w + n           # turning left by m is right by w - m
        rotated = ((u >> k) | (u << (w - k))) % (1 << w)
        return reduce(rotated, w, signed)
    xv = operand(x, w, signed, wrap)
    if op in ('neg', 'not'):
        if op == 'neg':
            return fit(-xv, w, signed, wrap, clamp)
        return reduce(~pattern(xv), w, signed)
    yv = operand(y, w, signed, wrap)
    if op == '+':
        return fit(yv + xv, w, signed, wrap, clamp)
    if op == '-':
        return fit(yv - xv, w, signed, wrap, clamp)
    if op == '*':
        return fit(yv * xv, w, signed, wrap, clamp)
    if op == '/':
        if xv == 0:
            raise Err(3)
        q = abs(yv) // abs(xv)
        return fit(q if (yv < 0) == (xv < 0) else -q, w, signed, wrap, clamp)
    if op == 'and':
        return reduce(pattern(yv) & pattern(xv), w, signed)
    if op == 'or':
        return reduce(pattern(yv) | pattern(xv), w, signed)
    if op == 'xor':
        return reduce(pattern(yv) ^ pattern(xv), w, signed)
    if op == 'bit':
        if xv < 0 or xv >= w:
            raise Err(5)
        return 'YES' if (pattern(yv) >> xv) & 1 else 'NO'
    raise ValueError(op)


def sample(rng, w, signed):
    """One operand: mostly inside the word, sometimes at or beyond its edges."""
    lo, hi = limits(w, signed)
    kind = rng.random()
    if kind < 0.25:
        return rng.choice([lo, hi, lo + 1, hi - 1, 0, 1, -1, hi + 1, lo - 1, 1 << w, -(1 << w),
                           (1 << 64) - 1, -(1 << 63), 1 << 63, 2])
    if kind < 0.75:
        return rng.randint(lo, hi)
    if kind < 0.9:
        return rng.randint(-(1 << 64), 1 << 64)
    v = F(rng.randint(lo, hi)) + F(1, 2) * rng.choice([1, -1])   # a fraction
    return v


def count_sample(rng, w):
    """ROTXY and BIT? counts: mostly valid, a few at or beyond the word."""
    kind = rng.random()
    if kind < 0.8:
        return rng.randint(-(w - 1), w - 1)
    return rng.choice([w, -w, w + 1, 64, 100, F(w) - F(1, 2), -(F(w) - F(1, 2))])


def text(v):
    """Exact decimal text: the fractions used are all halves."""
    if v.denominator == 1:
        return str(v.numerator)
    assert v.denominator == 2
    return ('-' if v < 0 else '') + str(abs(v.numerator) // 2) + '.5'


def exact_in_double(v):
    return abs(v) <= (1 << 53 if v.denominator == 1 else 1 << 51)


def main():
    rng = random.Random(20261226)
    lines = ['# op w signed wrap clamp binary_ok y x expected  (written by tools/gen_base_cases.py)']
    for w in WORD_SIZES:
        for signed in (1, 0):
            for wrap in (0, 1):
                for clamp in (0, 1):
                    cases = []
                    for op in OPS:
                        for _ in range(PER_OP):
                            y = sample(rng, w, signed)
                            if op in ('bit', 'rot'):
                                x = count_sample(rng, w)
                            elif op == '/' and rng.random() < 0.1:
                                x = 0
                            else:
                                x = sample(rng, w, signed)
                            cases.append((op, y, x))
                    # the corners every combination must get right
                    lo, hi = limits(w, signed)
                    for op in ('+', '-', '*', '/'):
                        cases += [(op, lo, -1), (op, hi, 1), (op, lo, lo), (op, hi, hi), (op, 0, lo),
                                  (op, lo, 1), (op, hi, -1)]
                    cases += [('neg', 0, lo), ('neg', 0, hi), ('neg', 0, 0), ('not', 0, 0), ('not', 0, lo)]
                    for op, y, x in cases:
                        y, x = F(y), F(x)
                        try:
                            expected = model(op, w, signed, wrap, clamp, y, x)
                        except Err as e:
                            expected = 'E%d' % e.code
                        binary_ok = int(w <= 53 and exact_in_double(y) and exact_in_double(x))
                        lines.append('%s %d %d %d %d %d %s %s %s' % (op, w, signed, wrap, clamp, binary_ok,
                                                                  text(y), text(x), expected))
    out = os.path.join(os.path.dirname(__file__), '..', 'tests', 'data', 'base_cases.txt')
    with open(out, 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
