#!/usr/bin/env python3
"""Start-up to the first frame and quit, of the desktop programs and of a bare
Qt widget program (bench/startup/bare_widget.cpp), measured the same way.

Each program runs with VORNAK_BENCH_FIRST_FRAME set and prints the monotonic
clock once its first frame is drawn ("first-frame NS"); the calculator then
chooses File > Quit ("quit-request NS") and its quit time runs from that
request to the process's end, with its state file written.  The start-up time
runs from just before the process is started to its first frame.  The median
of RUNS runs (after one that makes the support folder) is kept.

Arguments: the folder holding vornak-decimal, vornak-binary and
vornak_bare_widget, and the JSON file to write.  The platform is Qt's
offscreen one unless QT_QPA_PLATFORM says otherwise."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = int(os.environ.get("BENCH_STARTUP_RUNS", "15"))


def run_once(program, home):
    env = dict(os.environ, VORNAK_BENCH_FIRST_FRAME="1", HOME=home, XDG_DATA_HOME=home)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    wall = time.time()
    start = time.monotonic_ns()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out, _ = proc.communicate(timeout=60)
    end = time.monotonic_ns()
    stamps = dict(line.split() for line in out.splitlines() if line.count(" ") == 1)
    if proc.returncode != 0 or "first-frame" not in stamps:
        raise RuntimeError(f"{program}: exit {proc.returncode}, printed {out!r}")
    first = (int(stamps["first-frame"]) - start) / 1e6
    quit_ms = None
    if "quit-request" in stamps:
        quit_ms = (end - int(stamps["quit-request"])) / 1e6
        state = os.path.join(home, "Vornak", "Untitled.vnx")
        if not os.path.exists(state) or os.path.getmtime(state) < wall:
            raise RuntimeError(f"{program}: the state was not saved at quit")
    return first, quit_ms


def measure(program):
    with tempfile.TemporaryDirectory() as home:
        run_once(program, home)
        runs = [run_once(program, home) for _ in range(RUNS)]
    first = statistics.median(r[0] for r in runs)
    quits = [r[1] for r in runs if r[1] is not None]
    return first, statistics.median(quits) if quits else None


def main():
    folder, out = sys.argv[1], sys.argv[2]
    figures = {}
    for name in ("vornak-decimal", "vornak-binary", "vornak_bare_widget"):
        first, quit_ms = measure(os.path.join(folder, name))
        figures[name] = {"first_frame_ms": first, "quit_ms": quit_ms}
    with open(out, "w") as f:
        json.dump(figures, f, indent=1)


if __name__ == "__main__":
    main()
