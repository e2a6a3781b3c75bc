// Arbitrary bytes pasted as a stack value under both radix marks, with and
// without the locale's separators, in decimal and hex mode; every value that
// comes out is copied back to text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/clipboard.h"
#include "core/eng_register.h"
#include "host/host_double.h"
#include "commands/base_commands.h"
#include "numbers/base.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        eng_register_layers();   // as eng_init does first
        real_init_constants();
        eng_register_layers();   // what eng_init would install: equations are made and freed
        flag_set(FLAG_DYNAMIC_STACK);
        stack_init();
        ready = true;
    }
    if (size > 200000) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);   // NUL-terminated copy
    uint8_t selector = size > 0 ? data[0] : 0;
    host_double_locale_format = (selector & 4) ? ",.33" : ".'32";
    clip_set_localized_copy_paste((selector & 2) != 0);
    flag_put(FLAG_DECIMAL_POINT, selector & 1);
    flag_put(73, (selector >> 3) & 1);
    base_set_word_size(16);
    base_set_mode((selector & 0x10) ? 16 : 10, false);
    clip_paste(text.c_str());
    char *copied = clip_copy();
    clip_free_text(copied);
    while (stack_top_index() >= 0) stack_drop_to_lastx();
    base_set_mode(10, false);
    return 0;
}
