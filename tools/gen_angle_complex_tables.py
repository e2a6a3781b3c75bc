#!/usr/bin/env python3
"""Reference values for the angle and complex-function tests, from mpmath.

Writes tests/data/angles.txt and tests/data/complex_fn.txt.  Every argument
is a dyadic rational with a short decimal expansion, so that both the
decimal build and the binary build hold it exactly; the references are the
exact functions at those points rounded to 40 significant digits.

Also writes tests/data/complex_accuracy_decimal.txt and
complex_accuracy_binary.txt: random arguments in each build's own numbers
for every command with complex results, over the whole range, with each
part of the exact result as the nearest number of the build (HI) and what
that misses of the exact part (LO), so that a test can measure errors in
units in the last place to a small fraction of one.

Run from the repository root:  python3 tools/gen_angle_complex_tables.py
(an argument "decimal" or "binary" writes that build's random table only,
after the two fixed tables).
"""
import decimal
import os
import random
import sys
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


# ---- random arguments over the whole range, per build ----------------------------------------
# Row:  FUNC X Y = RE_HI RE_LO IM_HI IM_LO
#   X, Y   the arguments as the build holds them ("re:im" for a complex number,
#          Y "-" for the one-argument commands; Y^X takes Y then X)
#   HI     a part of the exact result rounded to the nearest number of the build
#   LO     the exact part minus HI, to 8 digits
# Rows whose result leaves the normal range of the build are not written (the
# exact-case tests cover overflow and underflow).

D128 = decimal.Context(prec=34, Emax=6144, Emin=-6143, rounding=decimal.ROUND_HALF_EVEN)
RANDOM_ROWS = 300   # a function, per build


class RandomBuild:
    def __init__(self, binary, seed):
        self.binary = binary
        self.rng = random.Random(seed)
        # the widest decimal exponent of an argument, and the largest argument
        # of an exponential that stays in range
        self.emax = 300 if binary else 6100
        self.exp_limit = 700 if binary else 14100
        self.tiny = mpmath.mpf(2) ** -1022 if binary else mpmath.mpf(10) ** -6143
        self.huge = mpmath.mpf(2) ** 1024 if binary else mpmath.mpf(10) ** 6145

    def number(self, mag):
        """A random number of the build near 10^mag, as exact text."""
        r = self.rng
        sign = "-" if r.random() < 0.5 else ""
        if self.binary:
            f = float(mpmath.mpf(10) ** mag * (1 + r.random()))
            return sign + repr(f)
        m = r.randrange(10 ** 33, 10 ** 34)
        e = int(mpmath.floor(mag)) - 33
        return f"{sign}{m}E{e}"

    def part(self, limit=None):
        """A part over the whole range (or below 10^limit), or a middling one."""
        r = self.rng
        top = self.emax if limit is None else limit
        if r.random() < 0.5:
            return self.number(r.uniform(-self.emax, top))
        return self.number(r.uniform(-4, min(4, top)))

    def near(self, centre, spread=None):
        """centre plus a small random offset (centre a float)."""
        r = self.rng
        mag = -r.uniform(1, spread or (15 if self.binary else 33))
        off = self.exact(self.number(mag))
        return self.text(mpmath.mpf(centre) + off)

    def text(self, x):
        """An mpf rounded to the build, as text."""
        if self.binary:
            return repr(float(to_fraction(mpmath.mpf(x))))
        return str(D128.create_decimal(mpmath.nstr(x, 60, min_fixed=1, max_fixed=0)))

    def exact(self, text):
        """The argument as the build holds it, exactly (a repr text of a
        double is only nearest to it)."""
        if self.binary:
            f = Fraction(float(text))
            return mpmath.mpf(f.numerator) / f.denominator
        return exact(text)

    def rounded(self, x):
        """(HI, LO) texts of the part x; None when x leaves the normal range."""
        if x == 0:
            return "0", "0"
        if abs(x) < self.tiny or abs(x) >= self.huge:
            return None
        if self.binary:
            hi = float(to_fraction(x))   # Fraction to float rounds to nearest
            hi_text = repr(hi)
            hi_mp = mpmath.mpf(hi)
        else:
            d = D128.create_decimal(mpmath.nstr(x, 70, min_fixed=1, max_fixed=0))
            if d.is_infinite() or abs(d) >= decimal.Decimal("1E6145"):
                return None
            hi_text = str(d)
            hi_mp = exact(hi_text)
        lo = x - hi_mp
        lo_text = "0" if lo == 0 else mpmath.nstr(lo, 8, min_fixed=1, max_fixed=0).replace("e", "E")
        return hi_text, lo_text


