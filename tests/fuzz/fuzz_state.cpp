// Arbitrary bytes as a state file, taken the way the front end takes one:
// eng_init loads it (or clears memory), then the first display, power-on, a
// few runner ticks, a RTN and a save, so that the fields a load lets in are
// also used: return frames, locals, queued keys, the display.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/command_numbers.h"
#include "core/run_loop.h"
#include "host/host_double.h"
#include "vornak_engine.h"

namespace {

// A folder of its own: a refused file is kept beside the state under
// another name, and each run empties the folder again.
const std::filesystem::path &state_folder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vornak_fuzz_state_" + std::to_string(::getpid()));
    return folder;
}

void write_file(const std::string &path, const uint8_t *data, size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1000000) return 0;
    std::error_code ec;
    std::filesystem::remove_all(state_folder(), ec);
    std::filesystem::create_directories(state_folder(), ec);
    const std::string path = (state_folder() / "fuzz.vnx").string();
    write_file(path, data, size);
    host_double_reset();
    host_double_slice_steps = 64;   // a program that never ends still gives the slice back
    int rows = 0, cols = 0;
    eng_init(&rows, &cols, 1, path.c_str());
    eng_repaint(rows, cols, 0);
    bool enqueued = false;
    int repeat = 0;
    bool running = eng_power_cycle();
    for (int tick = 0; tick < 8 && running; tick++) running = eng_keydown(0, &enqueued, &repeat);
    running = eng_keydown(KEY_COMMAND_BASE + CMD_RTN, &enqueued, &repeat);
    running = eng_keyup() || running;
    for (int tick = 0; tick < 4 && running; tick++) running = eng_keydown(0, &enqueued, &repeat);
    eng_save_state(path.c_str());
    eng_quit();
    std::filesystem::remove_all(state_folder(), ec);
    return 0;
}
