// What eng_register_layers installs, lowest layer served first:
//   the variables:      the units' variable finder (unit_var_finder)
//   the printer:        the stack's trace print (stack_set_printer)
//   BASE:               the exit of the BASE menus (MENU_EXIT_BASE)
//   AMORT:              the exit of the AMORT and TABLE menus (MENU_EXIT_AMORT)
//   the matrix index:   the variable it holds and its position (var_set_index_hooks)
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
#include "display/plot.h"
#include "display/print_commands.h"
#include "equations/eqn_register.h"
#include "matrix/mat_editor.h"
#include "matrix/mat_index.h"
#include "matrix/solve_commands.h"
#include "memory/variables.h"

void eng_register_layers() {
    var_register();
    print_register();
    base_register();
    amort_register();
    mat_index_register();
    mat_editor_register();
    solve_register();
    eqn_register();
    plot_register();
}
