#!/usr/bin/env python3
"""Equations solved directly for X, and the X each must give.

For every node class that can be inverted, equations with X in the left and
in the right operand, alone or nested.  The expected X comes from outside the
calculator: sympy solves the equation exactly (the real root of smallest
magnitude, the positive one on a tie, which is the principal branch the
isolated form computes), base arithmetic and H.MMSS values are computed with
Python integers and decimals, dates with datetime, and the time-value-of-money
cases from the annuity formula (each case solved back for the variable that
produced it: the 20 cells of five functions times four arguments).
Writes tests/data/eqn_isolate.txt: text, assignments, expected X, tab separated.
"""
import datetime
from decimal import Decimal, getcontext

import mpmath
import sympy as sp

getcontext().prec = 40
mpmath.mp.dps = 50
X, A, B, C = sp.symbols("X A B C")

# calculator text, sympy form, values of A, B, C
SYMBOLIC = [
    ("X+A=B", "X+A-B", "1.25", "7.5", None),
    ("A+X=B", "A+X-B", "1.25", "-7.5", None),
    ("X-A=B", "X-A-B", "2.5", "0.75", None),
    ("A-X=B", "A-X-B", "2.5", "0.75", None),
    ("X*A=B", "X*A-B", "4", "3", None),
    ("A*X=B", "A*X-B", "-0.5", "3", None),
    ("X/A=B", "X/A-B", "8", "0.3", None),
    ("A/X=B", "A/X-B", "8", "0.3", None),
    ("X^A=B", "X**A-B", "3", "10", None),
    ("X^2=A", "X**2-A", "2", None, None),
    ("A^X=B", "A**X-B", "2", "10", None),
    ("-X=A", "-X-A", "3.25", None, None),
    ("SIN(X)=A", "sin(X)-A", "0.3", None, None),
    ("COS(X)=A", "cos(X)-A", "0.3", None, None),
    ("TAN(X)=A", "tan(X)-A", "2", None, None),
    ("ASIN(X)=A", "asin(X)-A", "0.5", None, None),
    ("ACOS(X)=A", "acos(X)-A", "0.5", None, None),
    ("ATAN(X)=A", "atan(X)-A", "1.2", None, None),
    ("SINH(X)=A", "sinh(X)-A", "2.5", None, None),
    ("COSH(X)=A", "cosh(X)-A", "2.5", None, None),
    ("TANH(X)=A", "tanh(X)-A", "0.25", None, None),
    ("ASINH(X)=A", "asinh(X)-A", "1.5", None, None),
    ("ACOSH(X)=A", "acosh(X)-A", "1.5", None, None),
    ("ATANH(X)=A", "atanh(X)-A", "0.5", None, None),
    ("LN(X)=A", "log(X)-A", "1.5", None, None),
    ("LNP1(X)=A", "log(1+X)-A", "0.001", None, None),
    ("LOG(X)=A", "log(X,10)-A", "2.5", None, None),
    ("EXP(X)=A", "exp(X)-A", "20", None, None),
    ("EXPM1(X)=A", "exp(X)-1-A", "0.002", None, None),
    ("ALOG(X)=A", "10**X-A", "250", None, None),
    ("SQRT(X)=A", "sqrt(X)-A", "1.75", None, None),
    ("SQ(X)=A", "X**2-A", "7", None, None),
    ("INV(X)=A", "1/X-A", "8", None, None),
    # the variable deep inside, on either side of the equals sign
    ("A=SIN(X*B+1)/C", "A-sin(X*B+1)/C", "0.2", "3", "2"),
    ("(X+A)^2=B", "(X+A)**2-B", "1", "9", None),
    ("A=LN(B-X)*C", "A-log(B-X)*C", "3", "10", "2"),
    ("EXP(-X/A)=B", "exp(-X/A)-B", "2", "0.25", None),
    ("X^2-4", "X**2-4", None, None, None),
    ("SQRT(X^2+A)-B", "sqrt(X**2+A)-B", "9", "5", None),
    # IF: either branch may hold X, the condition picks it at run time
    ("IF(A>0:X:-X)=B", "X-B", "1", "5", None),
    ("IF(A>0:X:-X)=B", "-X-B", "-1", "5", None),
    ("IF(A>0:X+1:2)=B", "X+1-B", "1", "5", None),
    ("IF(A>0:2:X*3)=B", "3*X-B", "-1", "5", None),
]


def smallest_real_root(expr):
    roots = []
    for r in sp.solve(expr, X):
        v = complex(sp.N(r, 45))
        if abs(v.imag) < 1e-30:
            roots.append(sp.N(sp.re(r), 45))
    assert roots, expr
    roots.sort(key=lambda r: (abs(r), -r))
    return roots[0]


def symbolic_rows():
    out = []
    for text, form, a, b, c in SYMBOLIC:
        values = {}
        for sym, val in ((A, a), (B, b), (C, c)):
            if val is not None:
                values[sym] = sp.Rational(val)
        expr = sp.sympify(form, locals={"X": X, "A": A, "B": B, "C": C}).subs(values)
        root = smallest_real_root(expr)
        assigns = ";".join(f"{s}={v}" for s, v in (("A", a), ("B", b), ("C", c)) if v is not None)
        out.append((text, assigns, mpmath.nstr(mpmath.mpf(str(root)), 34, strip_zeros=True)))
    return out


