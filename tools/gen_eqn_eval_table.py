#!/usr/bin/env python3
"""Random equations and their values for tests/equations/test_eqn_eval.cpp.

Each case is an equation text over the variables A, B and C, the values the
test stores in them, and the value of the text computed independently with
mpmath at 60 digits (radians).  Expressions are drawn from the operators and
one-command functions the code generator compiles; cases whose value or any
intermediate is out of a safe range (a domain edge, a tiny divisor, an
overflow) are drawn again, so that the test can compare with a tolerance.
Writes tests/data/eqn_eval.txt: text, A, B, C, value, separated by tabs.
"""
import random
from decimal import Decimal, Context, ROUND_HALF_EVEN

import mpmath

mpmath.mp.dps = 60
ctx = Context(prec=34, rounding=ROUND_HALF_EVEN)


class Reject(Exception):
    pass


def check(v):
    if not mpmath.isfinite(v) or abs(v) > 1e6 or (v != 0 and abs(v) < 1e-6):
        raise Reject()
    return v


def gen(depth, env):
    """Returns (text, value)."""
    r = random.random()
    if depth <= 0 or r < 0.2:
        if random.random() < 0.6:
            name = random.choice("ABC")
            return name, env[name]
        n = random.choice([1, 2, 3, 5, 7, 0.5, 1.25, 10])
        return (str(n), mpmath.mpf(str(n)))
    kind = random.random()
    if kind < 0.5:
        op = random.choice("+-*/^")
        lt, lv = gen(depth - 1, env)
        rt, rv = gen(depth - 1, env)
        if op == "+":
            v = lv + rv
        elif op == "-":
            v = lv - rv
        elif op == "*":
            v = lv * rv
        elif op == "/":
            if abs(rv) < 1e-3:
                raise Reject()
            v = lv / rv
        else:
            # small integer powers of a modest base
            rt = str(random.choice([2, 3]))
            rv = mpmath.mpf(rt)
            if abs(lv) > 100:
                raise Reject()
            v = lv ** rv
        return "(" + lt + op + rt + ")", check(v)
    if kind < 0.85:
        fn = random.choice(["SIN", "COS", "ATAN", "EXP", "LN", "SQRT", "ABS", "SQ", "INV", "LOG",
                            "SINH", "COSH", "TANH", "ASINH", "IP", "FP"])
        t, v = gen(depth - 1, env)
        if fn == "SIN":
            w = mpmath.sin(v)
        elif fn == "COS":
            w = mpmath.cos(v)
        elif fn == "ATAN":
            w = mpmath.atan(v)
        elif fn == "EXP":
            if v > 10:
                raise Reject()
            w = mpmath.exp(v)
        elif fn == "LN":
            if v < 1e-3:
                raise Reject()
            w = mpmath.log(v)
        elif fn == "LOG":
            if v < 1e-3:
                raise Reject()
            w = mpmath.log10(v)
        elif fn == "SQRT":
            if v < 0:
                raise Reject()
            w = mpmath.sqrt(v)
        elif fn == "ABS":
            w = abs(v)
        elif fn == "SQ":
            w = v * v
        elif fn == "INV":
            if abs(v) < 1e-3:
                raise Reject()
            w = 1 / v
        elif fn == "SINH":
            if abs(v) > 10:
                raise Reject()
            w = mpmath.sinh(v)
        elif fn == "COSH":
            if abs(v) > 10:
                raise Reject()
            w = mpmath.cosh(v)
        elif fn == "TANH":
            w = mpmath.tanh(v)
        elif fn == "ASINH":
            w = mpmath.asinh(v)
        elif fn == "IP":
            w = mpmath.mpf(int(v))
            if abs(v - mpmath.nint(v)) < 1e-9:
                raise Reject()
        else:
            if abs(v - mpmath.nint(v)) < 1e-9:
                raise Reject()
            w = v - int(v)
        return fn + "(" + t + ")", check(w)
    if kind < 0.92:
        t, v = gen(depth - 1, env)
        if abs(v - mpmath.nint(v)) < 1e-9:
            raise Reject()
        return "INT(" + t + ")", check(mpmath.floor(v))
    if kind < 0.96:
        t, v = gen(depth - 1, env)
        return "(-" + t + ")", check(-v)
    # a condition picks one of two values
    ct, cv = gen(depth - 1, env)
    dt, dv = gen(depth - 1, env)
    xt, xv = gen(depth - 1, env)
    yt, yv = gen(depth - 1, env)
    if abs(cv - dv) < 1e-9:
        raise Reject()
    rel = random.choice(["<", ">", "<=", ">="])
    holds = {"<": cv < dv, ">": cv > dv, "<=": cv <= dv, ">=": cv >= dv}[rel]
    return "IF(" + ct + rel + dt + ":" + xt + ":" + yt + ")", check(xv if holds else yv)


