#!/usr/bin/env python3
"""Built-in equation functions with real results and their expected values,
for tests/equations/test_eqn_builtins.cpp.

The values come from Python's decimal module at 34 digits (rounding,
integer division, the interest factors, the statistics sums) and from mpmath
at 50 digits (angles, radii, coordinates, logarithms), never from the code
under test.  Where the two builds differ the binary column says what a
double gives; "=" means the decimal value, to be compared within the binary
build's tolerance.

Rows: kind, text, decimal value, binary value, separated by tabs.  Kind
"plain" runs with an empty stack in degrees mode; kind "stat" runs after the
DATA pairs were added with Σ+ (x in X, y in Y).
Writes tests/data/eqn_builtins.txt.
"""
import math
import os
from decimal import Decimal, Context, ROUND_HALF_EVEN, ROUND_HALF_UP, ROUND_DOWN, localcontext

import mpmath

mpmath.mp.dps = 50
D34 = Context(prec=34, rounding=ROUND_HALF_EVEN, Emax=6144, Emin=-6143)


def dec(v):
    """An mpmath or Decimal value as text with 34 significant digits."""
    if isinstance(v, Decimal):
        return str(D34.plus(v))
    return str(D34.plus(Decimal(mpmath.nstr(v, 45, strip_zeros=False))))


def round_fix(text, digits, mode):
    return Decimal(text).quantize(Decimal(1).scaleb(-digits), rounding=mode)


def round_sig(text, sig, mode):
    d = Decimal(text)
    e = d.adjusted() - (sig - 1)
    return d.quantize(Decimal(1).scaleb(e), rounding=mode)


# The binary build rounds in double arithmetic: the value is scaled by 10^d
# (or, for significant digits, first divided by the power of ten below it),
# rounded with floor(scaled + 0.5) or truncated with floor, and scaled back,
# each step rounded to a double.  So RND(2.675:2) is 2.68 there too, since
# 2.675 * 100 rounds to 267.5, though the double nearest to 2.675 lies below it.
def bin_fix(text, digits, mode):
    x = float(text)
    a = abs(x)
    scale = 10.0 ** digits
    scaled = a * scale
    if a >= 2.0 ** 53 or math.floor(scaled) == scaled:
        return repr(x)
    r = math.floor(scaled + (0.5 if mode == ROUND_HALF_UP else 0.0)) / scale
    return repr(-r if x < 0 else r)


def bin_sig(text, sig, mode):
    x = float(text)
    a = abs(x)
    scale = 10.0 ** (sig - 1)
    p = 10.0 ** math.floor(math.log10(a))
    if p > a:
        p = 10.0 ** (math.floor(math.log10(a)) - 1)
    scaled = (a / p) * scale
    if math.floor(scaled) == scaled:
        return repr(x)
    r = math.floor(scaled + (0.5 if mode == ROUND_HALF_UP else 0.0)) / scale * p
    return repr(-r if x < 0 else r)


rows = []


def plain(text, value, binary="="):
    rows.append(("plain", text, value, binary))


def stat(text, value, binary="="):
    rows.append(("stat", text, value, binary))


# ---- renamed commands and fixed pairs ------------------------------------------------------
with localcontext(D34):
    for a, b in [("7", "2"), ("-7", "2"), ("7.9", "-2"), ("-1", "3")]:
        q = Decimal(a) / Decimal(b)
        plain(f"IDIV({a}:{b})", str(q.to_integral_value(rounding=ROUND_DOWN)))
    # a quotient beyond a double's integers: the builds keep different digits
    q = (Decimal(10) ** 30 / Decimal(7)).to_integral_value(rounding=ROUND_DOWN)
    plain("IDIV(1E30:7)", str(q), repr(float(math.trunc(1e30 / 7))))
    for a, b in [("7", "3"), ("-7", "3"), ("7", "-3"), ("5.5", "2"), ("-6", "3")]:
        y, x = Decimal(a), Decimal(b)
        m = y - x * (y / x).to_integral_value(rounding="ROUND_FLOOR")
        plain(f"MOD({a}:{b})", str(m))
for n, k in [(5, 2), (52, 5), (10, 0), (10, 10)]:
    plain(f"COMB({n}:{k})", str(math.comb(n, k)))
    plain(f"PERM({n}:{k})", str(math.perm(n, k)))
plain("BAND(12:10)", str(12 & 10))
plain("BOR(12:10)", str(12 | 10))
plain("BAND(255:BOR(1:16))", str(255 & (1 | 16)))

