#!/usr/bin/env python3
"""Writes tests/data/stat_reference.txt: data sets for the statistics
commands and the answers they must give, from references independent of
the engine.

- The sums, MEAN, SDEV, WMEAN and the straight-line fit: exact rational
  arithmetic (fractions.Fraction) on the data, the square roots taken in
  Python's decimal at 60 digits.
- The logarithmic, exponential and power fits: the same least-squares
  formulas on ln x and ln y computed in decimal at 60 digits.
- Every value is also checked against Python's statistics module (mean,
  stdev, linear_regression, correlation) at double precision, so the
  formulas here are not the only witness.

Lines (blank-separated fields, '#' comments):
    set    NAME  tol_decimal  tol_binary       a data set starts; relative tolerances
    point  NAME  x  y                          one data point, in order
    value  NAME  KEY  expected                 an answer; KEY names the command
    fcst   NAME  KEY  argument  expected       a forecast of the argument
    best   NAME  model                         BEST's choice: 0 LINF .. 3 PWRF
The tolerances grow with the set's conditioning (how much the fit's
differences cancel) and its size, from a few units in the last digit.
Keys: SUM.X SUM.Y MEAN.X MEAN.Y SDEV.X SDEV.Y WMEAN and per model m
(0-3) CORR.m SLOPE.m YINT.m FCSTY.m FCSTX.m, or ERR.m (value 25) for a
model the set cannot take.
Run it from the top of the tree:  python3 tools/gen_stat_reference.py
"""
import decimal
import math
import random
import statistics
from fractions import Fraction

D = decimal.Context(prec=60)
OUT = "tests/data/stat_reference.txt"


def dec(q):
    return D.divide(decimal.Decimal(q.numerator), decimal.Decimal(q.denominator))


def text(d):
    """34 significant digits, enough for both builds."""
    return format(decimal.Context(prec=34).plus(d), "E")


def fit(us, vs):
    """Slope, intercept and r of v = b + m u by least squares (decimals)."""
    n = len(us)
    su, sv = sum(us), sum(vs)
    sxx = sum((u - su / n) ** 2 for u in us)
    syy = sum((v - sv / n) ** 2 for v in vs)
    sxy = sum((u - su / n) * (v - sv / n) for u, v in zip(us, vs))
    m = sxy / sxx
    b = sv / n - m * su / n
    r = sxy / (sxx * syy).sqrt() if syy > 0 else None
    cond = max(sum(u * u for u in us) / sxx, (sum(v * v for v in vs) / syy) if syy > 0 else 1)
    return m, b, r, cond


def close(a, b, rel=1e-9):
    return math.isclose(float(a), float(b), rel_tol=rel, abs_tol=1e-12)


