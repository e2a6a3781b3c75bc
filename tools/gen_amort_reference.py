#!/usr/bin/env python3
"""Reference schedules for the amortization commands.

Writes tests/data/amortization.txt.  Each loan is amortized the textbook
way: the inputs are rounded to the display digits, the periodic rate is
I%YR / P/YR / 100, each payment's interest is the balance times the rate
rounded half away from zero to the display digits, the rest of the payment
goes to the principal.  Interest and principal carry the payment's sign.
In beginning mode the first payment carries no interest.

The decimal column is Python's decimal at 34 digits (the decimal build's
arithmetic is correctly rounded, so it must match digit for digit); the
binary column is the same schedule in Python floats (IEEE doubles).

Rows:
  LOAN id DIGITS BEGIN P/YR I%YR PV PMT NUMP STEPS
  STEP id FIRST LAST INTEREST PRINCIPAL BALANCE | INTEREST PRINCIPAL BALANCE
with the decimal values left of "|" and the binary ones right of it.

Run from the repository root:  python3 tools/gen_amort_reference.py
"""
import decimal
import math
from decimal import Decimal as D

CTX = decimal.Context(prec=34, rounding=decimal.ROUND_HALF_EVEN, Emax=6144, Emin=-6143)

# id, display digits (FIX), BEGIN, P/YR, I%YR, PV, PMT, payments per step, steps
LOANS = [
    ("car12", 2, 0, "12", "12", "1000", "-100", 1, 12),
    ("car12begin", 2, 1, "12", "12", "1000", "-100", 1, 12),
    # The payment as the TVM solver leaves it: rounded to cents on entry.
    ("mortgage", 2, 0, "12", "6", "100000", "-599.5505251527523945914612436844759", 12, 30),
    ("mortgagebegin", 2, 1, "12", "6", "100000", "-596.5676867191566115337922822731104", 12, 30),
    ("uneven", 2, 1, "12", "7.25", "25000", "-497.17", 7, 9),
    ("daily", 2, 0, "365", "18.5", "5000", "-20", 30, 10),
    ("fix4", 4, 0, "4", "9.87654", "12345.678912", "-987.654321", 3, 6),
    ("fix0", 0, 0, "1", "5", "10000", "-1295", 1, 10),
    ("deposit", 2, 0, "12", "4.5", "0", "-250", 24, 5),   # a savings plan: the balance grows negative
]


def dec_round(x, digits):
    q = D(1).scaleb(-digits)
    return x.quantize(q, rounding=decimal.ROUND_HALF_UP, context=decimal.Context(prec=60))


def float_round(x, digits):
    scale = 10.0 ** digits
    a = abs(x)
    r = math.floor(a * scale + 0.5) / scale
    return -r if x < 0 else r


def schedule_dec(digits, begin, pyr, i_yr, pv, pmt, nump, steps):
    i_yr, pyr, pv, pmt = (dec_round(D(v), digits) for v in (i_yr, pyr, pv, pmt))
    rate = CTX.divide(CTX.divide(i_yr, pyr), D(100))
    balance, last, out = pv, 0, []
    for _ in range(steps):
        t = p = D(0)
        first = last + 1
        for _ in range(nump):
            if last == 0 and begin == 1:
                interest = D(0)
            else:
                interest = dec_round(CTX.multiply(balance, rate), digits)
            q = CTX.add(pmt, interest)
            balance = CTX.add(balance, q)
            t = CTX.subtract(t, interest)
            p = CTX.add(p, q)
            last += 1
        out.append((first, last, t, p, balance))
    return out


def schedule_bin(digits, begin, pyr, i_yr, pv, pmt, nump, steps):
    i_yr, pyr, pv, pmt = (float_round(float(v), digits) for v in (i_yr, pyr, pv, pmt))
    rate = i_yr / pyr / 100.0
    balance, last, out = pv, 0, []
    for _ in range(steps):
        t = p = 0.0
        for _ in range(nump):
            interest = 0.0 if last == 0 and begin == 1 else float_round(balance * rate, digits)
            q = pmt + interest
            balance = balance + q
            t = t - interest
            p = p + q
            last += 1
        out.append((t, p, balance))
    return out


def dtext(x):
    x = CTX.plus(x)
    return "0" if x.is_zero() else str(x.normalize(CTX))


def main():
    lines = ["# Made by tools/gen_amort_reference.py: do not edit by hand.",
             "# LOAN id DIGITS BEGIN P/YR I%YR PV PMT NUMP STEPS",
             "# STEP id FIRST LAST INTEREST PRINCIPAL BALANCE | INTEREST PRINCIPAL BALANCE (binary)"]
    for loan in LOANS:
        name, digits, begin, pyr, i_yr, pv, pmt, nump, steps = loan
        lines.append(f"LOAN {name} {digits} {begin} {pyr} {i_yr} {pv} {pmt} {nump} {steps}")
        dec = schedule_dec(digits, begin, pyr, i_yr, pv, pmt, nump, steps)
        binary = schedule_bin(digits, begin, pyr, i_yr, pv, pmt, nump, steps)
        for (first, last, t, p, b), (bt, bp, bb) in zip(dec, binary):
            lines.append(f"STEP {name} {first} {last} {dtext(t)} {dtext(p)} {dtext(b)} | "
                         f"{bt!r} {bp!r} {bb!r}")
    with open("tests/data/amortization.txt", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