with localcontext(D34):
    for i, n in [("10", "2"), ("6", "30"), ("0.5", "360"), ("-50", "3")]:
        r = Decimal(i) / 100
        f = (1 + r) ** Decimal(n)
        plain(f"SPPV({i}:{n})", dec(1 / f))
        plain(f"SPFV({i}:{n})", dec(f))
        plain(f"USPV({i}:{n})", dec((1 - 1 / f) / r))
        plain(f"USFV({i}:{n})", dec((f - 1) / r))
    plain("USPV(0:5)", "5")
    plain("USFV(0:5)", "5")

# ---- rounding by a display format ------------------------------------------------------------
for v, d in [("1.25", 1), ("-1.25", 1), ("3.14159", 0), ("2.5", 0), ("9.96", 1), ("1.23456789", 11),
             ("2.675", 2), ("0.125", 2), ("1E-20", 3), ("123.456", 11)]:
    plain(f"RND({v}:{d})", str(round_fix(v, d, ROUND_HALF_UP)), bin_fix(v, d, ROUND_HALF_UP))
    plain(f"TRN({v}:{d})", str(round_fix(v, d, ROUND_DOWN)), bin_fix(v, d, ROUND_DOWN))
# a negative digit count n rounds to SCI -1-n, that is -n significant digits
for v, d in [("12345", -2), ("12355", -4), ("-12345", -2), ("0.000123456", -3), ("9.99", -1),
             ("6.02214076E23", -5), ("1", -12)]:
    sig = -d
    plain(f"RND({v}:{d})", str(round_sig(v, sig, ROUND_HALF_UP)), bin_sig(v, sig, ROUND_HALF_UP))
    plain(f"TRN({v}:{d})", str(round_sig(v, sig, ROUND_DOWN)), bin_sig(v, sig, ROUND_DOWN))
plain("RND(PI:4)", str(round_fix(str(mpmath.nstr(mpmath.pi, 40)), 4, ROUND_HALF_UP)))
plain("RND(1.25:1)*10", "13")

# ---- any number of arguments ----------------------------------------------------------------
plain("MAX(3:7:5)", "7")
plain("MIN(3:7:5)", "3")
plain("MAX(5)", "5")
plain("MIN(-5)", "-5")
plain("MAX(-2:-2.5:-1E-9)", "-1E-9")
plain("MIN(2:1:1)", "1")
plain("MAX(1:2:3:4:5:6:7:8:9:10:11:12)", "12")
plain("MIN(12:11:10:9:8:7:6:5:4:3:2:1)", "1")
plain("MAX(MIN(4:9):MIN(8:6))", "6")
plain("MAX()", "-9.999999999999999999999999999999999E6144", repr(-1.7976931348623157e308))
plain("MIN()", "9.999999999999999999999999999999999E6144", repr(1.7976931348623157e308))

# ---- angles, radii and coordinates (degrees) ---------------------------------------------------
deg = mpmath.pi / 180


def polar(a, b):
    """(radius, angle in degrees) of the point (a, b)."""
    return mpmath.hypot(a, b), mpmath.atan2(b, a) / deg


for a, b in [(0, 1), (1, 1), (3, 4), (-5, 0), (-1, -1), (2, -7.5)]:
    r, t = polar(mpmath.mpf(str(a)), mpmath.mpf(str(b)))
    plain(f"ANGLE({a}:{b})", dec(t))
    plain(f"RADIUS({a}:{b})", dec(r))
for r, t in [(2, 30), (2, 60), (1, 45), (3, 135), (10, -20)]:
    x = r * mpmath.cos(t * deg)
    y = r * mpmath.sin(t * deg)
    plain(f"XCOORD({r}:{t})", dec(x))
    plain(f"YCOORD({r}:{t})", dec(y))
for v in ["-5", "5", "0.25"]:
    r, t = polar(mpmath.mpf(v), 0)
    plain(f"ANGLE({v})", dec(t))
    plain(f"RADIUS({v})", dec(r))
    plain(f"XCOORD({v})", v)
    plain(f"YCOORD({v})", "0")
for a, b in [(3, 4), (0, 2), (-1, 1)]:
    r, t = polar(mpmath.mpf(a), mpmath.mpf(b))
    c = f"RCOMPLX({a}:{b})"
    plain(f"RADIUS({c})", dec(r))
    plain(f"ANGLE({c})", dec(t))
    plain(f"XCOORD({c})", str(a))
    plain(f"YCOORD({c})", str(b))

# ---- signs and type tests ----------------------------------------------------------------------
for v, s in [("0", "0"), ("-2.5", "-1"), ("7", "1"), ("1E-300", "1"), ("3_\"m\"", "1"),
             ("-0.001_\"km\"", "-1"), ("0_\"s\"", "0")]:
    plain(f"SGN({v})", s)
