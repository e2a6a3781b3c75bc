"""H.MMSS values worked exactly, as Fractions: the reference of the H.MMSS
commands for the table generators."""
from fractions import Fraction
from math import floor


def hms_hours(f):
    """An H.MMSS Fraction as a Fraction of hours."""
    negative = f < 0
    f = abs(f)
    h = floor(f)
    t = (f - h) * 100
    m = floor(t)
    s = (t - m) * 100
    v = h + Fraction(m, 60) + s / 3600
    return -v if negative else v


def hms_of(v):
    """Hours as H.MMSS, the seconds' fraction kept."""
    negative = v < 0
    v = abs(v)
    h = floor(v)
    rest = (v - h) * 60
    m = floor(rest)
    s = (rest - m) * 60
    r = h + Fraction(m, 100) + s / 10000
    return -r if negative else r