def to_fraction(x):
    """An mpf exactly, as a Fraction."""
    sign, man, exp, _ = x._mpf_
    f = Fraction(int(man)) * Fraction(2) ** int(exp)
    return -f if sign else f


def cpx_text(a, b):
    return f"{a}:{b}"


def arg_value(bld, text):
    if ":" in text:
        a, b = text.split(":")
        return mpmath.mpc(bld.exact(a), bld.exact(b))
    return bld.exact(text)


def y_pow_x_ref(y, x):
    return mpmath.power(mpmath.mpc(y), x)


# Each function: its reference and a sampler of (X, Y) texts.
def samplers(bld):
    r = bld.rng
    L = bld.exp_limit
    lim = int(mpmath.log10(L))
    exp10_lim = 300 if bld.binary else 6100

    def z(limit_re=None, limit_im=None):
        return cpx_text(bld.part(limit_re), bld.part(limit_im))

    def mixed(near_points, real_outside=None):
        """Random z; some near the given points; some on the real axis outside
        the real function's domain (those give complex results too)."""
        def sample():
            u = r.random()
            if near_points and u < 0.2:
                c = r.choice(near_points)
                return cpx_text(bld.near(c[0]), bld.near(c[1]) if c[1] != 0 else bld.number(-r.uniform(1, 30))), "-"
            if real_outside and u < 0.35:
                return real_outside(), "-"
            return z(), "-"
        return sample

    def outside(lo, hi, sign=1):
        # a real beyond the domain: |x| in (lo, hi) on the side of sign
        def f():
            v = mpmath.mpf(lo) + abs(exact(bld.number(r.uniform(-10, 3))))
            if hi is not None and v >= hi:
                v = mpmath.mpf(lo) + (hi - lo) / 2
            return bld.text(sign * v)
        return f

    def either(*fs):
        return lambda: r.choice(fs)()

    def huge_real(sign):
        return lambda: bld.text(sign * abs(exact(bld.number(r.uniform(-10, bld.emax)))))

    unit_circle = [(0.6, 0.8), (-0.8, 0.6), (1, 0), (0, -1), (-0.28, -0.96)]
    poles = [(1, 0), (-1, 0), (0, 1), (0, -1)]

    def exp_like(limit_re=None, limit_im=None):
        return lambda: (cpx_text(bld.part(limit_re), bld.part(limit_im)), "-")

    def pow_sample():
        u = r.random()
        y = cpx_text(bld.part(3), bld.part(3))
        if u < 0.3:
            return str(r.randint(-256, 256)), y
        if u < 0.55:
            x = bld.number(r.uniform(-6, 3))
            return x, y
        if u < 0.8:
            y = "-" + bld.number(r.uniform(-5, 5)).lstrip("-")
            return bld.number(r.uniform(-6, 4)), y
        x = cpx_text(bld.number(r.uniform(-6, 2)), bld.number(r.uniform(-6, 2)))
        if r.random() < 0.3:
            y = bld.number(r.uniform(-5, 5)).lstrip("-")
        return x, y

    sq = 150 if bld.binary else 3000
    return {
        "SQRT": (mpmath.sqrt, mixed([], either(huge_real(-1)))),
        "1/X": (lambda w: 1 / w, mixed([])),
        "X^2": (lambda w: w * w, lambda: (cpx_text(bld.part(sq), bld.part(sq)), "-")),
        "LN": (mpmath.log, mixed(unit_circle, huge_real(-1))),
        "LOG": (lambda w: mpmath.log(w) / mpmath.log(10), mixed(unit_circle, huge_real(-1))),
        "E^X": (mpmath.exp, exp_like(lim)),
        "10^X": (lambda w: mpmath.power(10, w), exp_like(int(mpmath.log10(exp10_lim)))),
        "SIN": (mpmath.sin, exp_like(None, lim)),
        "COS": (mpmath.cos, exp_like(None, lim)),
        "TAN": (mpmath.tan, exp_like(None, lim)),
        "SINH": (mpmath.sinh, exp_like(lim)),
        "COSH": (mpmath.cosh, exp_like(lim)),
        "TANH": (mpmath.tanh, exp_like(lim)),
        "ASIN": (mpmath.asin, mixed(poles, either(outside(1, None), outside(1, None, -1)))),
        "ACOS": (mpmath.acos, mixed(poles, either(outside(1, None), outside(1, None, -1)))),
        "ATAN": (mpmath.atan, mixed(poles)),
        "ASINH": (mpmath.asinh, mixed(poles)),
        "ACOSH": (mpmath.acosh, mixed(poles, either(outside(-1, None, -1), lambda: bld.text(
            mpmath.mpf(1) - abs(exact(bld.number(r.uniform(-30, -0.01)))))))),
        "ATANH": (mpmath.atanh, mixed(poles, either(outside(1, None), outside(1, None, -1)))),
        "C.LN1+X": (mpmath.log1p, mixed([(0, 0), (-1, 0), (-0.4, 0.8), (-1.6, 0.8)], outside(1, None, -1))),
        "C.E^X-1": (mpmath.expm1, lambda: (cpx_text(bld.part(lim), bld.part()) if r.random() < 0.6 else
                                          cpx_text(bld.number(-r.uniform(0, 30)), bld.number(-r.uniform(0, 30))), "-")),
        "Y^X": (None, pow_sample),
    }


