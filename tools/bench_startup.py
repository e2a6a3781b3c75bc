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
vornak_bare_widget, and the JSON file to write.  The programs run on a
virtual X server (Xvfb) of their own, as a desktop would start them: there
both pay for the connection and the fonts a real window needs, which Qt's
offscreen platform leaves out of the bare program only.  Without Xvfb, or
with QT_QPA_PLATFORM set, they run on that platform (offscreen by default),
and the JSON says which."""
import json
import os
import shutil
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


def start_display():
    """An X server of our own on a free display, or None."""
    if "QT_QPA_PLATFORM" in os.environ or not shutil.which("Xvfb"):
        return None
    for number in range(140, 200):
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                os.environ.update(DISPLAY=f":{number}", QT_QPA_PLATFORM="xcb")
                return server
            if server.poll() is not None:
                break
            time.sleep(0.05)
        server.kill()
    return None


def main():
    folder, out = sys.argv[1], sys.argv[2]
    server = start_display()
    figures = {"platform": os.environ.get("QT_QPA_PLATFORM", "offscreen")}
    for name in ("vornak-decimal", "vornak-binary", "vornak_bare_widget"):
        first, quit_ms = measure(os.path.join(folder, name))
        figures[name] = {"first_frame_ms": first, "quit_ms": quit_ms}
    if server:
        server.kill()
        server.wait()
    with open(out, "w") as f:
        json.dump(figures, f, indent=1)


if __name__ == "__main__":
    main()
