#include "core/eng.h"
#include "core/command_arg.h"
#include "core/exec.h"

#include "display/disp_bitmap.h"
#include "display/disp_program.h"
#include "display/menu_levels.h"

int input_active = 0;
char input_prompt_text[22];
int input_prompt_len = 0;
CommandArg input_arg;

bool eng_alpha_menu_active() {
    int id = menu_top_id();
    return id >= 0 && id <= 20;
}

// The run-indicator column and the program-line row of the display join
// here with the display's redisplay.
void eng_set_running(bool running) {
    if (running == exec_running) return;
    exec_running = running;
    if (running) {
        input_active = 0;
        disp_set_run_col(-2);   // the indicator starts in column 2 of a cleared row 0
        disp_move_prgm_row(1);
    }
    eng_update_annunciators({.run = running ? 1 : 0});
}

bool shift_state = false;

void eng_set_shift(bool on) {
    shift_state = on;
    eng_update_annunciators({.shift = on ? 1 : 0});
}
