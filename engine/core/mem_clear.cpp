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
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "matrix/mat_index.h"
#include "matrix/solve_state.h"
#include "numbers/alpha.h"
#include "numbers/base.h"
#include "numbers/directory.h"
#include "numbers/flags.h"
#include "numbers/mem.h"
#include "numbers/random_hms.h"
#include "numbers/reg_access.h"
#include "numbers/stack.h"
#include "numbers/value.h"
#include "numbers/variables.h"
#include "vornak_engine.h"

static void clear_stack() {
    stack_free_all();
    uint8_t dynamic = flag_bytes[FLAG_DYNAMIC_STACK];
    flag_bytes[FLAG_DYNAMIC_STACK] = 0;   // four zero levels whatever the mode was
    stack_init();
    flag_bytes[FLAG_DYNAMIC_STACK] = dynamic;
    alpha_length = 0;
}

static void make_home() {
    dir_free_all();
    stop_level = -1;
    solver_marker_active = integ_marker_active = plot_marker_active = false;
    if (!dir_make_roots()) return;
    // A store that finds no room leaves the value with us.
    if (RealMatrixValue *regs = val_new_real_matrix(25, 1))
        if (var_store("REGS", 4, regs, false, false) != E_NONE) val_free(regs);
    // HOME's one empty program, made as GTO .. makes one (dir_make_roots left
    // HOME current); while loading, nothing else about the position changes.
    bool loading = prog_loading;
    prog_loading = true;
    prog_goto_new_program(true);
    prog_loading = loading;
}

static void clear_editor() {
    index_target_mode = 0;
    val_free(index_held_value);
    index_held_value = nullptr;
    index_target_length = 0;
    index_row = index_column = 0;
    mem_free(index_list_path);
    index_list_path = nullptr;
    index_list_path_count = 0;
    index_return_menu = -1;
    edit_element_shown = false;
    list_view_top = index_view_left_column = -1;
}

// Everything a key in progress leaves behind: no entry, command or prompt
// of a fresh calculator survives.
static void clear_keyboard_state() {
    pending_command = PENDING_NONE;
    pending_arg = CommandArg{};
    xeq_from_catalog = false;
    pending_saved_offset = -1;
    pending_saved_row = 0;
    arg_entry_type = 0;
    // A load that failed part way may have left any value here; the next
    // save writes arg_entry_length bytes of arg_entry_text.
    arg_entry_command = -1;
    arg_entry_ind = arg_entry_name_mode = false;
    arg_entry_length = arg_entry_max_digits = arg_entry_number = 0;
    std::memset(arg_entry_text, 0, sizeof arg_entry_text);
    prgm_text_length = 0;
    entry_length = 0;
    entry_unit_pos = -1;
    entry_value = real_from_int(0);
    clear_editor();
    input_active = 0;
    input_prompt_len = 0;
    input_arg = CommandArg{};
    last_error = E_NONE;
    custom_error_length = 0;
    base_keys_active = false;
    trace_number_pending = false;
    key_queue_clear();
    key_trace_reset();
    RanSeed = RandomState{0, 0};
    state_held_reset();
    plot_reset();
    fin_amort_reset();
}

static void set_default_flags() {
    const char *separators = clip_separators();
    flag_set_defaults(separators[0] == ',', host_locale_date_order());
}

static void clear_modes() {
    confirm_clear_all = arg_entry_active = alpha_entry_active = false;
    shift_state = false;
    number_entry = 0;
    menu_clear_levels();
    exec_running = false;
    getkey_waiting = pse_active = false;
    lift_flag_level0 = false;
    var_menu_last_key = false;
    eqn_forget_list_context();
    disp_set_prgm_row(0);
    menu_clear_varmenu();
    menu_forget_varmenu_rows();
    menu_set_more_rows(false);
    SigmaRegStart = 11;
    disp_set_run_col(-1);
    disp_set_clock_24h(host_locale_24h_clock());
    base_word_size = 36;
    disp_reset_layout();
}

void state_memory_clear(int reason) {
    clear_stack();
    make_home();
    clear_keyboard_state();
    set_default_flags();
    clear_modes();
    solve_clear_state();
    eqn_reset();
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
