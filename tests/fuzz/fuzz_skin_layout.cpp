// Arbitrary bytes as a downloaded skin layout: parsed, then fitted to a few
// display sizes, with every key binding expanded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell_diag.h"
#include "skin_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = false;
    if (!quiet) {
        shell_diag_set_sink([](const std::string &) {});
        quiet = true;
    }
    SkinLayoutFile file;
    skin_parse_layout_text(reinterpret_cast<const char *>(data), size, &file);
    const int sizes[][2] = {{2, 22}, {4, 22}, {8, 22}, {8, 33}, {1, 1}, {1024, 1024}, {-1, 0}};
    for (const auto &request : sizes) {
        int rows = request[0], columns = request[1];
        SkinLayout layout;
        SkinGrowth growth;
        if (!skin_fit_layout(file, &rows, &columns, &layout, &growth)) continue;
        if (growth.extra_rows > 0 &&
            (growth.zone_top < 0 || growth.zone_bottom <= growth.zone_top ||
             layout.skin.y + layout.skin.height > SKIN_PICTURE_MAX))
            __builtin_trap();
    }
    for (const KeyBinding &binding : file.layout.mackeys) {
        std::string out;
        int kind;
        skin_expand_binding_in(file.layout.macros, binding.macro, 1, &out, &kind);
        if (out.size() > 1023) __builtin_trap();
    }
    return 0;
}
