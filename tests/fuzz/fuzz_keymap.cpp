// Arbitrary bytes as the user's keymap file, read through the same file
// reader as at start-up, then looked up with events built from the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "keymap.h"
#include "shell_diag.h"

static std::string keymap_path() {
    static std::string path;
    if (path.empty()) {
        char name[] = "/tmp/vornak-fuzz-keymap-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        path = name;
        shell_diag_set_sink([](const std::string &) {});
    }
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = keymap_path();
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    int count = keymap_load_file(path.c_str(), nullptr);
    const KeyBinding *bindings;
    int n;
    keymap_get_entries(&bindings, &n);
    if (n != count) __builtin_trap();
    for (int i = 0; i < n; i++)
        if (std::strlen(bindings[i].macro) > KEYMAP_MACRO_MAX) __builtin_trap();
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
        keymap_find_binding(bindings, n / 2, bindings + n / 2, n - n / 2, event);
        keymap_find_event_binding(event);
    }
    keymap_clear();
    return 0;
}
