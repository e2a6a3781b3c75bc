#!/usr/bin/env python3
"""Loop counters and H.MMSS arithmetic in exact arithmetic, for both builds.

Writes tests/data/counter_hms.txt.  Every input is a decimal text as the user
types it; the expected result is worked out on that decimal exactly (Python's
Fraction), so the table holds what the calculator means, not what a double
happens to hold.  The inputs are chosen so that a double still tells their
digits apart: loop counters below 2^35, H.MMSS values with no more decimals
than a double resolves at their size (at most twelve).

Rows:
  ISG|DSE  COUNTER = AFTER Y|N      ccccc.fffii stepped by ii (0 counts as 1);
                                    Y the step answers "Yes", N "No" (skip)
  HMS+|HMS-  Y X = RESULT           Y plus or minus X, both H.MMSS
  ->HR  X = HOURS                   H.MMSS to hours, to 34 digits

Run from the repository root:  python3 tools/gen_counter_hms_reference.py
"""
import decimal
import math
import random
from fractions import Fraction

from hms_fractions import hms_hours, hms_of

D128 = decimal.Context(prec=34, rounding=decimal.ROUND_HALF_EVEN)


def text_of(f):
    """A Fraction with a finite decimal expansion as a plain decimal text;
    any other to 34 significant digits."""
    d = D128.divide(decimal.Decimal(f.numerator), decimal.Decimal(f.denominator))
    t = format(d, "f")
    if "." in t:
        t = t.rstrip("0").rstrip(".")
    return "0" if t in ("-0", "") else t


def floor(f):
    return f.numerator // f.denominator


# ---- ISG and DSE on ccccc.fffii ------------------------------------------------------------
def step_counter(v, isg):
    """The counter after one step and the answer, on the exact value v."""
    negative = v < 0
    a = abs(v)
    c = floor(a)
    n = floor((a - c) * 100000)
    fff, ii = n // 100, n % 100 or 1
    if isg:
        if negative and floor(-v) <= ii:
            v = (-v + ii) - 2 * c   # the count crosses zero, the fraction stays
        else:
            v = v + ii
        count = ii - c if negative else c + ii
        return v, "N" if count > fff else "Y"
    if not negative and 0 < v < ii:
        v = (-v - ii) + 2 * c
    else:
        v = v - ii
    count = -c - ii if negative else c - ii
    return v, "N" if count <= fff else "Y"


def counter_rows(rng):
    texts = [
        "12345678.12345", "-12345678.12345", "98765432.00101", "9999999.99999",
        "34359738367.99999", "34359738367.00001", "1234567.00099", "7654321.5",
        "1.00502", "-1.00502", "1.00002", "0.00001", "-0.00001", "99.00099",
        "123456789.01234", "2147483647.00050", "2147483648.99901", "10000000.00001",
    ]
    # counts of 1 to 11 digits (below 2^35), each with random fffii and sign
    for digits in range(1, 12):
        for _ in range(6):
            lo = 10 ** (digits - 1) if digits > 1 else 0
            hi = min(10 ** digits - 1, 2 ** 35 - 100)
            count = rng.randint(lo, hi)
            frac = rng.randint(0, 99999)
            sign = "-" if rng.random() < 0.25 else ""
            texts.append("%s%d.%05d" % (sign, count, frac))
    rows = []
    for t in texts:
        v = Fraction(t)
        for isg in (True, False):
            after, answer = step_counter(v, isg)
            rows.append("%s %s = %s %s" % ("ISG" if isg else "DSE", t, text_of(after), answer))
    return rows


# ---- H.MMSS ----------------------------------------------------------------------------------
def resolved_decimals(x):
    """Decimals a double tells apart at the size of x, at most twelve."""
    ulp = math.ulp(float(x))
    d = 12
    while d > 0 and ulp * 10 ** d >= 1:
        d -= 1
    return d


def random_hms(rng, hours):
    """A valid H.MMSS text (minutes and seconds below 60) with as many
    decimals as a double resolves at that size."""
    d = resolved_decimals(hours + 1)
    mm, ss = rng.randint(0, 59), rng.randint(0, 59)
    digits = "%02d%02d" % (mm, ss) + "".join(str(rng.randint(0, 9)) for _ in range(max(0, d - 4)))
    return "%d.%s" % (hours, digits[:d]) if d > 0 else str(hours)


def hms_rows(rng):
    pairs = [
        ("98511.09", "0"), ("98511.0959", "0.0001"), ("12345.5959", "0.0001"),
        ("123456.3030", "654321.4545"), ("1000000.0001", "0.5959"), ("99999.5959", "1.0001"),
        ("-98511.09", "0.3"), ("98511.09", "-0.3"), ("65536.1234", "8192.0001"),
        ("1.30", "2.45"), ("0.5959", "0.0001"),
    ]
    for hours_digits in range(1, 11):
        for _ in range(3):
            big = rng.randint(10 ** (hours_digits - 1), 10 ** hours_digits - 1)
            small = rng.randint(0, 99)
            a, b = random_hms(rng, big), random_hms(rng, small)
            pairs.append((a, b) if rng.random() < 0.5 else (b, a))
    rows = []
    for y, x in pairs:
        fy, fx = Fraction(y), Fraction(x)
        rows.append("HMS+ %s %s = %s" % (y, x, text_of(hms_of(hms_hours(fy) + hms_hours(fx)))))
        rows.append("HMS- %s %s = %s" % (y, x, text_of(hms_of(hms_hours(fy) - hms_hours(fx)))))
    for y in dict.fromkeys(y for y, _ in pairs):
        if abs(Fraction(y)) >= Fraction(1, 100):   # smaller ones are seconds alone, not split
            rows.append("->HR %s = %s" % (y, text_of(hms_hours(Fraction(y)))))
    return rows


def main():
    rng = random.Random(48)
    out = ["# Loop counters and H.MMSS arithmetic in exact arithmetic, written by",
           "# tools/gen_counter_hms_reference.py (see the script for the rows)."]
    out += counter_rows(rng)
    out += hms_rows(rng)
    with open("tests/data/counter_hms.txt", "w") as f:
        f.write("\n".join(out) + "\n")


main()
