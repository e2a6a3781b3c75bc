// Memory clear: every default a fresh calculator shows.  Start-up calls it
// whenever no state file could be loaded; a state file that loads
// overwrites what is set here.
#include <cstring>

#include "core/state.h"

#include "commands/finance.h"
#include "core/clipboard.h"
#include "core/eng.h"
#include "core/entry.h"
#include "core/exec.h"
#include "core/key_menus.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/rtn.h"
#include "core/run_loop.h"
#include "display/disp_bitmap.h"
#include "display/disp_geometry_commands.h"
#include "display/disp_prompt.h"
#include "display/disp_toggles.h"
#include "display/menu_levels.h"
#include "display/menu_user.h"
#include "display/plot.h"
#include "matrix/mat_index.h"
#include "memory/alpha.h"
#include "numbers/base.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/random_hms.h"
#include "memory/reg_access.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"

static void clear_stack() {
    stack_free_all();
    uint8_t dynamic = flag_byte(FLAG_DYNAMIC_STACK);
    flag_clear(FLAG_DYNAMIC_STACK);   // four zero levels whatever the mode was
    stack_init();
    flag_put(FLAG_DYNAMIC_STACK, dynamic);
    alpha_clear();
}

static void make_home() {
    dir_free_all();
    rtn_forget_stop_and_markers();
    if (!dir_make_roots()) return;
    // A store that finds no room leaves the value with us.
    if (RealMatrixValue *regs = val_new_real_matrix(25, 1))
        if (var_store("REGS", 4, regs, false, false) != E_NONE) val_free(regs);
    // HOME's one empty program, made as GTO .. makes one (dir_make_roots left
    // HOME current); while loading, nothing else about the position changes.
    bool loading = prog_state().loading;
    prog_set_loading(true);
    prog_goto_new_program(true);
    prog_set_loading(loading);
}

static void clear_editor() {
    mat_index_clear_all();
}

// Everything a key in progress leaves behind: no entry, command or prompt
// of a fresh calculator survives.
static void clear_keyboard_state() {
    keys_clear_entry_state();
    clear_editor();
    eng_input_clear();
    exec_set_last_error(E_NONE);
    exec_set_custom_text("", 0);
    key_queue_clear();
    key_trace_reset();
    random_set_seed(RandomState{0, 0});
    state_held_reset();
    plot_reset();
    fin_amort_reset();
}

static void set_default_flags() {
    const char *separators = clip_separators();
    flag_set_defaults(separators[0] == ',', host_locale_date_order());
}

namespace {
constexpr int UPPER_STEP_SLOTS = 4;
void (*upper_steps[UPPER_STEP_SLOTS])() = {};
int upper_step_count = 0;
}  // namespace

bool state_on_memory_clear(void (*clear)()) {
    for (int i = 0; i < upper_step_count; i++)
        if (upper_steps[i] == clear) return true;
    if (clear == nullptr || upper_step_count == UPPER_STEP_SLOTS) return false;
    upper_steps[upper_step_count++] = clear;
    return true;
}

int state_memory_clear_step_count() { return upper_step_count; }

void state_forget_memory_clear_steps() {
    for (int i = 0; i < upper_step_count; i++) upper_steps[i] = nullptr;
    upper_step_count = 0;
}

static void clear_modes() {
    keys_clear_modes();
    menu_clear_levels();
    exec_set_running_flag(false);
    run_end_getkey();
    run_end_pause();
    rtn_clear_level0_lift();
    disp_set_prgm_row(0);
    menu_clear_varmenu();
    menu_forget_varmenu_rows();
    menu_set_more_rows(false);
    sigma_block_reset();
    disp_set_run_col(-1);
    disp_set_clock_24h(host_locale_24h_clock());
    base_reset_word_size();
    disp_reset_layout();
}

void state_memory_clear(int reason) {
    clear_stack();
    make_home();
    clear_keyboard_state();
    set_default_flags();
    clear_modes();
    for (int i = 0; i < upper_step_count; i++) upper_steps[i]();
    if (disp_is_ready()) disp_clear();
    menu_clear_custom();
    menu_clear_prog_menu();
    static const char *const reasons[] = {"Memory Clear", "State File Corrupt", "State File Too New",
                                          "Insufficient Memory"};
    if (reason >= 0 && reason <= 3 && disp_is_ready()) {
        const char *text = reasons[reason];
        int length = 0;
        while (text[length]) length++;
        disp_show_message(0, text, length, false);
    }
}
