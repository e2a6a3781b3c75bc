// Arbitrary bytes as a state file, taken the way the front end takes one:
// eng_init loads it (or clears memory), then the first display, power-on, a
// few runner ticks, a RTN and a save, so that the fields a load lets in are
// also used: return frames, locals, queued keys, the display.
//
// Each run is kept cheap: the folder is made once, in memory (the names a
// refused file is kept under carry the double's fixed clock, so they do not
// pile up), the save does not wait for the disk, and the display is small.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/command_numbers.h"
#include "core/run_loop.h"
#include "core/state.h"
#include "fuzz_files.h"
#include "host/host_double.h"
#include "vornak_engine.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = fuzz_scratch_folder() + "/fuzz.vnx";
    state_fsync = [](int) { return 0; };
    if (size > 1000000) return 0;
    fuzz_write_file(path, data, size);
    host_double_reset();
    host_double_slice_steps = 64;   // a program that never ends still gives the slice back
    int rows = 0, cols = 0;
    eng_init(&rows, &cols, 1, path.c_str());
    // The smallest display (2 rows of 22): a larger one is drawn pixel by
    // pixel in most of the run's time, and shows nothing more of what a
    // load let in.
    eng_repaint(rows < 2 ? rows : 2, cols < 22 ? cols : 22, 0);
    bool enqueued = false;
    int repeat = 0;
    bool running = eng_power_cycle();
    for (int tick = 0; tick < 8 && running; tick++) running = eng_keydown(0, &enqueued, &repeat);
    running = eng_keydown(KEY_COMMAND_BASE + CMD_RTN, &enqueued, &repeat);
    running = eng_keyup() || running;
    for (int tick = 0; tick < 4 && running; tick++) running = eng_keydown(0, &enqueued, &repeat);
    eng_save_state(path.c_str());
    eng_quit();
    return 0;
}
