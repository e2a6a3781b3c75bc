#!/usr/bin/env python3
"""Reference table for the time-value-of-money solvers and the interest factors.

Writes tests/data/finance.txt.  The closed forms are the textbook annuity
formulas evaluated with Python's decimal at 90 digits; the rate is the root
that mpmath.findroot finds at 60 digits.  Each expectation is rounded to 34
digits and carries two relative tolerances, one per build: a few units of
the build's precision times the problem's condition (how much the answer
moves with each input), as absolute bounds, so ill-conditioned rows are not
judged tighter than their inputs allow.

Row:  SOLVER B PYR N I%YR PV PMT FV = EXPECT TOLDEC TOLBIN
  TOL     the largest |answer - EXPECT| allowed; "-" not judged in that build
  SOLVER  N, I, PV, PMT or FV (the unknown; its input field is "-")
  B       BEGIN (0 or 1; other values test the input check)
  EXPECT  a number, or E<code> for an error
Row:  FACTOR Y X = EXPECT TOLDEC TOLBIN   with FACTOR SPPV, SPFV, USPV, USFV

Run from the repository root:  python3 tools/gen_finance_reference.py
"""
import decimal
from decimal import Decimal as D

import mpmath
from mpmath import mp, mpf

# 90 digits: 1 + i for a rate of 1E-20 a year paid monthly keeps only 26
# digits of i at 50.
decimal.getcontext().prec = 90
mp.dps = 60
EPS_DEC = mpf("1e-34")
EPS_BIN = mpf(2) ** -52


def d34(x):
    x = mpf(x)
    if x == 0:
        return "0"
    return mpmath.nstr(x, 34, strip_zeros=True, min_fixed=1, max_fixed=0).replace("e", "E")


def tvm_residual(n, i_yr, pv, pmt, fv, pyr, b):
    i = i_yr / (100 * pyr)
    if i == 0:
        return pv + pmt * n + fv
    v = (1 + i) ** (-n)
    return pv + (1 + i * b) * pmt * (1 - v) / i + fv * v


def closed(unknown, n, i_yr, pv, pmt, fv, pyr, b, ln=lambda x: x.ln()):
    """The closed forms, in decimal at 50 digits for Decimal inputs (or in
    mpmath for mpf inputs with ln=mpmath.log)."""
    i = i_yr / (100 * pyr)
    if unknown == "PMT":
        if i == 0:
            return -(pv + fv) / n
        w = (1 + i) ** n
        return -(pv * w + fv) * i / ((w - 1) * (1 + i * b))
    if unknown == "PV":
        if i == 0:
            return -(pmt * n + fv)
        v = (1 + i) ** (-n)
        return -((1 + i * b) * pmt * (1 - v) / i + fv * v)
    if unknown == "FV":
        if i == 0:
            return -pv - pmt * n
        w = (1 + i) ** n
        return -(pv * w + (1 + i * b) * pmt * (w - 1) / i)
    if unknown == "N":
        if i == 0:
            return -(fv + pv) / pmt
        a = (1 + i * b) * pmt / i
        return ln((a - fv) / (pv + a)) / ln(1 + i)
    raise ValueError(unknown)


def partial(f, args, j):
    a = args[j]
    return mpmath.diff(lambda t: f(*[t if m == j else args[m] for m in range(len(args))]), a,
                       h=abs(a) * mpf("1e-20"))


def abs_tols(value, sens, rate=False):
    """Absolute tolerances of one answer: 50 units of each build's precision
    in the answer and in every input's share of it (sens: |d ans/d a * a|).
    For a rate, a binary tolerance above 1E-3 of it means the double inputs
    do not determine it: "-" (not judged in that build)."""
    total = abs(value) + sum(sens)
    dec = max(50 * EPS_DEC * total, mpf("1e-300"))
    binary = 50 * EPS_BIN * total
    bin_text = "-" if rate and binary > abs(value) * mpf("1e-3") else mpmath.nstr(binary, 3)
    return mpmath.nstr(dec, 3), bin_text


