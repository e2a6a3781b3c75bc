#!/usr/bin/env python3
"""Reference tables for the scientific functions, from mpmath and decimal.

Writes tests/data/functions_decimal.txt and tests/data/functions_binary.txt:
the same rows, with arguments and results in each build's own numbers.  The
decimal references are mpmath at 60 digits (more for huge arguments, so the
argument is held exactly) rounded once to 34 digits, or Python's decimal in
the decimal128 context where it rounds correctly; the binary references are
the exact functions of the double arguments rounded to the nearest double.

Row:  FUNC MODE FLAGS TOL X Y = EXPECT
  MODE   D, R or G (angle mode)
  FLAGS  "-" or a comma list of the flags set (24, 74)
  TOL    "x" exact, or the units in the last place allowed (times 4 in the
         binary build), or D/B: D units in the decimal build, B in the binary
  X, Y   "-" for none, a number, or re:im for a complex number
  EXPECT a number, re:im, E<code> for an error, HUGE / -HUGE

Run from the repository root:  python3 tools/gen_function_tables.py
"""
import decimal
import math
import sys
from fractions import Fraction

from hms_fractions import hms_hours, hms_of

import mpmath
from mpmath import mp, mpf, mpc

D128 = decimal.Context(prec=34, Emax=6144, Emin=-6143, rounding=decimal.ROUND_HALF_EVEN, clamp=1)
sys.set_int_max_str_digits(0)   # huge arguments are read through long integers
DEC_MAX = decimal.Decimal("9.999999999999999999999999999999999E6144")


# ---- numbers of each build -------------------------------------------------------------
class Build:
    def __init__(self, binary):
        self.binary = binary

    def arg(self, text):
        """The argument as the build holds it (a Fraction, exact)."""
        if self.binary:
            return Fraction(float(text))
        return Fraction(D128.create_decimal(text))

    def arg_text(self, text):
        if self.binary:
            return repr(float(text))
        return str(D128.create_decimal(text))

    def round(self, x):
        """An mpmath real rounded to the build's numbers, as text; None on overflow."""
        if x == 0:
            return "0"
        if self.binary:
            try:
                f = float(x)
            except OverflowError:
                return None
            if math.isinf(f):
                return None
            return repr(f)
        d = D128.plus(decimal.Decimal(mpmath.nstr(x, REF_DIGITS, min_fixed=1, max_fixed=0)))
        if d.is_infinite() or abs(d) > DEC_MAX:
            return None
        if d.adjusted() < -6143:
            return None
        return str(d)


def to_mp(fr):
    return mpf(fr.numerator) / fr.denominator


# Digits of the references beyond the arguments' own (80 for the random tables).
REF_DIGITS = 60


def precision_for(*frs):
    """Digits that hold every argument exactly and leave REF_DIGITS beyond it."""
    digits = REF_DIGITS
    for fr in frs:
        if fr != 0:
            mag = abs(fr)
            bits = mag.numerator.bit_length() - mag.denominator.bit_length()
            e = int(bits * 0.30103) + 2 if bits > 0 else 0
            digits = max(digits, e + REF_DIGITS)
    return digits


# ---- the functions, as the calculator defines them ------------------------------------------
def angle_in(x, mode):
    if mode == "R":
        return x
    # reduced by whole turns first: exact, as the arguments are exact
    turn = 180 if mode == "D" else 200
    m, e = mpf(x).man_exp
    fr = Fraction(abs(m)) * Fraction(2) ** e
    if x < 0:
        fr = -fr
    fr -= 2 * turn * math.floor(fr / (2 * turn))
    return to_mp(fr) * mp.pi / turn


def angle_out(x, mode):
    if mode == "R":
        return x
    turn = 180 if mode == "D" else 200
    return x * turn / mp.pi


def real_or(z):
    """A result that must stay complex is tagged; plain reals stay reals."""
    return z


def f_sin(x, mode): return mp.sin(angle_in(x, mode)) if not isinstance(x, mpc) else mp.sin(x)
def f_cos(x, mode): return mp.cos(angle_in(x, mode)) if not isinstance(x, mpc) else mp.cos(x)
def f_tan(x, mode): return mp.tan(angle_in(x, mode)) if not isinstance(x, mpc) else mp.tan(x)


def f_inv(fn):
    def g(x, mode):
        if isinstance(x, mpc):
            return fn(x)
        if abs(x) <= 1 or fn is mp.atan:
            return angle_out(fn(x), mode)
        return mpc(fn(mpc(x, 0)))   # outside the real domain: radians
    return g


def f_log10(x, mode):
    if isinstance(x, mpc) or x < 0:
        return mpc(mp.log(mpc(x)) / mp.log(10))
    return mp.log10(x)


def f_ln(x, mode):
    if isinstance(x, mpc) or x < 0:
        return mpc(mp.log(mpc(x)))
    return mp.log(x)


def f_sqrt(x, mode):
    if isinstance(x, mpc) or x < 0:
        return mpc(mp.sqrt(mpc(x)))
    return mp.sqrt(x)


