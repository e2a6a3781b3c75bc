#include "core/eng.h"
#include "core/command_arg.h"
#include "core/exec.h"

#include "display/disp_bitmap.h"
#include "display/disp_program.h"
#include "display/menu_levels.h"

#include <cstring>

#include "core/key_state_own.h"

namespace eng_detail {
InputPrompt input;
}

void eng_input_begin(const CommandArg &arg, const char *prompt, int length) {
    eng_detail::input.arg = arg;
    std::memcpy(eng_detail::input.text, prompt, static_cast<size_t>(length));
    eng_detail::input.length = length;
    eng_detail::input.active = 1;
}

void eng_input_clear() {
    eng_detail::input.active = 0;
    eng_detail::input.length = 0;
    eng_detail::input.arg = CommandArg{};
}

bool eng_alpha_menu_active() {
    int id = menu_top_id();
    return id >= 0 && id <= 20;
}

// The run-indicator column and the program-line row of the display join
// here with the display's redisplay.
void eng_set_running(bool running) {
    if (running == exec_state().exec_running) return;
    exec_set_running_flag(running);
    if (running) {
        eng_detail::input.active = 0;
        disp_set_run_col(-2);   // the indicator starts in column 2 of a cleared row 0
        disp_move_prgm_row(1);
    }
    eng_update_annunciators({.run = running ? 1 : 0});
}