rows = []


def add_closed(unknown, b, pyr, n, i_yr, pv, pmt, fv):
    ins = dict(N=n, I=i_yr, PV=pv, PMT=pmt, FV=fv)
    ins[unknown] = None
    dec = {k: (D(v) if v is not None else None) for k, v in ins.items()}
    ans = closed(unknown, dec["N"], dec["I"], dec["PV"], dec["PMT"], dec["FV"], D(pyr), D(b))
    order = ["N", "I", "PV", "PMT", "FV"]
    known = [k for k in order if k != unknown]

    def f(*xs):
        vals = dict(zip(known, xs))
        vals[unknown] = None
        return closed(unknown, vals["N"], vals["I"], vals["PV"], vals["PMT"], vals["FV"], mpf(pyr),
                      mpf(b), ln=mpmath.log)

    args = [mpf(ins[k]) for k in known]
    sens = [abs(partial(f, args, j) * args[j]) for j in range(len(args))
            if known[j] != "N" and args[j] != 0]
    fields = [ins[k] if ins[k] is not None else "-" for k in order]
    rows.append((unknown, b, pyr, *fields, d34(mpf(str(ans))), *abs_tols(mpf(str(ans)), sens)))


def add_rate(b, pyr, n, pv, pmt, fv, true_rate):
    """I%YR by findroot, started at the rate the case was made from."""
    n_, pv_, pmt_, fv_, p_ = mpf(n), mpf(pv), mpf(pmt), mpf(fv), mpf(pyr)
    res = lambda x, a, c, e: tvm_residual(n_, x, a, c, e, p_, b)
    r = mpmath.findroot(lambda x: res(x, pv_, pmt_, fv_), mpf(true_rate), tol=mpf(10) ** -55)
    args = [r, pv_, pmt_, fv_]
    dr = partial(res, args, 0)
    sens = [abs(partial(res, args, j) * args[j] / dr) for j in (1, 2, 3) if args[j] != 0]
    rows.append(("I", b, pyr, n, "-", pv, pmt, fv, d34(r), *abs_tols(r, sens, rate=True)))


def err(unknown, b, pyr, n, i_yr, pv, pmt, fv, code):
    rows.append((unknown, b, pyr, n, i_yr, pv, pmt, fv, "E%d" % code, "0", "0"))


# The mortgage, END and BEGIN.
for b in (0, 1):
    add_closed("PMT", b, 12, "360", "6", "100000", None, "0")
# The inputs back from the unrounded payment.
for b in (0, 1):
    pmt = d34(mpf(str(closed("PMT", D(360), D(6), D(100000), None, D(0), D(12), D(b)))))
    add_closed("N", b, 12, None, "6", "100000", pmt, "0")
    add_closed("PV", b, 12, "360", "6", None, pmt, "0")
    add_closed("FV", b, 12, "360", "6", "100000", pmt, None)
    add_rate(b, 12, "360", "100000", pmt, "0", "6")
# The payment rounded to cents: N a little above 360, the rate a little below 6.
add_closed("N", 0, 12, None, "6", "100000", "-599.55", "0")
add_rate(0, 12, "360", "100000", "-599.55", "0", "6")
# A single payment: the closed form of the rate.
add_rate(0, 1, "10", "-100", "0", "200", "7")
add_closed("FV", 0, 1, "10", "5", "-100", "0", None)
add_closed("PV", 0, 1, "10", "5", None, "-50", "0")