def cplx_or_real(fn, real_domain):
    def g(x, mode):
        if isinstance(x, mpc):
            return mpc(fn(x))
        if real_domain(x):
            return fn(x)
        return mpc(fn(mpc(x, 0)))
    return g


FUNCS = {
    "SIN": f_sin, "COS": f_cos, "TAN": f_tan,
    "ASIN": f_inv(mp.asin), "ACOS": f_inv(mp.acos), "ATAN": f_inv(mp.atan),
    "LOG": f_log10, "LN": f_ln, "SQRT": f_sqrt,
    "10^X": lambda x, m: mp.power(10, x) if not isinstance(x, mpc) else mpc(mp.power(10, x)),
    "E^X": lambda x, m: mp.exp(x),
    "X^2": lambda x, m: x * x,
    "1/X": lambda x, m: 1 / x,
    "E^X-1": lambda x, m: mp.expm1(x),
    "LN1+X": lambda x, m: mp.log1p(x),
    "C.E^X-1": lambda x, m: mp.expm1(x) if not isinstance(x, mpc) else mpc(mp.exp(x) - 1),
    "C.LN1+X": cplx_or_real(mp.log1p, lambda x: x > -1),
    "SINH": lambda x, m: mp.sinh(x), "COSH": lambda x, m: mp.cosh(x), "TANH": lambda x, m: mp.tanh(x),
    "ASINH": lambda x, m: mp.asinh(x),
    "ACOSH": cplx_or_real(mp.acosh, lambda x: x >= 1),
    "ATANH": cplx_or_real(mp.atanh, lambda x: -1 < x < 1),
    "GAMMA": lambda x, m: mp.gamma(x),
    "N!": lambda x, m: mp.factorial(x),
    "%CH": None,   # worked on the exact arguments in expected()
    "->DEG": lambda x, m: x * 180 / mp.pi,
    "->RAD": lambda x, m: x * mp.pi / 180,
}


def y_pow_x(y, x, mode):
    if isinstance(x, mpc) or isinstance(y, mpc):
        return mpc(mp.power(mpc(y), x))
    if y < 0 and x != int(x):
        return mpc(mp.power(mpc(y), x))
    return mp.power(y, x)


# ---- rows -------------------------------------------------------------------------------------
# (func, mode, flags, tol, x, y): x and y are texts, "re:im" for complex.
ROWS = []


ONLY = None   # while set, rows belong to one build only: "d" or "b"


def row(func, x, y="-", mode="R", flags="-", tol="1", expect=None):
    ROWS.append((func, mode, flags, tol, x, y, expect, ONLY))


# Correctly rounded operations: bit-exact in the decimal build.
for x in ["2", "3", "0.5", "10", "1E-20", "123456.789", "9.87654321E300", "1E-300", "0.01"]:
    row("SQRT", x, tol="x")
for x in ["2", "0.5", "10", "1E-20", "123456.789", "1E300", "7.5E-200", "0.999999", "1.000001"]:
    row("LN", x)
    row("LOG", x)
for x in ["1", "-1", "0.5", "10", "-20", "1E-20", "100", "-100", "1000", "14000", "-14000", "0.001"]:
    row("E^X", x)
for x in ["3", "-3", "0.5", "2.5", "-7.25", "0", "100", "-300", "1.5E-10", "6144", "-6143"]:
    row("10^X", x)
for x in ["3", "1.5", "-2.25", "1.234567890123456789012345678901234", "1E100", "3E-100"]:
    row("X^2", x, tol="x")
for x in ["3", "-7", "0.125", "1.234567890123456789012345678901234", "1E-100"]:
    row("1/X", x, tol="x")

# Trigonometry in every mode, and huge arguments in radians.
for mode in "DRG":
    for x in ["1", "-1", "30", "45", "60", "0.5", "89.999", "123.456", "-1000.25", "1E10", "1E20"]:
        for f in ("SIN", "COS", "TAN"):
            row(f, x, mode=mode)
    for x in ["0.5", "-0.5", "0.1", "0.9999", "-0.25", "1E-20"]:
        for f in ("ASIN", "ACOS", "ATAN"):
            row(f, x, mode=mode)
    for x in ["2", "-5", "1E10", "-1E30", "1E300"]:
        row("ATAN", x, mode=mode)
for x in ["1E22", "1E50", "1E100", "1.23456789E150", "1E300", "-7.77E305", "3E1000", "1E6000",
          "9.999999999999999999999999999999999E6144", "355", "103993", "1.2345678901234567890123456789E200"]:
    for f in ("SIN", "COS", "TAN"):
        row(f, x, mode="R")

# Inverses outside the real domain: complex results on the branch cuts.
for x in ["2", "-2", "1.5", "-10"]:
    row("ASIN", x, mode="R")
    row("ACOS", x, mode="D")
for x in ["0.5", "-0.5", "-2", "-1", "0", "2", "1E10"]:
    row("ACOSH", x)
for x in ["2", "-2", "0.5", "-0.9", "1E10"]:
    row("ATANH", x)

