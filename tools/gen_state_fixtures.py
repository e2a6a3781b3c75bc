#!/usr/bin/env python3
"""Writes small state files at the version boundaries, byte by byte from the
file's layout, into tests/data/state/ (and copies them as fuzz seeds).

Each file holds a cleared memory with one feature that the version changes:
numbers as 8-byte doubles (flag 0) unless the name ends in _dec."""
import os
import shutil
import struct

ROOT = os.path.join(os.path.dirname(__file__), "..")
OUT = os.path.join(ROOT, "tests", "data", "state")
SEEDS = os.path.join(ROOT, "tests", "fuzz", "corpus", "fuzz_state")
RAW_END = bytes([0xC0, 0x00, 0x0D])
BID_ZERO = bytes(14) + bytes([0x40, 0x30])


class File:
    def __init__(self, v, decimal=False):
        self.v, self.decimal, self.b = v, decimal, bytearray()

    def i(self, *ns):
        for n in ns:
            self.b += struct.pack("<i", n)

    def i64(self, n): self.b += struct.pack("<q", n)
    def s(self, n): self.b += struct.pack("<h", n)
    def bool(self, *bs): self.b += bytes(1 if x else 0 for x in bs)
    def raw(self, data): self.b += bytes(data)

    def real(self, x=0.0):
        if self.decimal:
            assert x == 0.0
            self.b += BID_ZERO
        else:
            self.b += struct.pack("<d", x)

    def none(self): self.b += b"\0"   # value or argument record of kind 0


def build(v, decimal=False, menu3=-1, flags=None, arg_len=0, pending_arg=None, locked=None,
          path=None, alpha=b"", eqn_lastx=False, pos_dir=2):
    f = File(v, decimal)
    f.i(0x72566E6B, v)
    f.raw(b"gen\0")
    f.bool(decimal)
    # engine globals
    f.bool(0, 0, 0, 0, 0)
    f.raw([0])
    f.bool(0, 0)
    f.i(-1)
    if v >= 16:
        f.i(-1)
    f.i(menu3)
    f.bool(0)
    f.i(-1, -1, -1)
    f.bool(0)
    if v >= 28:
        f.bool(0)
    f.bool(0)
    if v >= 19:
        f.i(0)
    f.bool(0, 0)
    f.real()
    f.i(0)
    f.raw(bytes(15))
    f.i(-1)
    if pending_arg is None:
        f.none()
    else:
        f.raw(pending_arg)
    f.i(0, 0)
    f.bool(0, 0)
    f.i(arg_len, 0, 0, 0)
    f.raw(b"abc".ljust(22, b"\0") if v < 23 else b"abc"[:arg_len])
    f.i(-1, 0)
    f.raw(bytes(100))
    f.i(0, -1)
    if v < 13:
        f.i(0)
    f.i(0, 0)
    f.raw(bytes(7))
    f.i(0)
    f.none()
    f.i(0, 0, -1)
    if v >= 33:
        p = path or []
        f.i(len(p))
        for entry in p:
            if v >= 36:
                f.i64(entry)
            else:
                f.i(entry)
        f.bool(0)
        if v >= 37:
            f.i(-1, -1)
    f.raw(bytes(11))
    f.i(0, 0)
    f.none()
    f.i(0, 0)
    f.raw(bytes(22))
    f.i(0)
    f.i64(0)
    f.i64(0)
    f.i(0, 0, 0)
    f.i(*([0] * 16))
    # display section
    for _ in range(5 if v < 16 else 6):
        f.i(0, 0, 0)
        for _ in range(6):
            if v > 10:
                f.i(2)
            f.i(-1)
    if v >= 14:
        f.bool(0)
    if v >= 42:
        f.i(-1)
    for _ in range(18 + 0):
        f.i(0)
        f.raw(bytes(7))
    for _ in range(9):
        f.none()
    f.bool(*([0] * 9))
    for _ in range(6):
        f.i(0)
        f.raw(bytes(7))
    if v > 12:
        f.i(2, 22)
    if v > 16:
        f.i(2, 22)
    f.raw(bytes(16 * 17))
    if v > 14:
        f.i(-1)
    f.i(0)
    f.raw(bytes(6))
    if v > 12:
        f.i(0)
    if v >= 20:
        f.s(-1)
        f.s(-1)
        f.s(0)
        f.bool(0)
    # core section
    f.i(len(alpha))
    f.raw(alpha.ljust(44, b"\0"))
    f.i(11, -1)
    f.bool(0, 0)
    f.i(36)
    if v >= 13:
        f.bool(1)
    if v >= 18:
        f.i(0)
    if v < 12:
        f.bool(0)
    fl = bytearray(100)
    for n in flags or []:
        fl[n] = 1
    f.raw(fl)
    f.i(0)
    if v < 9:
        f.i(1)
        f.raw(RAW_END)
    if v >= 46:
        f.i(0)
    f.i(-1)
    if eqn_lastx:
        # an equation value of the old form: its program record follows it
        f.raw([7])
        f.i(-1)
        f.raw(RAW_END)
        f.i(0)
        f.i(1)
        f.raw(b"A")
        f.i(0)
        f.bool(0)
    else:
        f.raw([1])
        f.real()
    if v >= 9:
        f.i(pos_dir)
    f.i(0, 0, 0)
    if v >= 9:
        f.i(2, 0, 1)
        f.raw(RAW_END)
        if v >= 43:
            f.bool(locked or 0)
        f.i(0)
        f.i(0)
    else:
        f.i(0)
    if v >= 20:
        f.bool(0)
        f.i(0, 0)
        f.none()
    if v >= 21:
        f.i(0)
    if v >= 27:
        f.bool(1)
    if v >= 29:
        f.bool(0)
    if v >= 30:
        f.bool(0)
    if v >= 31:
        f.bool(0, 0)
    if v >= 38:
        f.bool(0)
    f.none()
    f.i(0)
    f.raw(bytes(7))
    f.i(0, 0)
    f.raw(bytes(6))
    f.i(0)
    if v < 9:
        f.i(0)
    f.i(0)
    f.bool(0, 0)
    if v >= 9:
        f.i(2)
    f.i(-1, -1)
    f.bool(0, 0)
    if v >= 20:
        f.bool(0)
    if v >= 9:
        f.i(2)
    # equation catalogue section
    f.bool(0)
    f.i(0)
    if v >= 47:
        f.i(474)
    f.bool(0)
    f.i(-1, -1, 0)
    if v >= 13:
        f.i(0, 0)
    f.i(0, 0, 0, 0, 0, 0, -1)
    f.i(0, 0, 0)
    if v >= 22:
        f.bool(0)
    f.i(-1, 0, 0, 0)
    if v >= 22:
        f.bool(0)
    f.bool(0)
    f.i(*([0] * 6))
    f.bool(0)
    f.i(0)
    f.bool(0)
    f.i(0)
    if v >= 20:
        f.none()
    if v >= 25:
        f.i(-1, 0)
    # solver and integrator section
    def head():   # reserved, two equations with programs, saved value, variable; return point
        f.i(0)
        for _ in range(3):
            f.none()
            f.raw(bytes(7))
            f.i(0)
        ret()

    def ret():
        f.i(0)
        if v >= 9:
            f.i(0)
        f.i(0, 0)
    head()
    f.i(0, 0, 0, 0)
    if v >= 24:
        f.i(0)
    for _ in range(15):
        f.real()
    for _ in range(10):
        f.raw(bytes(7))
        f.i(0)
        if v >= 8:
            f.none()
        else:
            f.real()
    f.i(0, 0)
    if v >= 8:
        f.none()
    head()
    f.i(0)
    for _ in range(6):
        f.real()
    f.i(0, 0, 0, 0)
    for _ in range(2 + 5 + 6):
        f.real()
    f.i(0)
    for _ in range(5):
        f.real()
    f.i(0)
    if v >= 8:
        f.none()
        f.none()
    f.i(0x72566E6B, v)
    return bytes(f.b)