# The grid: BEGIN and END, 1, 12 and 365 payments a year, rates from 1E-20
# to 200 %, a loan with a balloon.  Each case's payment is solved, then the
# rate back from that payment.
for b in (0, 1):
    for pyr in (1, 12, 365):
        for rate in ("1E-20", "1E-6", "5", "200"):
            n, pv, fv = "48", "25000", "-5000"
            add_closed("PMT", b, pyr, n, rate, pv, None, fv)
            add_closed("PV", b, pyr, n, rate, None, "-600", fv)
            add_closed("FV", b, pyr, n, rate, pv, "-600", None)
            pmt = d34(mpf(str(closed("PMT", D(n), D(rate), D(pv), None, D(fv), D(pyr), D(b)))))
            add_rate(b, pyr, n, pv, pmt, fv, rate)
            if rate != "200":
                add_closed("N", b, pyr, None, rate, pv, pmt, fv)

# A rate of exactly 0.
for b in (0, 1):
    add_closed("N", b, 12, None, "0", "1000", "-100", "-200")
    add_closed("PMT", b, 12, "8", "0", "1000", None, "-200")
    add_closed("PV", b, 12, "8", "0", None, "-100", "-200")
    add_closed("FV", b, 12, "8", "0", "1000", "-100", None)

# Errors.
for unknown in ("N", "I", "PV", "PMT", "FV"):
    base = dict(N="10", I="5", PV="-100", PMT="10", FV="50")
    base[unknown] = "-"
    err(unknown, 0, 0, base["N"], base["I"], base["PV"], base["PMT"], base["FV"], 5)
    err(unknown, 2, 12, base["N"], base["I"], base["PV"], base["PMT"], base["FV"], 5)
err("N", 0, 12, "-", "0", "100", "0", "-100", 5)       # no payment, no rate
err("N", 0, 1, "-", "5", "300", "-10", "-50", 5)       # no real N
err("I", 0, 1, "0", "-", "-100", "10", "100", 5)       # N = 0
err("I", 0, 1, "10", "-", "-100", "0", "-200", 5)      # PV, FV of one sign
err("I", 0, 1, "10", "-", "0", "0", "200", 5)
err("I", 0, 1, "10", "-", "0", "10", "0", 5)
err("I", 1, 1, "10", "-", "-10", "10", "10", 5)        # both zero after the shift
err("I", 0, 1, "5", "-", "100", "10", "100", 51)       # all money received
err("PMT", 0, 12, "0", "5", "100", "-", "0", 5)
# A rate below -100 % per period: no number, so no answer.
for unknown in ("PV", "PMT", "FV"):
    base = dict(N="10", I="-150", PV="100", PMT="10", FV="100")
    base[unknown] = "-"
    err(unknown, 0, 1, base["N"], base["I"], base["PV"], base["PMT"], base["FV"], 5)

# The interest factors.
for y, x in (("5", "10"), ("0", "7.5"), ("-99.9", "3"), ("12", "0"), ("1E-20", "360"),
             ("7.25", "0.5"), ("300", "-4")):
    r, n = mpf(y) / 100, mpf(x)
    sp = (1 + r) ** n
    for name, val in (("SPPV", 1 / sp), ("SPFV", sp),
                      ("USPV", n if r == 0 else (1 - (1 + r) ** -n) / r),
                      ("USFV", n if r == 0 else ((1 + r) ** n - 1) / r)):
        cond = 1 + abs(n * mpmath.log(1 + r)) + abs(n * r / (1 + r))
        rows.append((name, y, x, d34(val), *abs_tols(val, [abs(val) * cond])))
for name in ("SPPV", "SPFV", "USPV", "USFV"):
    rows.append((name, "-100", "5", "E5", "0", "0"))
    rows.append((name, "-250", "5", "E5", "0", "0"))

with open("tests/data/finance.txt", "w") as out:
    out.write("# Made by tools/gen_finance_reference.py: do not edit by hand.\n")
    out.write("# SOLVER BEGIN P/YR N I%YR PV PMT FV = EXPECT TOLDEC TOLBIN\n")
    out.write("# FACTOR Y X = EXPECT TOLDEC TOLBIN\n")
    for row in rows:
        cells = [str(c) for c in row]
        k = len(cells) - 3
        out.write(" ".join(cells[:k] + ["="] + cells[k:]) + "\n")