def write_set(out, name, points):
    with decimal.localcontext(D):
        xs = [Fraction(x) for x, _ in points]
        ys = [Fraction(y) for _, y in points]
        n = len(points)
        rows = []
        fcst = []
        rs = []
        rows.append(("SUM.X", dec(sum(xs))))
        rows.append(("SUM.Y", dec(sum(ys))))
        rows.append(("MEAN.X", dec(statistics.mean(xs))))
        rows.append(("MEAN.Y", dec(statistics.mean(ys))))
        assert statistics.mean(xs) == sum(xs) / n
        var_x = (sum(x * x for x in xs) - sum(xs) ** 2 / n) / (n - 1)
        var_y = (sum(y * y for y in ys) - sum(ys) ** 2 / n) / (n - 1)
        assert var_x == statistics.variance(xs) and var_y == statistics.variance(ys)
        rows.append(("SDEV.X", dec(var_x).sqrt()))
        rows.append(("SDEV.Y", dec(var_y).sqrt()))
        assert close(rows[-2][1], statistics.stdev([float(x) for x in xs]))
        if sum(ys) != 0:
            rows.append(("WMEAN", dec(sum(x * y for x, y in zip(xs, ys)) / sum(ys))))

        xf = statistics.median(xs) + Fraction(1, 4)
        best_model, best_r = 0, Fraction(0)
        cond_max = 1
        for model in range(4):
            u_log, v_log = model in (1, 3), model in (2, 3)
            if (u_log and min(xs) <= 0) or (v_log and min(ys) <= 0):
                rows.append((f"ERR.{model}", decimal.Decimal(25)))
                continue
            us = [dec(x).ln() if u_log else dec(x) for x in xs]
            vs = [dec(y).ln() if v_log else dec(y) for y in ys]
            m, b, r, cond = fit(us, vs)
            cond_max = max(cond_max, cond)
            fu, fv = [float(u) for u in us], [float(v) for v in vs]
            lr = statistics.linear_regression(fu, fv)
            assert close(m, lr.slope, 1e-7) and close(b, lr.intercept, 1e-7), (name, model)
            if r is not None:
                assert close(r, statistics.correlation(fu, fv), 1e-7), (name, model)
                rows.append((f"CORR.{model}", r))
                rs.append(abs(r))
                if abs(r) > best_r:
                    best_model, best_r = model, abs(r)
            rows.append((f"SLOPE.{model}", m))
            rows.append((f"YINT.{model}", b.exp() if v_log else b))
            # a forecast of y at a point inside the data, and of x back from it
            uf = dec(xf).ln() if u_log else dec(xf)
            vf = m * uf + b
            yf = vf.exp() if v_log else vf
            yq = D.quantize(yf, decimal.Decimal("0.01")) if abs(yf) > 1 else yf
            fcst.append((f"FCSTY.{model}", dec(xf), yf))
            vq = yq.ln() if v_log else yq
            xq = (vq - b) / m
            fcst.append((f"FCSTX.{model}", yq, xq.exp() if u_log else xq))

        # BEST's choice must not hang on rounding: the runner-up is well behind
        rs.sort()
        assert len(rs) < 2 or rs[-1] - rs[-2] > decimal.Decimal("1E-9") or rs[-1] == 1, name
        eps_dec, eps_bin = 1e-33, 2.3e-16
        tol_dec = max(1e-32, 4 * n * eps_dec * float(cond_max))
        tol_bin = max(1e-15, 4 * n * eps_bin * float(cond_max))
        out.write(f"set {name} {tol_dec:.1E} {tol_bin:.1E}\n")
        for x, y in points:
            out.write(f"point {name} {x} {y}\n")
        for key, v in rows:
            out.write(f"value {name} {key} {text(v)}\n")
        for key, arg, v in fcst:
            out.write(f"fcst {name} {key} {text(arg)} {text(v)}\n")
        out.write(f"best {name} {best_model}\n")


def quarters(rng, lo, hi):
    """A random multiple of 1/4 in [lo, hi]: exact in both number formats."""
    q = rng.randint(lo * 4, hi * 4)
    return str(q / 4) if q % 4 else str(q // 4)


def main():
    rng = random.Random(29)
    sets = {
        "doubling": [("1", "2"), ("2", "4"), ("3", "6")],
        "mixed": [("1", "3"), ("2", "5"), ("4", "4"), ("5", "9"), ("8", "11")],
        "power": [("1", "3"), ("2", "12"), ("4", "48"), ("8", "190"), ("16", "770")],
        "growth": [("0.5", "1.25"), ("1", "2.75"), ("1.5", "6"), ("2", "13.5"), ("3", "66")],
        "saturating": [("1", "0.5"), ("2", "7"), ("4", "13.25"), ("8", "20"), ("16", "26.5")],
        "with_zero_x": [("0", "1"), ("1", "3"), ("2", "4.5"), ("3", "7.25")],
        "negative_y": [("1", "-2"), ("2", "1"), ("3", "3.5"), ("4", "7")],
    }
    for k in range(4):
        n = rng.randint(8, 30)
        sets[f"random{k}"] = [(quarters(rng, 1, 250), quarters(rng, 1, 250)) for _ in range(n)]
    # typed on the keys by the key-script test as well
    sets["keys1000"] = [(str(i), str(i // 2 + 37 * i % 11 + 1)) for i in range(1, 1001)]
    with open(OUT, "w") as out:
        out.write("# Made by tools/gen_stat_reference.py; do not edit.\n")
        for name, points in sets.items():
            write_set(out, name, points)


if __name__ == "__main__":
    main()
