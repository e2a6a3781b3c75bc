// The benchmarks' front end: every host function, doing as little as a real
// one would, with the runner's slice ended by the wall clock.
#pragma once

#include <cstdint>

#include "core/command_arg.h"
#include "vornak_engine.h"

// Length of one runner slice: the runner ticks about every 10 ms.
constexpr int64_t BENCH_SLICE_NS = 10'000'000;

// Starts a slice: host_wants_cpu says "stop" once it has lasted BENCH_SLICE_NS.
void bench_slice_begin();
// How host_wants_cpu knows: false (the default), a timer thread raises a
// flag it reads; true, it reads the clock itself at every poll.
extern bool bench_slice_by_clock;
// host_wants_cpu calls since the start: the run loop asks once per step.
extern int64_t bench_cpu_polls;

// eng_init without a state file, the display painted and the power on.
void bench_engine_start();
// One runner tick; returns keep-running.
bool bench_tick();
// A key pressed and released as the front end sends it, ticks included.
void bench_tap(int key);

// An argument of the kind, its other fields empty.
inline CommandArg arg_kind(uint8_t kind) {
    CommandArg a;
    a.kind = kind;
    return a;
}
