#!/usr/bin/env python3
"""Writes the calculator's sounds into shell/resources/: tone0.wav .. tone9.wav
(the TONE and BEEP notes, 250 ms each) and squeak.wav (the error squeak,
125 ms).  16-bit PCM mono at 44100 Hz; each sound fades in and out over 5 ms
so it does not click.  Standard library only; the output is the same bytes on
every run.

    python3 tools/gen_sounds.py
"""
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "shell", "resources")
RATE = 44100
FADE = int(RATE * 0.005)
# Ten notes rising from 164 Hz to 4000 Hz in equal steps of pitch.
TONES = [round(164 * (4000 / 164) ** (n / 9)) for n in range(10)]


def envelope(i, count):
    edge = min(i, count - 1 - i)
    return 1.0 if edge >= FADE else edge / FADE


def wav_bytes(samples):
    data = b"".join(struct.pack("<h", s) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    return header + data


def tone(frequency, ms, amplitude=0.45):
    count = RATE * ms // 1000
    return [int(round(32767 * amplitude * envelope(i, count) *
                      math.sin(2 * math.pi * frequency * i / RATE))) for i in range(count)]


def squeak(ms=125, amplitude=0.45):
    # A chirp rising from 1200 Hz to 2600 Hz, with a little square-wave bite.
    count = RATE * ms // 1000
    out, phase = [], 0.0
    for i in range(count):
        f = 1200 + 1400 * i / count
        phase += 2 * math.pi * f / RATE
        s = math.sin(phase) + 0.25 * math.sin(3 * phase)
        out.append(int(round(32767 * amplitude / 1.25 * envelope(i, count) * s)))
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    for n, f in enumerate(TONES):
        with open(os.path.join(OUT, "tone%d.wav" % n), "wb") as out:
            out.write(wav_bytes(tone(f, 250)))
    with open(os.path.join(OUT, "squeak.wav"), "wb") as out:
        out.write(wav_bytes(squeak()))


if __name__ == "__main__":
    main()
