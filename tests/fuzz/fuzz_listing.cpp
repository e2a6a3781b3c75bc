// Arbitrary bytes pasted in program mode as a program listing, into a fresh
// HOME each time; every step that comes out is decoded again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/clipboard.h"
#include "core/command_table.h"
#include "core/eng_register.h"
#include "core/program.h"
#include "core/rawprog.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        eng_register_layers();   // as eng_init does first
        real_init_constants();
        eng_register_layers();   // what eng_init would install: equations are made and freed
        flag_set(FLAG_DYNAMIC_STACK);
        stack_init();
        command_bind_all_handlers();
        ready = true;
    }
    if (size > 200000) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);   // NUL-terminated copy
    if (!dir_make_roots()) return 0;
    flag_put(FLAG_DECIMAL_POINT, size > 0 ? data[0] & 1 : 1);
    flag_set(FLAG_PROGRAM_MODE);
    prog_set_loading(false);
    prog_set_position(ProgramPosition{dir_home_dir()->id, 0, -1});
    clip_paste(text.c_str());
    // Every equation read as text is placed (or dropped) by the end of the paste.
    if (rawprog_pending_equation_count() != 0) __builtin_trap();
    for (int p = 0; p < dir_home_dir()->program_count; p++) {
        prog_set_position(ProgramPosition{dir_home_dir()->id, p, 0});
        int offset = 0;
        const ProgramEntry *e = prog_current();
        while (e != nullptr && offset < e->code_length) {
            int command;
            CommandArg arg;
            prog_fetch_step(&offset, &command, &arg, false, nullptr);
            if (command == CMD_END) break;
        }
    }
    dir_free_all();
    return 0;
}
