#!/usr/bin/env python3
"""Writes tests/data/real_format_cases.tsv: FIX, SCI and ENG texts of random
numbers, rounded by Python's decimal module (ROUND_HALF_UP: the next digit
decides, half away from zero), for the decimal build (34 digits) and the
binary build (the double's 16 significant digits when they read back as the
same double, else its 17).

Columns: build (d or b), format (FIX, SCI, ENG), digits N, significant
digits L, value, expected text with E for the exponent mark.
Run once; the table is committed.
"""
import random
from decimal import Decimal, ROUND_HALF_UP, getcontext

getcontext().prec = 200
random.seed(20240611)


def round_sig(a, nd, mode):
    e = a.adjusted()
    return a.quantize(Decimal(1).scaleb(e - nd + 1), rounding=mode)


def digits_of(q, nd):
    d = ''.join(map(str, q.as_tuple().digits)).lstrip('0') or '0'
    return (d + '0' * nd)[:nd]


def sci(v, n, precision, eng=False):
    nd = n + 1
    if v == 0:
        digs, e = '0' * (nd + 2), 0
    else:
        a = abs(v)
        q = round_sig(a, nd, ROUND_HALF_UP) if nd < precision else a
        e = q.adjusted()
        digs = digits_of(q, max(nd, 3) + 2)
        if nd < precision:
            digs = digs[:nd] + '0' * (len(digs) - nd)
    r = e % 3 if eng else 0
    last = max(n, r) if eng else n
    text = digs[:r + 1] + '.' + digs[r + 1:last + 1]
    return ('-' if v < 0 else '') + text + 'E' + str(e - r)


def fix(v, n, l, precision):
    if v == 0:
        return '0' + ('.' + '0' * n if n > 0 else '')
    a = abs(v)
    e = a.adjusted()
    nf = min(n, l - 1)  # a FIX count above L - 1 is taken as L - 1
    if not (e < l and -e <= nf + 1):
        return sci(v, n, precision)
    k = min(nf, l - 1 - e)
    q = a.quantize(Decimal(1).scaleb(-k), rounding=ROUND_HALF_UP)
    if q == 0 or q.adjusted() >= l:
        return sci(v, n, precision)
    int_part = str(int(q))
    m = len(int_part)
    count = n if m + n <= l else l - m
    frac = ''
    if count > 0:
        f = q - int(q)
        frac = '.' + (format(f.quantize(Decimal(1).scaleb(-k)), 'f')[2:] if k > 0 else '').ljust(count, '0')[:count]
    return ('-' if v < 0 else '') + int_part + frac


def random_value(max_digits, lo, hi):
    nd = random.randint(1, max_digits)
    mant = ''.join(random.choice('0123456789') for _ in range(nd))
    mant = str(random.randint(1, 9)) + mant[1:]
    if random.random() < 0.3:  # a tie in the middle
        cut = random.randint(1, nd)
        mant = (mant[:cut] + '5' + '0' * random.randint(0, 3))[:max_digits]
    if random.random() < 0.15:
        mant = '9' * len(mant)
    s = ('-' if random.random() < 0.3 else '') + mant[0] + '.' + mant[1:] + 'E' + str(random.randint(lo, hi))
    return Decimal(s)


rows = []
for build, precision in (('d', 34), ('b', 17)):
    for _ in range(700):
        if random.random() < 0.8:
            v = random_value(34, -16, 16)
        else:
            v = random_value(34, -300, 300)
        if build == 'b':
            f = float(v)
            v_text = repr(f)
            t = '%.15e' % f
            if float(t) != f:
                t = '%.16e' % f
            v = Decimal(t) if f != 0 else Decimal(0)
        else:
            v_text = str(v)
        for fmt in ('FIX', 'SCI', 'ENG'):
            n = random.choice(list(range(12)) + [15])
            l = random.choice((12, 12, 34, 4))
            lp = min(l, precision)
            if fmt == 'FIX':
                out = fix(v, n, lp, precision)
            else:
                out = sci(v, n, precision, fmt == 'ENG')
            rows.append(f'{build}\t{fmt}\t{n}\t{l}\t{v_text}\t{out}')

with open('tests/data/real_format_cases.tsv', 'w') as fh:
    fh.write('\n'.join(rows) + '\n')
print(len(rows), 'rows')
