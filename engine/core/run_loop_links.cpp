// Stand-ins behind run_loop_links.h.  exec_invoke and exec_handle_result
// stand in for command invocation and result handling, the others for the
// key dispatch by mode, key up, the equation editor, the plot screen and
// the display.
#include "core/run_loop_links.h"

#include "core/command_table.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/program.h"
#include "core/program_code.h"
#include "core/program_links.h"
#include "core/run_loop.h"
#include "numbers/flags.h"

int pending_command = -1;
int run_stub_dispatched[RUN_STUB_LOG];
int run_stub_dispatch_count = 0;
int run_stub_redraws = 0;
int run_stub_beeps = 0;

ErrorCode exec_invoke(int command, CommandArg *arg) {
    if (!command_is_valid(command) || command_table[command].handler == nullptr) return E_INTERNAL_ERROR;
    return command_table[command].handler(arg);
}

int exec_handle_result(ErrorCode code) {
    if (code == E_RUN) {
        if (!exec_program_running()) eng_set_running(true);
        code = E_NONE;
    }
    if (code == E_NONE || code == E_YES || code == E_NO || code == E_STOP)
        flag_bytes[30] = lift_disable_pending ? 1 : 0;
    if (!exec_program_running()) {
        if (code != E_NONE && code != E_STOP) prog_show_error(code);
        return 0;
    }
    if (code == E_NO) {
        const ProgramEntry *e = prog_current();
        int at = prog_pos.offset < 0 ? 0 : prog_pos.offset;
        if (e != nullptr && at < e->code_length && !prog_code_is_end(e->code + at))
            prog_pos.offset = at + prog_code_line_length(e->code + at);
        return 1;
    }
    if (code == E_NONE || code == E_YES) return 1;
    if (code == E_STOP) {
        const ProgramEntry *e = prog_current();
        if (e == nullptr || prog_pos.offset >= e->code_length) prog_pos.offset = -1;
    } else {
        prog_pos.offset = exec_step_offset;
        prog_show_error(code);
    }
    eng_set_running(false);
    return 0;
}

void key_dispatch_keydown(int key, bool shift, int *repeat) {
    if (run_stub_dispatch_count < RUN_STUB_LOG) run_stub_dispatched[run_stub_dispatch_count++] = shift ? -key : key;
    *repeat = 0;
}

bool eng_keyup() { return false; }
int eqn_keydown(int, int *) { return 0; }
bool plot_screen_shown() { return false; }
bool plot_handle_key(int, int *) { return false; }
int key_command_to_key(int) { return 0; }
void run_redraw() { run_stub_redraws++; }
void run_beep() { run_stub_beeps++; }

void run_stub_reset() {
    run_stub_dispatch_count = 0;
    run_stub_redraws = 0;
    run_stub_beeps = 0;
    pending_command = -1;
}
