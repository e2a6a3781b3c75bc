#!/usr/bin/env python3
"""Expected dumps of state files read across the builds.

Takes the dump each build's state tool prints of the file it writes (its
"MIX" contents) and rewrites every number in it as the other build reads it:

  decimal -> binary: the double nearest the 34-digit number (Python's float of
                     a Decimal rounds correctly); beyond the doubles the
                     largest double of the sign, below them zero.
  binary -> decimal: the double's 16 significant digits when they read back as
                     the same double, else its 17.

Writes tests/data/crossread/dec_to_bin.txt and bin_to_dec.txt.  Run from the
repository root after a build:

  python3 tools/gen_crossread_expected.py build/test/state_tool_decimal build/test/state_tool_binary
"""
import decimal
import os
import re
import subprocess
import sys
import tempfile

DBL_MAX = 1.7976931348623157e308
NUMBER = re.compile(r"^-?\d(\.\d+)?e-?\d+$|^-?inf$|^nan$")
TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|\s+|[^\s"]+')


def canonical(negative, digits, exponent):
    """Sign, digits and the first digit's exponent as the tools print them."""
    stripped = digits.lstrip("0")
    if not stripped:
        return "-0e0" if negative else "0e0"
    exponent -= len(digits) - len(stripped)
    stripped = stripped.rstrip("0")
    text = ("-" if negative else "") + stripped[0]
    if len(stripped) > 1:
        text += "." + stripped[1:]
    return text + "e" + str(exponent)


def binary_text(f):
    if f != f:
        return "nan"
    if f in (float("inf"), float("-inf")):
        return "inf" if f > 0 else "-inf"
    mantissa, exponent = ("%.16e" % f).split("e")
    return canonical(mantissa.startswith("-"), mantissa.lstrip("-").replace(".", ""), int(exponent))


def decimal_text(d):
    if d.is_nan():
        return "nan"
    if d.is_infinite():
        return "-inf" if d < 0 else "inf"
    sign, digits, exponent = d.as_tuple()
    text = "".join(map(str, digits))
    return canonical(sign == 1, text, exponent + len(text) - 1)


def dec_to_bin(token):
    if token in ("nan", "inf", "-inf"):
        return binary_text(DBL_MAX if token == "inf" else -DBL_MAX) if token != "nan" else "nan"
    f = float(decimal.Decimal(token))
    if f in (float("inf"), float("-inf")):
        f = DBL_MAX if f > 0 else -DBL_MAX
    return binary_text(f)


def bin_to_dec(token):
    if token in ("nan", "inf", "-inf"):
        return token
    f = float(token)
    text = "%.15e" % f
    if float(text) != f:
        text = "%.16e" % f
    return decimal_text(decimal.Decimal(text))


# Programs carry their number literals as typed text, which the reading
# build parses again: a decimal literal beyond the doubles becomes the
# too-large marker (a NaN); the binary tool types its literals as Python's
# repr of the double, so the decimal build reads exactly those digits.
def dec_literal_to_bin(token):
    if token == "nan":
        return token
    f = float(decimal.Decimal(token))
    if f in (float("inf"), float("-inf")) or (f == 0 and decimal.Decimal(token) != 0):
        return "nan"
    return binary_text(f)


def bin_literal_to_dec(token):
    if token == "nan":
        return token
    return decimal_text(decimal.Decimal(repr(float(token))))


def convert(dump, fn, literal_fn):
    out = []
    for line in dump.splitlines(keepends=True):
        f = literal_fn if line.lstrip().startswith("literals") else fn
        out.append("".join(f(t) if NUMBER.match(t) else t for t in TOKEN.findall(line)))
    return "".join(out)


def written(tool):
    with tempfile.TemporaryDirectory() as d:
        return subprocess.run([tool, "write", os.path.join(d, "s.vnx"), "MIX"], check=True,
                              capture_output=True, text=True).stdout


def main():
    dec_tool, bin_tool = sys.argv[1:3]
    with open("tests/data/crossread/dec_to_bin.txt", "w") as f:
        f.write(convert(written(dec_tool), dec_to_bin, dec_literal_to_bin))
    with open("tests/data/crossread/bin_to_dec.txt", "w") as f:
        f.write(convert(written(bin_tool), bin_to_dec, bin_literal_to_dec))


if __name__ == "__main__":
    main()