# Complex arguments.
CPX = ["1:1", "0.5:-2", "-3:0.25", "0:2", "2:0", "-1.5:-1.5", "10:-10", "0:0.5"]
for z in CPX:
    for f in ("SIN", "COS", "TAN", "SINH", "COSH", "TANH", "ASINH", "ACOSH", "E^X", "LN", "SQRT",
              "LOG", "10^X", "ASIN", "ACOS", "ATANH", "C.E^X-1", "C.LN1+X"):
        # C.LN1+X corrects a rounded 1 + a to first order
        # (the binary build's 10^X multiplies by a rounded ln 10)
        row(f, z, mode="D", tol="2" if f == "C.LN1+X" else "1/32" if f == "10^X" else "1")
for z in ["0:2", "1:1", "0:-0.5", "3:4"]:
    row("ATAN", z, mode="D", tol="4")
for z in ["2:0", "-2:0", "0:2", "0:-2", "-2.5:0", "2.5:0"]:
    row("ASIN", z, tol="4")
    row("ACOS", z, tol="4")
    row("ACOSH", z, tol="4")
    row("ATANH", z, tol="4")

# Hyperbolic functions and the accurate-near-zero pair.
for x in ["1", "-1", "0.5", "1E-20", "20", "-20", "100", "-1000", "14000"]:
    for f in ("SINH", "COSH", "TANH", "ASINH"):
        row(f, x)
for x in ["1E-20", "-1E-20", "1E-5", "0.5", "-0.5", "1", "-0.999", "100", "-100"]:
    row("E^X-1", x)
    row("C.E^X-1", x)
for x in ["1E-20", "-1E-20", "1E-5", "0.5", "-0.5", "1", "-0.999", "100", "1E100"]:
    row("LN1+X", x)
    row("C.LN1+X", x)
for x in ["-2", "-5", "-1.5"]:
    row("C.LN1+X", x, tol="4")

# Gamma, factorials.
for x in ["0.5", "1.5", "-2.5", "-0.5", "1E-5", "10", "30", "100.5", "170.5", "171", "449.5", "1000",
          "2124", "-100.5", "7", "50", "3.25"]:
    row("GAMMA", x)
for x in ["0", "1", "5", "20", "25", "30", "31", "50", "100", "170", "449", "1000", "2123"]:
    row("N!", x)

# Powers: the library is weakest at large exponents.
POWERS = [("1.0001", "10000"), ("1.000001", "1000000"), ("0.9999", "-12345.6"), ("2", "0.5"),
          ("10", "-3.5"), ("7", "3.3"), ("1.5", "1000"), ("3", "-100.25"), ("123.456", "7.89"),
          ("2", "1000"), ("0.5", "2000"), ("1.01", "70000.5"), ("9.99", "6000"), ("2", "-3"),
          ("-2", "3"), ("-8", "0.3333333333333333333333333333333333"), ("-2", "0.5"), ("1:1", "2"),
          ("1:1", "300"), ("1:1", "-3"), ("2:-1", "0.5"), ("1:2", "3:-1"), ("2", "0:1"), ("-1", "0.5:0.5")]
for y, x in POWERS:
    # a complex power goes through a rounded x ln y
    # (the binary build's general path multiplies a rounded angle by x)
    row("Y^X", x, y, tol="2" if ":" in x else "1/128" if ":" in y else "1")

# Unit conversions of angles.
for x in ["1", "-2.5", "100", "1E100"]:
    row("->DEG", x)
    row("->RAD", x)


# ---- exact cases and the flag matrix ------------------------------------------------------
def flag_rows(func, x, y, expect_of):
    """expect_of(mode, f24, f74) -> expectation text (None: from the function)."""
    for mode in "DRG":
        for f24 in (0, 1):
            for f74 in (0, 1):
                flags = ",".join(s for s, on in (("24", f24), ("74", f74)) if on) or "-"
                e = expect_of(mode, f24, f74)
                tol = "x" if e is not None else "4"
                row(func, x, y, mode=mode, flags=flags, tol=tol, expect=e)


def const(v):
    return lambda mode, f24, f74: v


def by_mode(d, r, g):
    return lambda mode, f24, f74: {"D": d, "R": r, "G": g}[mode]


def overflow(sign="HUGE"):
    return lambda mode, f24, f74: sign if f24 else "E2"


def needs_complex(value=None):
    return lambda mode, f24, f74: "E5" if f74 else value