def reference(bld, func, f, xt, yt):
    """The exact result to well over 40 digits in each part: worked at 80
    digits more than the arguments' integer digits, then again with more until
    two results agree in each part to 45 digits.  mpmath keeps a result
    accurate relative to its modulus only, so a small part (a cancellation,
    or 0 where the exact part is not) needs the extra digits."""
    digits = 0
    for t in (xt + ":" + yt).split(":"):
        if t != "-":
            v = abs(bld.exact(t))
            if v > 1:
                digits = max(digits, int(mpmath.log10(v)) + 1)
    complex_args = ":" in xt or ":" in yt
    dps, last = 80 + digits, None
    while True:
        mpmath.mp.dps = dps
        x = arg_value(bld, xt)
        if func == "Y^X":
            w = mpmath.mpc(y_pow_x_ref(arg_value(bld, yt), x))
        else:
            w = mpmath.mpc(f(mpmath.mpc(x)))
        zero_part = complex_args and (w.real == 0 or w.imag == 0)
        if last is not None and not zero_part and all(
                abs(p - q) <= abs(p) * mpmath.mpf(10) ** -45 for p, q in ((w.real, last.real), (w.imag, last.imag))):
            return w
        if dps > 60000:
            raise ValueError(f"no agreement for {func} {xt} {yt}")
        last, dps = w, dps * 2 if last is not None else dps + 40


def function_rows(job):
    """The rows of one function; each function has a generator of its own
    so that the functions can be worked at once."""
    binary, func = job
    bld = RandomBuild(binary, f"{'binary' if binary else 'decimal'} {func}")
    f, sample = samplers(bld)[func]
    rows = []
    while len(rows) < RANDOM_ROWS:
        xt, yt = sample()
        w = reference(bld, func, f, xt, yt)
        mpmath.mp.dps = 80
        w = +w
        re, im = bld.rounded(w.real), bld.rounded(w.imag)
        if re is None or im is None or (w.real == 0 and w.imag == 0):
            continue
        rows.append(f"{func} {xt} {yt} = {re[0]} {re[1]} {im[0]} {im[1]}")
    return rows


def random_rows(builds):
    """Each build's rows, the functions of all the builds worked at once (a
    function's rows depend on nothing but its own generator)."""
    import multiprocessing
    jobs = [(binary, f) for binary in builds for f in samplers(RandomBuild(binary, 0))]
    with multiprocessing.Pool(min(len(jobs), os.cpu_count() or 1)) as pool:
        done = pool.map(function_rows, jobs, chunksize=1)
    return {binary: [r for (b, _), rows in zip(jobs, done) if b == binary for r in rows] for binary in builds}


def write(path, header, rows):
    with open(path, "w") as out:
        out.write(header)
        for r in rows:
            out.write(r + "\n")


if __name__ == "__main__":
    write("tests/data/angles.txt",
          "# function angle expected (mpmath, 40 digits); made by tools/gen_angle_complex_tables.py\n",
          angle_rows())
    write("tests/data/complex_fn.txt",
          "# kernel re im expected_re expected_im (mpmath, 40 digits); made by tools/gen_angle_complex_tables.py\n",
          complex_rows())
    builds = {False: "decimal", True: "binary"}
    if len(sys.argv) > 1:
        builds = {b: n for b, n in builds.items() if n == sys.argv[1]}   # one build only
    tables = random_rows(list(builds))
    for binary, name in builds.items():
        write(f"tests/data/complex_accuracy_{name}.txt",
              "# FUNC X Y = RE_HI RE_LO IM_HI IM_LO (mpmath, at least 80 digits); made by "
              "tools/gen_angle_complex_tables.py\n", tables[binary])
