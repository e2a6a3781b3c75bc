// Arbitrary bytes as the front end's settings record, read from its file as
// at start-up; what it gives must be usable: a state name that names a file
// in the support folder, a bounded window, and a record that is written and
// read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_files.h"
#include "state_record.h"
#include "window_size.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string folder = fuzz_scratch_folder();
    const std::string in = folder + "/state", out = folder + "/saved";
    fuzz_write_file(in, data, size);

    std::memset(&shell_state, 0, sizeof shell_state);
    prefs_load(in);
    if (!app_state_name_is_safe(shell_state.state_name)) __builtin_trap();
    for (const char *text : {shell_state.text_file_name, shell_state.gif_file_name, shell_state.skin_name})
        if (std::memchr(text, 0, SHELL_STATE_NAME_SIZE) == nullptr) __builtin_trap();
    std::string path = app_state_file_path(folder, shell_state.state_name);
    if (path.compare(0, folder.size() + 1, folder + "/") != 0) __builtin_trap();
    WindowSize window = window_size_from_record(shell_state.main_width, shell_state.main_height, 330, 544);
    if (window.width < WINDOW_SIZE_MIN || window.width > WINDOW_SIZE_MAX || window.height < WINDOW_SIZE_MIN ||
        window.height > WINDOW_SIZE_MAX)
        __builtin_trap();

    // What was read is written, and reads back the same.
    uint8_t first[16 + SHELL_STATE_LENGTH], second[16 + SHELL_STATE_LENGTH];
    prefs_encode(shell_state, first);
    if (!prefs_save(out)) std::abort();
    std::memset(&shell_state, 0, sizeof shell_state);
    if (prefs_load(out) != PREFS_READ) __builtin_trap();
    prefs_encode(shell_state, second);
    if (std::memcmp(first, second, sizeof first) != 0) __builtin_trap();
    return 0;
}