EXACT = [
    ("SIN", "180", "-", by_mode("0", None, None)),
    ("COS", "90", "-", by_mode("0", None, None)),
    ("SIN", "270", "-", by_mode("-1", None, None)),
    ("COS", "200", "-", by_mode(None, None, "-1")),
    ("SIN", "100", "-", by_mode(None, None, "1")),
    ("TAN", "180", "-", by_mode("0", None, None)),
    ("TAN", "200", "-", by_mode(None, None, "0")),
    ("TAN", "90", "-", lambda m, f24, f74: None if m != "D" else ("HUGE" if f24 else "E2")),
    ("TAN", "-90", "-", lambda m, f24, f74: None if m != "D" else ("HUGE" if f24 else "E2")),
    ("TAN", "100", "-", lambda m, f24, f74: None if m != "G" else ("HUGE" if f24 else "E2")),
    ("ASIN", "1", "-", by_mode("90", None, "100")),
    ("ASIN", "-1", "-", by_mode("-90", None, "-100")),
    ("ACOS", "-1", "-", by_mode("180", None, "200")),
    ("ACOS", "0", "-", by_mode("90", None, "100")),
    ("ACOS", "1", "-", const("0")),
    ("ATAN", "1", "-", by_mode("45", None, "50")),
    ("ATAN", "-1", "-", by_mode("-45", None, "-50")),
    ("ASIN", "2", "-", needs_complex()),
    ("ACOS", "-3", "-", needs_complex()),
    ("LOG", "-100", "-", needs_complex()),
    ("LN", "-1", "-", needs_complex()),
    ("SQRT", "-4", "-", lambda m, f24, f74: "E5" if f74 else "0:2"),
    ("ACOSH", "0.5", "-", needs_complex()),
    ("ACOSH", "-2", "-", needs_complex()),
    ("ATANH", "2", "-", needs_complex()),
    ("ATANH", "1", "-", const("E5")),
    ("ATANH", "-1", "-", const("E5")),
    ("ACOSH", "1", "-", const("0")),
    ("LOG", "0", "-", const("E5")),
    ("LN", "0", "-", const("E5")),
    ("LN", "0:0", "-", const("E5")),
    ("LN1+X", "-1", "-", const("E5")),
    ("C.LN1+X", "-1", "-", const("E5")),
    ("1/X", "0", "-", const("E3")),
    ("1/X", "0:0", "-", const("E3")),
    ("10^X", "3", "-", const("1000")),
    ("10^X", "-2", "-", const("0.01")),
    ("10^X", "7000", "-", overflow()),
    ("E^X", "20000", "-", overflow()),
    ("X^2", "1E5000", "-", overflow()),
    ("SINH", "20000", "-", overflow()),
    ("SINH", "-20000", "-", overflow("-HUGE")),
    ("COSH", "-20000", "-", overflow()),
    ("SINH", "20000:0", "-", lambda m, f24, f74: "HUGE:0" if f24 else "E2"),
    ("COSH", "20000:0", "-", lambda m, f24, f74: "HUGE:0" if f24 else "E2"),
    ("SIN", "0:20000", "-", lambda m, f24, f74: "0:HUGE" if f24 else "E2"),
    ("TANH", "20000:1", "-", const("1:0")),
    ("TANH", "1E100", "-", const("1")),
    ("ATAN", "0:1", "-", const("E5")),
    ("ATAN", "0:-1", "-", const("E5")),
    ("ATANH", "1:0", "-", const("E5")),
    ("E^X-1", "20000", "-", overflow()),
    ("C.E^X-1", "20000:0", "-", lambda m, f24, f74: "HUGE:0" if f24 else "E2"),
    ("C.E^X-1", "20000", "-", overflow()),
    ("GAMMA", "0", "-", const("E5")),
    ("GAMMA", "-2", "-", const("E5")),
    ("GAMMA", "5000", "-", overflow()),
    ("N!", "3.5", "-", const("E5")),
    ("N!", "-1", "-", const("E5")),
    ("N!", "0", "-", const("1")),
    ("N!", "4000", "-", overflow()),
    ("N!", "20", "-", const("2432902008176640000")),
    ("Y^X", "0", "0", const("E5")),
    ("Y^X", "-0.5", "0", overflow()),
    ("Y^X", "3", "-2", const("-8")),
    ("Y^X", "2", "1:1", const("0:2")),
    ("Y^X", "4", "1:1", const("-4:0")),
    ("Y^X", "0", "1:1", const("1:0")),
    ("Y^X", "0", "0:0", const("E5")),
    ("Y^X", "-1", "0:0", const("E5")),
    ("Y^X", "0:1", "0:0", const("E5")),
    ("Y^X", "2:1", "0:0", const("0:0")),
    ("Y^X", "0.5", "-4", lambda m, f24, f74: "E5" if f74 else None),
    ("Y^X", "0.5", "4", const("2")),
    ("Y^X", "10", "10", const("10000000000")),
    ("Y^X", "0.5", "1E-6000", const("1E-3000")),
    # 0 to a negative integer power has no value in either build.
    ("Y^X", "-2", "0", const("E5")),
    ("Y^X", "-3", "0", const("E5")),
    ("Y^X", "-3", "-0", const("E5")),
]
for func, x, y, e in EXACT:
    flag_rows(func, x, y, e)

# Where the two builds' ranges differ.
ONLY = "d"
for func, x, y, e in [
    ("N!", "2123", "-", lambda m, f24, f74: None),
    ("N!", "2124", "-", overflow()),
    ("GAMMA", "2124", "-", lambda m, f24, f74: None),
    ("GAMMA", "2125", "-", overflow()),
    ("N!", "25", "-", const("15511210043330985984000000")),
    ("N!", "30", "-", const("265252859812191058636308480000000")),
    ("Y^X", "2", "1E3000", const("1E6000")),
    ("Y^X", "3", "1E3000", overflow()),
]:
    flag_rows(func, x, y, e)
