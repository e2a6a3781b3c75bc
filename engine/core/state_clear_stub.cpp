// Stand-in for memory clear until the real one joins: empties the stack, the
// directory tree, program memory and ALPHA and sets the flags to their
// defaults, through the storage modules' own functions.
#include "core/program.h"
#include "core/program_links.h"
#include "core/state.h"
#include "display/menu_user.h"
#include "equations/eqn_state.h"
#include "matrix/mat_index.h"
#include "matrix/solve_state.h"
#include "numbers/alpha.h"
#include "numbers/directory.h"
#include "numbers/flags.h"
#include "numbers/mem.h"
#include "numbers/stack.h"
#include "numbers/value.h"

int state_clear_stub_reason = -1;   // the last reason given, -1 none

void state_memory_clear(int reason) {
    state_clear_stub_reason = reason;
    const bool was_loading = prog_loading;
    prog_loading = true;
    // values first: they may share the equation records of directory 1
    stack_free_all();
    solve_clear_state();
    eqn_state_reset();
    val_free(state_held.plot_value);
    val_free(varmenu_equation);
    varmenu_equation = nullptr;
    state_held = StateHeldFields{};
    val_free(index_held_value);
    index_held_value = nullptr;
    mem_free(index_list_path);
    index_list_path = nullptr;
    index_list_path_count = 0;
    index_target_mode = 0;
    dir_free_all();
    alpha_length = 0;
    flag_set_defaults(false, 0);
    stack_init();
    if (dir_make_roots()) prog_goto_new_program(true);
    prog_loading = was_loading;
}