FIXTURES = {
    "v47_empty.vnx": build(47),
    "v47_empty_dec.vnx": build(47, decimal=True),
    "v46_empty.vnx": build(46),
    "v45_menu.vnx": build(45, menu3=18),          # 18 stays 18 from 45 on
    "v44_menu.vnx": build(44, menu3=18),          # 18 becomes 19
    "v43_locked.vnx": build(43, locked=True),
    "v42_unlocked.vnx": build(42),
    "v36_path.vnx": build(36, path=[(5 << 32) | 3]),
    "v35_path.vnx": build(35, path=[3]),
    "v22_argtext.vnx": build(22, arg_len=3),
    "v20_menu30.vnx": build(20, menu3=30),
    "v12_rows.vnx": build(12, flags=[51]),
    "v10_labelref.vnx": build(10, pending_arg=bytes([11]) + struct.pack("<i", 4)),
    "v8_old_home.vnx": build(8),
    "v7_oldest.vnx": build(7),
    "v43_caret.vnx": build(43, alpha=b"A^B"),
    "v44_caret.vnx": build(44, alpha=b"A^B"),     # from 44 on the codes stay
    # program mode on an equation's program: the stored bitmap is stale
    "v40_eqn_prgm.vnx": build(40, flags=[52], eqn_lastx=True, pos_dir=1),
    "v40_eqn_home.vnx": build(40, flags=[52], eqn_lastx=True),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(SEEDS, exist_ok=True)
    for name, data in FIXTURES.items():
        with open(os.path.join(OUT, name), "wb") as fh:
            fh.write(data)
        shutil.copy(os.path.join(OUT, name), os.path.join(SEEDS, name))
