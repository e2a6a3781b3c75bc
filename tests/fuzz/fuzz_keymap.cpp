// Arbitrary bytes as a keymap file: each line parsed, then looked up with
// events built from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "keymap.h"
#include "shell_diag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = false;
    if (!quiet) {
        shell_diag_set_sink([](const std::string &) {});
        quiet = true;
    }
    std::vector<KeyBinding> bindings;
    const char *text = reinterpret_cast<const char *>(data);
    size_t start = 0;
    int line_number = 1;
    while (start < size) {
        size_t end = start;
        while (end < size && end - start < KEYMAP_LINE_MAX && text[end] != '\n') end++;
        std::string line(text + start, end - start);
        KeyBinding binding;
        if (keymap_parse_line(line.c_str(), line_number++, &binding)) {
            if (std::strlen(binding.macro) > KEYMAP_MACRO_MAX) __builtin_trap();
            bindings.push_back(binding);
        }
        start = end + 1;
    }
    int count = static_cast<int>(bindings.size());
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
        keymap_find_binding(bindings.data(), count / 2, bindings.data() + count / 2, count - count / 2, event);
    }
    return 0;
}
