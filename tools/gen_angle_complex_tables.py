#!/usr/bin/env python3
"""Reference values for the angle and complex-function tests, from mpmath.

Writes tests/data/angles.txt and tests/data/complex_fn.txt.  Every argument
is a dyadic rational with a short decimal expansion, so that both the
decimal build and the binary build hold it exactly; the references are the
exact functions at those points rounded to 40 significant digits.

Run from the repository root:  python3 tools/gen_angle_complex_tables.py
"""
from fractions import Fraction
import mpmath

mpmath.mp.dps = 80
DIGITS = 40


def exact(text):
    """The argument as an exact mpf (the texts are exact decimals)."""
    f = Fraction(text)
    return mpmath.mpf(f.numerator) / f.denominator


def fmt(x):
    if x == 0:
        return "0"
    return mpmath.nstr(x, DIGITS, min_fixed=1, max_fixed=0, strip_zeros=False).replace("e", "E")


def check_exact(text):
    """Every argument must be a double exactly, so that both builds hold it."""
    assert Fraction(text) == Fraction(float(text)), text
    return text


# ---- angles ------------------------------------------------------------------------
# Sine, cosine and tangent of angles in degrees and grads, away from the exact
# quadrant points (those are tested exactly).
ANGLES_DEG = ["1", "30", "60", "22.5", "67.5", "0.5", "-33.75", "123.25", "271.5",
              "-1000.125", "1000000.5", "1E20", "80", "80.5", "85", "89.5",
              "89.99999237060546875", "90.00000762939453125", "-179.75", "135", "-135",
              "0.0000019073486328125"]
ANGLES_GRAD = ["1", "33.5", "50.25", "88.75", "89", "89.5", "99.99999237060546875",
               "150", "-250.5", "399.75", "-0.25", "123456.75"]


def angle_rows():
    rows = []
    for unit, texts, turn in (("deg", ANGLES_DEG, 180), ("grad", ANGLES_GRAD, 200)):
        for t in texts:
            check_exact(t)
            x = exact(t) * mpmath.pi / turn
            rows.append(f"sin_{unit} {t} {fmt(mpmath.sin(x))}")
            rows.append(f"cos_{unit} {t} {fmt(mpmath.cos(x))}")
            rows.append(f"tan_{unit} {t} {fmt(mpmath.tan(x))}")
    return rows


# ---- complex kernels -------------------------------------------------------------------
POINTS = [
    ("1", "1"), ("-1", "1"), ("-1", "-1"), ("1", "-1"),
    ("0.5", "0.25"), ("-0.75", "0.375"), ("3", "-4"), ("-2.5", "0.125"),
    ("0.75", "-0.6875"), ("1.25", "0.0625"), ("-0.0078125", "1.5"),
    ("1024", "0.5"), ("-0.001953125", "-0.0009765625"), ("0.9990234375", "0.0009765625"),
    ("-1.0009765625", "0.0009765625"), ("1152921504606846976", "3"), ("5", "1152921504606846976"),
    ("0.00000095367431640625", "0.00000190734863281250"),
    # either side of the large-argument switch of atanh (2^27 binary, 1E18 decimal)
    ("67108864", "3"), ("268435456", "-5"), ("-576460752303423488", "-7"),
]
KERNELS = {
    "sqrt": mpmath.sqrt,
    "ln": mpmath.log,
    "inverse": lambda z: 1 / z,
    "asinh": mpmath.asinh,
    "acosh": mpmath.acosh,
    "atanh": mpmath.atanh,
}


def complex_rows():
    rows = []
    for name, f in KERNELS.items():
        for a, b in POINTS:
            check_exact(a)
            check_exact(b)
            z = mpmath.mpc(exact(a), exact(b))
            w = f(z)
            rows.append(f"{name} {a} {b} {fmt(w.real)} {fmt(w.imag)}")
    return rows


def write(path, header, rows):
    with open(path, "w") as out:
        out.write(header)
        for r in rows:
            out.write(r + "\n")


write("tests/data/angles.txt",
      "# function angle expected (mpmath, 40 digits); made by tools/gen_angle_complex_tables.py\n",
      angle_rows())
write("tests/data/complex_fn.txt",
      "# kernel re im expected_re expected_im (mpmath, 40 digits); made by tools/gen_angle_complex_tables.py\n",
      complex_rows())