for test, v, yes in [("REAL?", "2", 1), ("REAL?", "\"A\"", 0), ("REAL?", "RCOMPLX(1:2)", 0),
                     ("STR?", "\"A\"", 1), ("STR?", "2", 0), ("CPX?", "RCOMPLX(1:2)", 1), ("CPX?", "2", 0),
                     ("LIST?", "{1:2}", 1), ("LIST?", "{}", 1), ("LIST?", "\"A\"", 0),
                     ("MAT?", "[1:2]", 1), ("MAT?", "2", 0), ("CPXMAT?", "[1:2]", 0),
                     ("UNIT?", "2_\"m\"", 1), ("UNIT?", "2", 0), ("EQN?", "2", 0)]:
    plain(f"{test}({v})", str(yes))
plain("IF(STR?(\"A\"):10:20)", "10")
plain("IF(REAL?(\"A\"):10:20)", "20")

# ---- sizes, positions, products ---------------------------------------------------------------
m23 = "[[1:2:3]:[4:5:6]]"
plain(f"SIZES({m23})", "6")
plain(f"MROWS({m23})", "2")
plain(f"MCOLS({m23})", "3")
plain("SIZES({7:8})", "2")
plain("SIZES({})", "0")
plain("SIZEC([[1]:[2]:[3]:[4]])", "3")
plain("SIZEC([5])", "0")
plain("POS(\"ABCABC\":2:\"B\")", str("ABCABC".find("B", 2)))
plain("POS(\"ABCABC\":\"C\")", str("ABCABC".find("C")))
plain("POS(\"ABC\":\"X\")", "-1")
plain("POS({1:2:3}:3)", "2")
plain("DOT([1:2]:[3:4])", str(1 * 3 + 2 * 4))
plain("DOT([1:2:3]:[-4:5:0.5])", str(Decimal(-4) + 10 + Decimal("1.5")))
plain("PI", dec(mpmath.pi))
plain("2*\x07", dec(2 * mpmath.pi))

# ---- statistics recalls ------------------------------------------------------------------------
xs = ["1", "2", "3", "4", "5.5"]
ys = ["2", "4.1", "5.9", "8.2", "9.8"]
rows.append(("data", " ".join(f"{x} {y}" for x, y in zip(xs, ys)), "", ""))
X = [mpmath.mpf(v) for v in xs]
Y = [mpmath.mpf(v) for v in ys]
n = len(X)
sx, sy = sum(X), sum(Y)
sxx = sum(v * v for v in X)
syy = sum(v * v for v in Y)
sxy = sum(a * b for a, b in zip(X, Y))
sums = {
    "\x05N": n, "\x05X": sx, "\x05X2": sxx, "\x05Y": sy, "\x05Y2": syy, "\x05XY": sxy,
    "\x05LNX": sum(mpmath.log(v) for v in X), "\x05LNX2": sum(mpmath.log(v) ** 2 for v in X),
    "\x05LNY": sum(mpmath.log(v) for v in Y), "\x05LNY2": sum(mpmath.log(v) ** 2 for v in Y),
    "\x05LNXLNY": sum(mpmath.log(a) * mpmath.log(b) for a, b in zip(X, Y)),
    "\x05XLNY": sum(a * mpmath.log(b) for a, b in zip(X, Y)),
    "\x05YLNX": sum(b * mpmath.log(a) for a, b in zip(X, Y)),
}
for name, v in sums.items():
    stat(name, dec(mpmath.mpf(v)))
mx, my = sx / n, sy / n
stat("MEANX", dec(mx))
stat("MEANY", dec(my))
stat("SDEVX", dec(mpmath.sqrt((sxx - n * mx * mx) / (n - 1))))
stat("SDEVY", dec(mpmath.sqrt((syy - n * my * my) / (n - 1))))
stat("WMEAN", dec(sxy / sy))
slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
stat("SLOPE", dec(slope))
stat("YINT", dec(my - slope * mx))
stat("CORR", dec((n * sxy - sx * sy) / mpmath.sqrt((n * sxx - sx * sx) * (n * syy - sy * sy))))
stat("MEANX-MEANY", dec(mx - my))

out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "eqn_builtins.txt")
with open(out, "w", encoding="latin-1", newline="\n") as f:
    f.write("# kind\ttext\tdecimal\tbinary (tools/gen_eqn_builtin_table.py)\n")
    for r in rows:
        f.write("\t".join(r) + "\n")
