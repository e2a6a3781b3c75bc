#!/usr/bin/env python3
"""Writes the raw program fixtures of tests/data/raw/ byte by byte from the
raw code's encoding tables (not from the engine), so that the tests compare
the engine's reader and writer against an independent spelling."""
import os

END = [0xC0, 0x00, 0x0D]


def label(name):            # C0 00 F1+len 00 t
    t = list(name.encode())
    return [0xC0, 0x00, 0xF1 + len(t), 0x00] + t


def digits(text):           # 0-9 -> 10-19, . -> 1A, E -> 1B, - -> 1C, then 00
    m = {'.': 0x1A, 'E': 0x1B, '-': 0x1C}
    return [0x10 + int(c) if c.isdigit() else m[c] for c in text] + [0x00]


def chunks(text):           # F2+m A7 c t, c = I while more follow, A last
    t = list(text.encode())
    out = []
    pos = 0
    while True:
        piece = t[pos:pos + 13]
        pos += len(piece)
        out += [0xF2 + len(piece), 0xA7, ord('I') if pos < len(t) else ord('A')] + piece
        if pos >= len(t):
            return out


def name_form(s, name):     # s >= 80: F1+len s t; else F2+len A7 s t
    t = list(name.encode())
    return ([0xF1 + len(t), s] if s >= 0x80 else [0xF2 + len(t), 0xA7, s]) + t


edge_cases = (label("A")
              + [0x3F]                  # STO 15
              + [0x91, 0x10]            # STO 16
              + [0x91, 0x90]            # STO IND 16
              + [0x91, 0x73]            # STO ST X
              + [0xBF, 0x00]            # GTO 14
              + [0xD0, 0x00, 0x0F]      # GTO 15
              + [0xAE, 0x05]            # GTO IND 5
              + [0xAE, 0x85]            # XEQ IND 5
              + digits("1.5E-3")
              + chunks("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123")
              + END)

three_programs = (label("AB") + [0x59]                       # SIN
                  + name_form(0x34, "VAR")                    # GSTO "VAR"
                  + name_form(0xD4 + 8, "N")                  # FIX IND "N"
                  + [0xF2, 0xD4, 0x05]                        # RCL÷ 05
                  + [0x1E, 0xF2] + list(b"AB")                # XEQ "AB"
                  + END
                  + END                                       # an empty program
                  + [0xA0, 0x01]                              # XROM 00,01 (names nothing)
                  + [0xF4, 0xA7, 0x32, 0x01, 0x2C]            # GTOL 300
                  + [0xF3, 0xF7, 0x00, 0x64]                  # SIZE 100
                  + [0xA6, 0xF7] + digits("2") + chunks("m")  # N+U 2_m
                  + [0xF2] + list(b"HI")                      # "HI"
                  + END)

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "tests", "data", "raw")
os.makedirs(out, exist_ok=True)
for name, data in (("edge_cases.raw", edge_cases), ("three_programs.raw", three_programs)):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes(data))
