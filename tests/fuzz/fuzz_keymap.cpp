// Arbitrary bytes as the user's keymap file, read through the same file
// reader as at start-up, then looked up with events built from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_files.h"
#include "keymap.h"
#include "shell_diag.h"
#include "fuzz_target.h"

// Loads the input as a keymap file, checks the resulting list and looks up events made from the
// same bytes. A broken rule traps, and the list is cleared last so that no bindings carry over to
// the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = false;
    if (!quiet) {
        shell_diag_set_sink([](const std::string &) {});
        quiet = true;
    }
    const std::string path = fuzz_scratch_folder() + "/keymap.txt";
    fuzz_write_file(path, data, size);

    int count = keymap_load_file(path.c_str(), nullptr);
    const KeyBinding *bindings;
    int n;
    keymap_get_entries(&bindings, &n);
    if (n != count) __builtin_trap();
    for (int i = 0; i < n; i++)
        if (std::strlen(bindings[i].macro) > KEYMAP_MACRO_MAX) __builtin_trap();
    // Three bytes make an event, low key byte first: 01 02 05 gives key 0x0201 with printable and
    // alt set.
    for (size_t i = 0; i + 2 < size && i < 64; i += 3) {
        KeymapEvent event{};
        event.key = static_cast<uint16_t>(data[i] | (data[i + 1] << 8));
        uint8_t bits = data[i + 2];
        event.printable = bits & 1;
        event.ctrl = bits & 2;
        event.alt = bits & 4;
        event.numpad = bits & 8;
        event.shift = bits & 16;
        event.cshift = bits & 32;
        // Splits the list in two to exercise both ranges; five bindings give two and three.
        keymap_find_binding(bindings, n / 2, bindings + n / 2, n - n / 2, event);
        keymap_find_event_binding(event);
    }
    keymap_clear();
    return 0;
}
