// Stand-ins behind run_loop_links.h: the key dispatch by mode, key up, the
// equation editor, the plot screen and the display.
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