ONLY = "b"
for func, x, y, e in [
    ("N!", "170", "-", lambda m, f24, f74: None),
    ("N!", "171", "-", overflow()),
    ("GAMMA", "171", "-", lambda m, f24, f74: None),
    ("GAMMA", "172", "-", overflow()),
    ("X^2", "1E200", "-", overflow()),
    ("E^X", "1000", "-", overflow()),
    ("10^X", "400", "-", overflow()),
    ("SINH", "1000", "-", overflow()),
    ("SINH", "-1000", "-", overflow("-HUGE")),
    ("COSH", "1000:0", "-", lambda m, f24, f74: "HUGE:0" if f24 else "E2"),
    ("SIN", "0:1000", "-", lambda m, f24, f74: "0:HUGE" if f24 else "E2"),
    ("E^X-1", "1000", "-", overflow()),
    ("C.E^X-1", "1000:0", "-", lambda m, f24, f74: "HUGE:0" if f24 else "E2"),
    ("Y^X", "0.5", "1E-300", const("1E-150")),
]:
    flag_rows(func, x, y, e)

# The binary kernels' own edges: the tangent near its pole (the cotangent
# form from above 80 degrees and above 89 grads), counting past a double's
# range, the complex answers of the real functions, powers.
for x in ["80", "80.1", "81", "89.5", "89.999999", "-81"]:
    row("TAN", x, mode="D", tol="1")
for x in ["89", "89.5", "99.99999", "-89.5"]:
    row("TAN", x, mode="G", tol="1")
for func, x, y, e in [
    ("TAN", "90", "-", lambda m, f24, f74: (("HUGE" if f24 else "E2") if m == "D" else None)),
    ("TAN", "-90", "-", lambda m, f24, f74: (("HUGE" if f24 else "E2") if m == "D" else None)),
    ("TAN", "270", "-", lambda m, f24, f74: (("HUGE" if f24 else "E2") if m == "D" else None)),
    ("TAN", "100", "-", lambda m, f24, f74: (("HUGE" if f24 else "E2") if m == "G" else None)),
    ("COMB", "515", "1030", overflow()),
    ("COMB", "500", "1000", lambda m, f24, f74: None),
    ("COMB", "18014398509481984", "1E300", const("E5")),
    ("COMB", "18014398509481984", "18014398509481984", const("E5")),
    ("GAMMA", "171.7", "-", overflow()),
    ("GAMMA", "-2", "-", const("E5")),
    ("ACOSH", "0.5", "-", needs_complex()),
    ("LN1+X", "1E-20", "-", const("1E-20")),
    ("C.LN1+X", "-2", "-", lambda m, f24, f74: "E5" if f74 else "0:3.141592653589793"),
    ("Y^X", "0.3333333333333333", "-8", needs_complex()),
    ("Y^X", "1024", "2", overflow()),
    ("Y^X", "2", "0:1", const("-1:0")),
    ("Y^X", "0", "0", const("E5")),
    ("LOG", "1:1E-10", "-", lambda m, f24, f74: None),   # ln|z| near |z| = 1
    ("LOG", "0.6:0.8", "-", lambda m, f24, f74: None),
    ("TAN", "1000:0", "-", lambda m, f24, f74: None),
    ("TAN", "0:1", "-", lambda m, f24, f74: None),
]:
    flag_rows(func, x, y, e)
ONLY = None


# ---- rounding, H.MMSS arithmetic, counting: decimal rows from decimal and Fraction --------
def quantized(x, fmt, digits, truncate):
    d = D128.create_decimal(x)
    how = decimal.ROUND_DOWN if truncate else decimal.ROUND_HALF_UP
    if fmt == "ALL":
        digits, fmt = 11, "SCI"
    if d == 0:
        return "0"
    if fmt == "FIX":
        if abs(d) >= decimal.Decimal("9.999999999999999E33"):
            return str(d)
        return str(d.quantize(decimal.Decimal(1).scaleb(-digits), rounding=how,
                              context=decimal.Context(prec=100)))
    # SCI and ENG: digits + 1 significant digits
    e = d.adjusted()
    q = d.quantize(decimal.Decimal(1).scaleb(e - digits), rounding=how, context=decimal.Context(prec=100))
    return str(D128.plus(q)) if abs(q) <= DEC_MAX else None


ONLY = "d"
for fmt, digits in [("FIX", 1), ("FIX", 2), ("FIX", 4), ("FIX", 11), ("SCI", 2), ("SCI", 5), ("ENG", 2),
                    ("ALL", 0), ("FIX", 0)]:
    mode = fmt + str(digits)
    for x in ["2.25", "-2.25", "2.29", "1E40", "123456", "0.6666666666666666666666666666666667",
              "-0.004999", "0.005", "12345678901234567890123.45678901235", "9.9999", "-9.9999E-300",
              "5.5E5000", "1234.5678", "0.000012345"]:
        for cmd, trunc in (("RND", False), ("TRUNC", True)):
            e = quantized(x, fmt, digits, trunc)
            if e is not None:
                row(cmd, x, mode=mode, tol="x", expect=e)
ONLY = None


def hms_fraction(text):
    """An H.MMSS text as a Fraction of hours."""
    return hms_hours(Fraction(text))


