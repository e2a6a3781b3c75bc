#!/usr/bin/env python3
"""Prints the benchmark figures of both builds side by side, with the targets
met or not.  Arguments: the JSON outputs of vornak_bench_decimal and
vornak_bench_binary (--benchmark_out_format=json), then optionally the times
of tools/bench_linalg_python.py and those of tools/bench_startup.py."""
import json
import sys


def load(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    return {r["name"].split("/min_time")[0].removesuffix("/real_time"): r for r in runs if r.get("run_type") == "iteration"}


def us(run):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[run["time_unit"]]
    return run["real_time"] * scale


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    dec, binr = load(sys.argv[1]), load(sys.argv[2])
    rows = []

    def row(what, d, b, target=""):
        rows.append((what, d, b, target))

    for name, label in (("BM_RunLoop/clock_poll:0", "run loop, timer slices"),
                        ("BM_RunLoop/clock_poll:1", "run loop, clock read per step"),
                        ("BM_BareLoop", "bare C++ loop"),
                        ("BM_IsgLoop", "counter loop, timer slices"),
                        ("BM_BareIsgLoop", "bare C++ counter loop")):
        d, b = dec.get(name), binr.get(name)
        if d is None and b is None:
            continue   # left out by a filter
        if d is None or b is None or "steps_per_s" not in d:
            row(label, "error", "error")
            continue
        target = ""
        if name == "BM_RunLoop/clock_poll:0":
            target = ">= 5 M steps/s decimal: " + verdict(d["steps_per_s"] >= 5e6)
        row(label + " (M steps/s)", f"{d['steps_per_s'] / 1e6:.1f}", f"{b['steps_per_s'] / 1e6:.1f}", target)
    # The register loop is held to the bare loop; the counter loop is held to
    # Python's decimal running it (tools/bench_isg_python.py), so its ratio
    # here is only recorded.
    for loops, label, limit in ((("BM_BareLoop", "BM_RunLoop/clock_poll:0"), "ratio bare / run loop", 6),
                                (("BM_BareIsgLoop", "BM_IsgLoop"), "ratio bare / counter loop", None)):
        if not any(n in dec or n in binr for n in loops):
            continue
        try:
            rd = dec[loops[0]]["steps_per_s"] / dec[loops[1]]["steps_per_s"]
            rb = binr[loops[0]]["steps_per_s"] / binr[loops[1]]["steps_per_s"]
            target = f"within {limit}x decimal: " + verdict(rd <= limit) if limit else "recorded"
            row(label, f"{rd:.1f}x", f"{rb:.1f}x", target)
        except KeyError:
            row(label, "error", "error")

    # A filter (--benchmark_filter) may leave any of the others out: their
    # rows are then skipped, not an error.
    def both(*names):
        return all(n in dec and n in binr for n in names)

    # A digit key is the commonest key of all: its redisplay must be cheap.
    for name, label, limit, goal in (("BM_KeyDigit", "key 1 down+up, redisplay (us)", 20, "under 20 us both builds"),
                                     ("BM_KeyEnter", "key ENTER down+up, redisplay (us)", 100, "well under 1 ms")):
        if not both(name):
            continue
        d, b = us(dec[name]), us(binr[name])
        row(label, f"{d:.1f}", f"{b:.1f}", f"{goal}: " + verdict(max(d, b) < limit))

    for at, where in ((0, "start"), (1, "middle"), (2, "end")):
        names = [f"BM_InsertDeleteStep/steps:{n}/at:{at}" for n in (10000, 100000)]
        for steps, name in zip((10000, 100000), names):
            if both(name):
                row(f"insert+delete at {where}, {steps} steps (us)", f"{us(dec[name]):.3f}", f"{us(binr[name]):.3f}")
        if both(*names):
            small, large = (us(dec[n]) for n in names)
            row(f"  growth x10 steps at {where}", f"{large / small:.1f}x", "", "<= ~10x (linear): " + verdict(large / small < 15))

    for which, label in ((0, "first"), (1, "middle"), (2, "missing")):
        names = [f"BM_GlobalLabelSearch/programs:{n}/which:{which}" for n in (1000, 10000)]
        for programs, name in zip((1000, 10000), names):
            if both(name):
                row(f"global label search, {label}, {programs} programs (us)",
                    f"{us(dec[name]):.2f}", f"{us(binr[name]):.2f}")
        if both(*names):
            small, large = (us(dec[n]) for n in names)
            row(f"  growth x10 programs, {label}", f"{large / small:.1f}x", "", "<= ~10x (linear): " + verdict(large / small < 15))

    # Filling program memory in bulk stays linear: 2 MB imported in under 1 s.
    for bench, small, large, label, limit in (("BM_ImportRawProgram/bytes", 500000, 2000000, "raw program import, {} MB", 1000),
                                              ("BM_PasteListing/lines", 250000, 1000000, "listing paste, {} lines", None)):
        names = [f"{bench}:{n}/iterations:3" for n in (small, large)]
        for n, name in zip((small, large), names):
            if both(name):
                d, b = us(dec[name]) / 1e3, us(binr[name]) / 1e3
                size = f"{n / 1e6:g}" if "MB" in label else f"{n:,}"
                target = "under 1 s: " + verdict(max(d, b) < limit) if limit and n == large else ""
                row(label.format(size) + " (ms)", f"{d:.0f}", f"{b:.0f}", target)
        if both(*names):
            s, l = (us(dec[n]) for n in names)
            row("  growth x4 size", f"{l / s:.1f}x", "", "<= ~4x (linear): " + verdict(l / s < 6))

    # A state of about 100 MB: load at least 500 MB/s, save (with its fsync)
    # at least 50 MB/s.
    for name, label, least in (("BM_StateSave", "save", 50), ("BM_StateLoad", "load", 500)):
        if not both(name):
            continue
        d, b = dec[name], binr[name]
        if "MB_per_s" not in d or "MB_per_s" not in b:
            row(f"state file {label}", "error", "error")
            continue
        row(f"state file {label}, matrices, list, regs, programs (ms)", f"{us(d) / 1e3:.1f}", f"{us(b) / 1e3:.1f}")
        row(f"  file size (MB)", f"{d['file_MB']:.2f}", f"{b['file_MB']:.2f}")
        row(f"  rate (MB/s)", f"{d['MB_per_s']:.0f}", f"{b['MB_per_s']:.0f}",
            f"~100 MB at >= {least} MB/s: " + verdict(min(d["MB_per_s"], b["MB_per_s"]) >= least
                                                      and min(d["file_MB"], b["file_MB"]) >= 90))

    # Equation parsing (bench/bench_equation.cpp), in CPU time per character
    # so that a loaded machine's waits do not count.  Against the parser
    # before its names went into hash tables (a scan of string compares per
    # name), measured on the machine below (15 cores of an AMD EPYC in a
    # shared virtual machine, load average about 30) on 27 Dec 2026 at commit
    # 05265c5, medians of 5 repetitions run side by side with the new code:
    # (decimal, binary) ns per character.
    parse_before = {
        "BM_ParseEquation": {1000: (264, 268), 10000: (281, 289), 100000: (298, 285)},
        "BM_ParseEquationNames": {1000: (285, 278), 10000: (299, 289), 100000: (295, 290)},
    }

    def ns_per_char(run):
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
        return run["cpu_time"] * scale / run["chars"]

    for family, label in (("BM_ParseEquation", "SIN terms"), ("BM_ParseEquationNames", "named terms")):
        lengths = [n for n in (1000, 10000, 100000) if both(f"{family}/{n}")]
        for n in lengths:
            run_d, run_b = dec[f"{family}/{n}"], binr[f"{family}/{n}"]
            if "chars" not in run_d or "chars" not in run_b:
                row(f"equation parse, {label}", "error", "error")
                continue
            d, b = ns_per_char(run_d), ns_per_char(run_b)
            before_d, before_b = parse_before[family][n]
            row(f"equation parse, {label}, {int(run_d['chars'])} chars (ns/char)", f"{d:.0f}", f"{b:.0f}")
            row(f"  faster per char than before ({before_d}/{before_b} ns)", f"{before_d / d:.2f}x", f"{before_b / b:.2f}x",
                ">= 1.4x: " + verdict(min(before_d / d, before_b / b) >= 1.4))
        if len(lengths) > 1 and all("chars" in dec[f"{family}/{n}"] for n in (lengths[0], lengths[-1])):
            first, last = f"{family}/{lengths[0]}", f"{family}/{lengths[-1]}"
            rd = ns_per_char(dec[last]) / ns_per_char(dec[first])
            rb = ns_per_char(binr[last]) / ns_per_char(binr[first])
            row(f"  ns/char, longest / shortest", f"{rd:.2f}x", f"{rb:.2f}x", "<= 1.5x (linear): " + verdict(max(rd, rb) <= 1.5))

    # The complex functions, one call each (bench/bench_complex.cpp).
    for family, count in (("BM_ComplexFunction", 14), ("BM_ComplexPower", 3)):
        for i in range(count):
            name = f"{family}/{i}"
            if both(name):
                label = dec[name].get("label", name)
                row(f"complex {label}, one call (us)", f"{us(dec[name]):.2f}", f"{us(binr[name]):.2f}", "recorded")

    # The 100 x 100 solve: the command path against Python decimal, numpy and
    # the plain C++ loop over the same numbers.
    python = {}
    if len(sys.argv) > 3:
        with open(sys.argv[3]) as f:
            python = json.load(f)
    if both("BM_MatSolveCommand", "BM_MatSolvePlainLoop"):
        d, b = us(dec["BM_MatSolveCommand"]) / 1e3, us(binr["BM_MatSolveCommand"]) / 1e3
        pd, pb = us(dec["BM_MatSolvePlainLoop"]) / 1e3, us(binr["BM_MatSolvePlainLoop"]) / 1e3
        row("100x100 solve, command in slices (ms)", f"{d:.2f}", f"{b:.3f}")
        row("100x100 solve, plain C++ loop (ms)", f"{pd:.2f}", f"{pb:.3f}")
        row("  command / plain loop", f"{d / pd:.2f}x", f"{b / pb:.2f}x",
            "<= 1.2x decimal: " + verdict(d / pd <= 1.2) + ", <= 1.3x binary: " + verdict(b / pb <= 1.3))
        if "python_decimal_ms" in python:
            # The decimal library's multiply is most of the solve, so the
            # command is held to not being slower than Python's decimal.
            p = python["python_decimal_ms"]
            row("  Python decimal (prec 34) / command", f"{p / d:.1f}x", "", ">= 1x: " + verdict(p / d >= 1))
        if "numpy_ms" in python:
            row("  command / numpy solve", "", f"{b / python['numpy_ms']:.1f}x", "recorded")

    # Each real function's cost per call through its command.
    for name in [n for n in dec if n.startswith("BM_Function/")]:
        if not both(name):
            continue
        d, b = us(dec[name]), us(binr[name])
        row(name.split("/", 1)[1] + " per call (us)", f"{d:.2f}", f"{b:.2f}", "<= 10 us decimal: " + verdict(d <= 10))

    # The desktop programs against a bare Qt widget program, to the first frame.
    if len(sys.argv) > 4:
        with open(sys.argv[4]) as f:
            startup = json.load(f)
        d, b = startup["vornak-decimal"], startup["vornak-binary"]
        bare = startup["vornak_bare_widget"]["first_frame_ms"]
        row(f"start-up to first frame (ms, {startup.get('platform', 'offscreen')})", f"{d['first_frame_ms']:.0f}", f"{b['first_frame_ms']:.0f}")
        row("  bare Qt widget program (ms)", f"{bare:.0f}", "")
        ratio = d["first_frame_ms"] / bare
        row("  program / bare program", f"{ratio:.1f}x", f"{b['first_frame_ms'] / bare:.1f}x",
            "within 2x decimal: " + verdict(ratio <= 2))
        row("quit, request to exit, state saved (ms)", f"{d['quit_ms']:.0f}", f"{b['quit_ms']:.0f}",
            "within 500 ms: " + verdict(max(d["quit_ms"], b["quit_ms"]) <= 500))

    widths = [max(len(r[i]) for r in rows + [("what", "decimal", "binary", "target")]) for i in range(4)]
    line = lambda r: "  ".join(c.ljust(w) if i in (0, 3) else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths)))
    print(line(("what", "decimal", "binary", "target")))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line(r).rstrip())


if __name__ == "__main__":
    main()