# Conditions joined by NOT, AND, OR and XOR.  The tree is drawn first and
# its truth taken from the tree; the text leaves out every parenthesis that
# precedence makes unnecessary (NOT binds tightest, then AND, then OR and XOR
# from the left), so that the parser's precedence decides the value.
LEVEL = {"OR": 1, "XOR": 1, "AND": 2, "NOT": 3, "CMP": 4}


def gen_condition(depth, env):
    """Returns (level, text, truth)."""
    if depth <= 0 or random.random() < 0.25:
        ct, cv = gen(1, env)
        rel = random.choice(["<", ">", "<=", ">=", "=", "<>"])
        if random.random() < 0.3:
            dt, dv = ct, cv   # equal sides: "=" holds, "<>" does not
        else:
            dt, dv = gen(1, env)
            if abs(cv - dv) < 1e-9:
                raise Reject()
        holds = {"<": cv < dv, ">": cv > dv, "<=": cv <= dv, ">=": cv >= dv,
                 "=": cv == dv, "<>": cv != dv}[rel]
        return LEVEL["CMP"], ct + rel + dt, holds
    op = random.choice(["NOT", "AND", "AND", "OR", "OR", "XOR"])
    if op == "NOT":
        level, text, truth = gen_condition(depth - 1, env)
        if level < LEVEL["CMP"]:
            text = "(" + text + ")"
        return LEVEL["NOT"], "NOT " + text, not truth
    ll, lt, lv = gen_condition(depth - 1, env)
    rl, rt, rv = gen_condition(depth - 1, env)
    if ll < LEVEL[op]:
        lt = "(" + lt + ")"
    if rl <= LEVEL[op]:
        rt = "(" + rt + ")"
    truth = {"AND": lv and rv, "OR": lv or rv, "XOR": lv != rv}[op]
    return LEVEL[op], lt + " " + op + " " + rt, truth


def draw(count, make):
    out = []
    while len(out) < count:
        env_text = {n: str(ctx.create_decimal(random.uniform(0.1, 4)).quantize(Decimal("0.001"))) for n in "ABC"}
        env = {n: mpmath.mpf(v) for n, v in env_text.items()}
        try:
            text, value = make(env)
        except Reject:
            continue
        if len(text) > 200:
            continue
        out.append("\t".join([text, env_text["A"], env_text["B"], env_text["C"],
                              mpmath.nstr(value, 40, min_fixed=-1, max_fixed=-1)]))
    return out


def boolean_case(env):
    level, ct, truth = gen_condition(random.choice([2, 3]), env)
    if level == LEVEL["CMP"]:
        raise Reject()   # a lone comparison: the cases above have those
    xt, xv = gen(1, env)
    yt, yv = gen(1, env)
    return "IF(" + ct + ":" + xt + ":" + yt + ")", check(xv if truth else yv)


def main():
    random.seed(36)
    out = draw(300, lambda env: gen(random.choice([2, 3, 4]), env))
    random.seed(49)
    out += draw(80, boolean_case)
    with open("tests/data/eqn_eval.txt", "w") as f:
        f.write("# text\tA\tB\tC\tvalue (tools/gen_eqn_eval_table.py)\n")
        for line in out:
            f.write(line + "\n")


if __name__ == "__main__":
    main()