def hms_text(v):
    """Hours as H.MMSS with the seconds' fraction kept, as a decimal text."""
    r = hms_of(v)
    d = D128.divide(decimal.Decimal(r.numerator), decimal.Decimal(r.denominator))
    return str(d)


ONLY = "d"
for y, x in [("1.30", "2.45"), ("2.45", "1.30"), ("0.5959", "0.0001"), ("-1.30", "2.45"), ("1.30", "-2.45"),
             ("10.1520", "5.4550"), ("0.0001", "0.0002"), ("123.4512", "0.1548"), ("-3.1", "-1.45"),
             ("23.5959", "0.0001"), ("1.30", "1.30")]:
    for cmd, sign in (("HMS+", 1), ("HMS-", -1)):
        v = hms_fraction(y) + sign * hms_fraction(x)
        row(cmd, x, y, tol="x", expect=hms_text(v))
ONLY = None

for n, k in [(5, 2), (52, 5), (10, 0), (10, 10), (30, 15), (100, 3), (1000, 500), (60, 30), (200, 100)]:
    row("COMB", str(k), str(n), tol="2", expect=None)
    row("PERM", str(min(k, 40)), str(n), tol="2", expect=None)

# Counting is exact while the result fits and rounded once beyond: every k of
# a few n whose middle counts come near 10^33 (C(112, 56) ends in ...784).
for n in (112, 150, 199):
    for k in range(n + 1):
        row("COMB", str(k), str(n), tol="0/1")
for n, k in [(112, 20), (112, 30), (150, 27), (199, 15), (34, 34), (40, 25)]:
    row("PERM", str(k), str(n), tol="0/1")

# The tiniest arguments of the inverse hyperbolic sine keep their digits and
# sign; a negative base to a whole power keeps its digits.
ONLY = "d"
for x in ["1.5E-4965", "-1.5E-4965", "-1E-4935", "7.123456789E-6000", "-1E-6176", "1E-6176"]:
    row("ASINH", x, tol="0/1")
# Powers that land exactly halfway between two 34-digit numbers go to the
# even one, a dyadic base (0.5) or not (0.05, 0.0005).
for y, x in [("0.5", "50"), ("0.05", "50"), ("0.0005", "50"), ("-0.05", "51"), ("0.05", "51")]:
    row("Y^X", x, y, tol="x")
ONLY = None
for y, x in [("-1.0001", "100001"), ("-1.0001", "100000"), ("-1.0001", "-99999"), ("-0.99", "12345"),
             ("-1.000000001", "2000000001"), ("-3.14159", "-301")]:
    row("Y^X", x, y, tol="0/1")


# ---- evaluation -------------------------------------------------------------------------------
def parse(build, text):
    if text == "-":
        return None, None
    if ":" in text:
        a, b = text.split(":")
        fa, fb = build.arg(a), build.arg(b)
        return (fa, fb), build.arg_text(a) + ":" + build.arg_text(b)
    return build.arg(text), build.arg_text(text)


def mp_of(v):
    if isinstance(v, tuple):
        return mpc(to_mp(v[0]), to_mp(v[1]))
    return to_mp(v)


def fmt_result(build, r):
    if isinstance(r, mpc):
        a, b = build.round(r.real), build.round(r.imag)
        if a is None or b is None:
            return None
        return a + ":" + b
    if isinstance(r, mpc) or (hasattr(r, "imag") and r.imag != 0):
        raise ValueError(r)
    return build.round(mpf(r))


def expected(build, func, mode, x, y):
    fr = [v for v in (x, y) if v is not None]
    flat = []
    for v in fr:
        flat.extend(v if isinstance(v, tuple) else (v,))
    mp.dps = precision_for(*flat)
    xm = mp_of(x)
    if func in ("COMB", "PERM"):
        n, k = int(y), int(x)
        v = math.comb(n, k) if func == "COMB" else math.perm(n, k)
        return build.round(mpf(v))
    if func == "%CH":
        v = (x - y) / y * 100
        return build.round(mpf(v.numerator) / v.denominator)
    if func == "Y^X":
        r = y_pow_x(mp_of(y), xm, mode)
    else:
        r = FUNCS[func](xm, mode)
    return fmt_result(build, r)


def write(binary, path, rows=None, title="Scientific-function references"):
    build = Build(binary)
    out = [
        "# " + title + ", written by tools/gen_function_tables.py.",
        "# FUNC MODE FLAGS TOL X Y = EXPECT (see the script for the columns)",
    ]
    for func, mode, flags, tol, xt, yt, e, only in (ROWS if rows is None else rows):
        if only and only != ("b" if binary else "d"):
            continue
        if binary and any(math.isinf(float(t)) for t in (xt + ":" + yt).split(":") if t != "-"):
            continue   # the argument is beyond a double: the decimal rows cover it
        x, xs = parse(build, xt)
        y, ys = parse(build, yt)
        if e is None:
            e = expected(build, func, mode, x, y)
            if e is None:
                continue   # beyond this build's range: covered by the exact rows
        out.append(" ".join([func, mode, flags, tol, xs or "-", ys or "-", "=", e]))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


