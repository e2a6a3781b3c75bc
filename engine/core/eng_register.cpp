// What eng_register_layers installs, lowest layer served first:
//   the flag register:  the numbers' view of its bytes (number_flags_bind)
//   the display:        its rows and columns for the SHOW view of a number
//                       (real_format_bind_screen)
//   the variables:      the units' variable finder (unit_var_finder)
//   BASE:               the exit of the BASE menus (MENU_EXIT_BASE)
//   AMORT:              the exit of the AMORT and TABLE menus (MENU_EXIT_AMORT)
//   the matrix editor:  the editor menu's exit (MENU_EXIT_MATRIX_EDITOR)
//   the solver and integrator: their variable menus' and the limits menu's
//                       exits (MENU_EXIT_SOLVER, _INTEG, _INTEG_LIMITS)
//   the equation list:  a key screen (keys, repeat, timer)
//   the plot:           a key screen (keys, repeat), the exits of its
//                       parameter and plot menus (MENU_EXIT_PLOT_PARAM, _PLOT)
// The key screens are walked in this order: the equation list before the plot.
#include "core/eng_register.h"

#include "commands/base_commands.h"
#include "commands/finance.h"
#include "display/disp_bitmap.h"
#include "display/plot.h"
#include "equations/eqn_register.h"
#include "matrix/mat_editor.h"
#include "matrix/solve_commands.h"
#include "memory/flags.h"
#include "memory/variables.h"

void eng_register_layers() {
    flag_bind_numbers();
    disp_bind_numbers();
    var_register();
    base_register();
    amort_register();
    mat_editor_register();
    solve_register();
    eqn_register();
    plot_register();
}