def hms_to_hours(h):
    h = Decimal(h)
    sign = -1 if h < 0 else 1
    h = abs(h)
    hours = int(h)
    rest = (h - hours) * 100
    minutes = int(rest)
    seconds = (rest - minutes) * 100
    return sign * (hours + Decimal(minutes) / 60 + seconds / 3600)


def hours_to_hms(t):
    sign = -1 if t < 0 else 1
    t = abs(t)
    hours = int(t)
    rest = (t - hours) * 60
    minutes = int(rest)
    seconds = (rest - minutes) * 60
    return sign * (hours + Decimal(minutes) / 100 + seconds / 10000)


def exact_rows():
    out = []
    # base arithmetic on integers (decimal mode, small values: no wrapping)
    out.append(("BADD(X:A)=B", "A=25;B=100", str(100 - 25)))
    out.append(("BADD(A:X)=B", "A=25;B=100", str(100 - 25)))
    out.append(("BSUB(X:A)=B", "A=25;B=100", str(100 + 25)))
    out.append(("BSUB(A:X)=B", "A=125;B=100", str(125 - 100)))
    out.append(("BMUL(X:A)=B", "A=6;B=42", str(42 // 6)))
    out.append(("BMUL(A:X)=B", "A=6;B=42", str(42 // 6)))
    out.append(("BDIV(X:A)=B", "A=6;B=7", str(7 * 6)))
    out.append(("BDIV(A:X)=B", "A=84;B=7", str(84 // 7)))
    out.append(("BXOR(X:A)=B", "A=12;B=10", str(12 ^ 10)))
    out.append(("BXOR(A:X)=B", "A=12;B=10", str(12 ^ 10)))
    # H.MMSS: hours, minutes and seconds added and taken apart
    for text, a, b, solve in (
        ("HMSADD(X:A)=B", "1.3045", "5.1530", lambda a, b: b - a),
        ("HMSADD(A:X)=B", "1.3045", "5.1530", lambda a, b: b - a),
        ("HMSSUB(X:A)=B", "1.3045", "2.0015", lambda a, b: b + a),
        ("HMSSUB(A:X)=B", "5.1530", "1.3045", lambda a, b: a - b),
        ("HMS(X)=A", "2.3030", None, None),
        ("HRS(X)=A", "2.5125", None, None),
    ):
        if text == "HMS(X)=A":
            value = hms_to_hours(a)
        elif text == "HRS(X)=A":
            value = hours_to_hms(Decimal(a))
        else:
            value = hours_to_hms(solve(hms_to_hours(a), hms_to_hours(b)))
        assigns = f"A={a}" + (f";B={b}" if b else "")
        out.append((text, assigns, mpmath.nstr(mpmath.mpf(str(value)), 34, strip_zeros=True)))
    return out


def mdy(d):
    # the date format M.DDYYYY of a fresh calculator
    return f"{d.month}.{d.day:02d}{d.year:04d}"


def date_rows():
    out = []
    for start, days in ((datetime.date(2024, 3, 15), 30), (datetime.date(2000, 1, 31), -400),
                        (datetime.date(1999, 12, 31), 1)):
        target = start + datetime.timedelta(days=days)
        # DATE(X:days)=D: the date that many days earlier
        out.append(("DATE(X:A)=D", f"A={days};D={mdy(target)}", mdy(start)))
        # DATE(D0:X)=D: the days from D0 to D
        out.append(("DATE(A:X)=D", f"A={mdy(start)};D={mdy(target)}", str((target - start).days)))
    return out


TVM = ["N", "I%YR", "PV", "PMT", "FV"]


def tvm_residual(n, i, pv, pmt, fv, pyr=12):
    r = i / 100 / pyr
    g = (1 + r) ** (-n)
    return pv + pmt * (1 - g) / r + fv * g


def tvm_value(which, vals):
    # the value of `which` that makes the annuity balance, the others fixed
    def f(x):
        v = dict(vals)
        v[which] = x
        return tvm_residual(v["N"], v["I%YR"], v["PV"], v["PMT"], v["FV"])
    guess = {"N": 30, "I%YR": 5, "PV": 0, "PMT": 0, "FV": 0}[which]
    return mpmath.findroot(f, mpmath.mpf(guess))


def tvm_rows():
    # letters for the variables; W stands for the function's own value
    letters = {"N": "N", "I%YR": "I", "PV": "P", "PMT": "M", "FV": "F"}
    base = {"N": mpmath.mpf(48), "I%YR": mpmath.mpf("6.5"), "PV": mpmath.mpf(-15000),
            "PMT": mpmath.mpf(400), "FV": mpmath.mpf(1000)}
    out = []
    for v in TVM:
        vals = dict(base)
        vals[v] = tvm_value(v, base)
        others = [u for u in TVM if u != v]
        for k in range(4):
            unknown = others[k]
            names = [("X" if u == unknown else letters[u]) for u in others]
            text = f"{letters[v]}={v}({':'.join(names)}:12:0)"
            assigns = ";".join(f"{letters[u]}={mpmath.nstr(vals[u], 34, strip_zeros=True)}"
                               for u in TVM if u != unknown)
            out.append((text, assigns, mpmath.nstr(vals[unknown], 34, strip_zeros=True)))
    return out


def main():
    rows = symbolic_rows() + exact_rows() + date_rows() + tvm_rows()
    with open("tests/data/eqn_isolate.txt", "w") as f:
        f.write("# text\tassignments\texpected X (tools/gen_isolation_cases.py)\n")
        for text, assigns, expected in rows:
            f.write(f"{text}\t{assigns}\t{expected}\n")


if __name__ == "__main__":
    main()