# ---- RAN: the generator on Python integers ------------------------------------------------
def ran_values(seed, count):
    s = seed or 2787
    out = []
    for _ in range(count):
        s = s * 2851130928467 % 10**15
        # S / 10^15 cut to 12 significant digits
        digits = len(str(s))
        keep = 10 ** max(0, digits - 12)
        out.append(str(decimal.Decimal(s // keep * keep).scaleb(-15).normalize()))
    return out


def seed_state(x):
    """SEED's 15-digit state for the seed text x (not 0)."""
    a = abs(Fraction(x))
    if a >= 1:
        e = len(str(a.numerator // a.denominator)) - 1
        s = math.floor(a * 10 ** (11 - e) + Fraction(1, 2))
        if s >= 10 ** 12:
            s //= 10
            e += 1
        return s * 1000 + ((e + 1) % 100) * 10 + 1
    if a >= Fraction(1, 10 ** 12):
        return math.floor(a * 10 ** 12) * 1000 + 1
    e = math.floor(mpmath.log10(to_mp(a)) + 10000)
    return ((e + 16) % 100) * 10 + 1


def write_ran(path):
    out = ["# RAN after SEED (or none), written by tools/gen_function_tables.py.",
           "# SEED-TEXT STATE = the first values"]
    for seed in ["-", "0.5", "123.456", "1E-20", "-7", "9.87654321098765E100", "0.000000000001"]:
        state = 0 if seed == "-" else seed_state(seed)
        out.append(" ".join([seed, str(state), "="] + ran_values(state, 12)))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")



# ---- random arguments over each function's whole range ------------------------------------
# Several hundred a function, drawn for each build within its own range.  The
# decimal build must give the correctly rounded result (tolerance 0: equal to
# the reference), the binary build one within a unit of the double; an
# argument whose result overflows must give Out of Range.
RANDOM_COUNT = 300
RANDOM_ANGLE_COUNT = 100   # each of degrees and grads


class Ranges:
    def __init__(self, binary):
        self.binary = binary
        self.digits = 17 if binary else 34
        self.emax = 307 if binary else 6144       # decimal exponents of the arguments
        self.emin = -307 if binary else -6143
        self.ln_max = mpf("709.78") if binary else mpf("14149.7")
        self.gamma_max = 171 if binary else 2124
        self.max = mpf("1.7976931348623157e308") if binary else mpf(str(DEC_MAX))
        self.min_normal = mpf("2.2250738585072014e-308") if binary else mpf("1e-6143")


def rand_number(rng, rg, e_lo, e_hi, sign=1):
    """A number with random digits, its decimal exponent uniform in [e_lo, e_hi]."""
    digits = "".join(rng.choice("0123456789") for _ in range(rg.digits - 1))
    text = "%d.%sE%d" % (rng.randint(1, 9), digits, rng.randint(e_lo, e_hi))
    if sign < 0 or (sign == 0 and rng.random() < 0.5):
        text = "-" + text
    return text


def rand_uniform(rng, rg, lo, hi):
    """A number uniform in [lo, hi] with the build's digits."""
    v = mpf(lo) + (mpf(hi) - mpf(lo)) * mpf(rng.random())
    return mpmath.nstr(v, rg.digits, min_fixed=1, max_fixed=0) if v != 0 else "0"


def random_rows(binary):
    rng = __import__("random").Random(50 + binary)
    rg = Ranges(binary)
    rows = []
    lnmax = float(rg.ln_max)
    lg = float(rg.ln_max / mp.log(10))

    def add(func, gen, count=RANDOM_COUNT, mode="R"):
        for _ in range(count):
            x, y = gen()
            rows.append((func, mode, "-", "0/1", x, y, None, None))

    def mix(*gens):
        return lambda: rng.choice(gens)()

    def full(sign=0):
        return lambda: (rand_number(rng, rg, rg.emin, rg.emax, sign), "-")

    def small(e_lo=-40, e_hi=0, sign=0):
        return lambda: (rand_number(rng, rg, e_lo, e_hi, sign), "-")

    def uni(lo, hi):
        return lambda: (rand_uniform(rng, rg, lo, hi), "-")

    near_one = uni(0.999, 1.001)
    add("LN", mix(full(1), small(-5, 5, 1), near_one))
    add("LOG", mix(full(1), small(-5, 5, 1), near_one))
    add("E^X", mix(uni(-lnmax * 1.001, lnmax * 1.001), small(-30, 2)))
    add("10^X", mix(uni(-lg * 1.001, lg * 1.001), small(-30, 2)))
    add("E^X-1", mix(uni(-300, lnmax * 1.001), small(-40, 1)))
    add("LN1+X", mix(full(1), small(-40, -1), uni(-0.999999, 0)))
    for f in ("SIN", "COS", "TAN"):
        add(f, mix(small(-30, 6), uni(-10, 10), small(6, 40), full()))
        for mode in "DG":
            add(f, mix(uni(-720, 720), small(-20, 3), small(3, 30)), RANDOM_ANGLE_COUNT, mode)
    for f in ("ASIN", "ACOS"):
        add(f, mix(uni(-1, 1), small(-40, -1)))
        for mode in "DG":
            add(f, mix(uni(-1, 1), small(-30, -1)), RANDOM_ANGLE_COUNT, mode)
    add("ATAN", mix(full(), small(-3, 3)))
    for mode in "DG":
        add("ATAN", mix(full(), small(-3, 3)), RANDOM_ANGLE_COUNT, mode)
    add("SINH", mix(uni(-lnmax * 1.001, lnmax * 1.001), small(-40, 1)))
    add("COSH", mix(uni(-lnmax * 1.001, lnmax * 1.001), small(-40, 1)))
    add("TANH", mix(small(-40, 2), uni(-40, 40), full()))
    # the tiniest arguments too, whose inverse sine is the argument itself
    add("ASINH", mix(full(), small(-3, 3), small(rg.emin, rg.emin + 300)))
    add("ACOSH", mix(lambda: (str(1 + abs(mpf(rand_number(rng, rg, -35, -1)))), "-"),
                     small(0, rg.emax, 1), uni(1, 10)))
    add("ATANH", mix(uni(-1, 1), small(-40, -1),
                     lambda: (str(1 - mpf(rand_number(rng, rg, 2 - rg.digits, -2, 1))), "-")))

    def gamma_arg():
        v = rand_uniform(rng, rg, -180, rg.gamma_max + 1)
        return v, "-"
    add("GAMMA", mix(gamma_arg, small(-30, 0)))
    add("N!", lambda: (str(rng.randint(0, rg.gamma_max + 20)), "-"))

    def count_args():
        n = rng.choice([rng.randint(0, 200), rng.randint(0, 3000)])
        return str(rng.randint(0, n)), str(n)
    add("COMB", count_args)
    add("PERM", count_args)

    def pct_args():
        y = rand_number(rng, rg, rg.emin + 40, rg.emax - 40, 0)
        e = int(decimal.Decimal(y).adjusted())
        kind = rng.random()
        if kind < 0.3:
            # a nearby x: the difference cancels digits
            x = str(mpf(y) * (1 + mpf(rng.uniform(-1, 1)) * mpf(10) ** rng.randint(-30, 0)))
        elif kind < 0.9:
            # within a few powers of ten of y: each step of the formula rounds
            x = rand_number(rng, rg, e - 6, e + 6, 0)
        else:
            x = rand_number(rng, rg, rg.emin + 5, rg.emax - 5, 0)
        return x, y
    add("%CH", pct_args)

    def pow_args():
        # a base and an exponent whose power lies in (or just past) the range
        b = rand_number(rng, rg, -40, 40, 1) if rng.random() < 0.7 else rand_uniform(rng, rg, 0.5, 2)
        target = rng.uniform(-lg * 1.002, lg * 1.002)
        lb = mp.log10(mpf(b))
        if lb == 0:
            return "2", b
        x = mpmath.nstr(target / lb, rg.digits)
        return x, b

    def negative_base():
        # a negative base to a whole exponent: the sign from the exponent's parity
        b = "-" + rand_uniform(rng, rg, 0.9, 1.1)
        n = rng.randint(-200000, 200000)
        return str(n), b
    add("Y^X", mix(pow_args, pow_args, negative_base))
    return rows


def random_expected(build, rg, func, mode, x, y):
    """The reference text, E2 for an overflow, None for an underflow (not checked)."""
    fr = [v for v in (x, y) if v is not None]
    mp.dps = precision_for(*fr)
    if func in ("COMB", "PERM"):
        n, k = int(y), int(x)
        r = mpf(math.comb(n, k) if func == "COMB" else math.perm(n, k))
    elif func == "%CH":
        v = (x - y) / y * 100
        r = mpf(v.numerator) / v.denominator
    elif func == "Y^X":
        r = y_pow_x(to_mp(y), to_mp(x), mode)
    else:
        r = FUNCS[func](to_mp(x), mode)
    if isinstance(r, mpc):
        raise ValueError("%s %s %s gives a complex number" % (func, float(x), y and float(y)))
    if abs(r) > rg.max:
        return "E2"
    if r != 0 and abs(r) < rg.min_normal:
        return None
    return build.round(r)


def write_random(binary, path):
    global REF_DIGITS
    REF_DIGITS = 80
    build = Build(binary)
    rg = Ranges(binary)
    out = ["# Random arguments over each function's range, written by tools/gen_function_tables.py.",
           "# FUNC MODE FLAGS TOL X Y = EXPECT (see the script for the columns)"]
    for func, mode, flags, tol, xt, yt, _, _ in random_rows(binary):
        x, xs = parse(build, xt)
        y, ys = parse(build, yt)
        e = random_expected(build, rg, func, mode, x, y)
        if e is None:
            continue
        out.append(" ".join([func, mode, flags, tol, xs, ys or "-", "=", e]))
    REF_DIGITS = 60
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    write(False, "tests/data/functions_decimal.txt")
    write(True, "tests/data/functions_binary.txt")
    write_ran("tests/data/ran_sequence.txt")
    write_random(False, "tests/data/functions_random_decimal.txt")
    write_random(True, "tests/data/functions_random_binary.txt")
