// What eng_register_layers installs, lowest layer served first:
//   the flag register:  the numbers' view of its bytes (number_flags_bind)
//   the display:        its rows and columns for the SHOW view of a number
//                       (real_format_bind_screen)
//   the arithmetic:     the matrix product and linear solution (ArithMatrixOps)
//   the values:         the release and freeing of equation records (ValEquationOps)
//   the variables:      the units' variable finder (unit_var_finder)
//   the display:        the core's display calls: the message, the variable
//                       menu keys, redraw, beep, SHOW (core_set_display_calls)
//   the printer:        the stack's trace print (stack_set_printer)
//   BASE:               the exit of the BASE menus (MENU_EXIT_BASE)
//   AMORT:              the exit of the AMORT and TABLE menus (MENU_EXIT_AMORT)
//   the matrix index:   the variable it holds and its position (var_set_index_hooks)
//   the matrix editor:  the editor menu's exit (MENU_EXIT_MATRIX_EDITOR)
//   the solver and integrator: their variable menus' and the limits menu's
//                       exits (MENU_EXIT_SOLVER, _INTEG, _INTEG_LIMITS), the
//                       engines behind RTN_MARKER_SOLVER and _INTEG, the
//                       solver's "program freed" notice, its part of memory
//                       clear (state_on_memory_clear)
//   the equations:      the list as a key screen (keys, repeat, timer,
//                       drawing, copy and paste, typed text), the list's door
//                       for the menus and the catalog (key_set_equation_list),
//                       their part of memory clear, the editor behind
//                       RTN_MARKER_EQN_EDITOR, the line map of a failing line
//                       (exec_set_equation_lines), directory 1's reference
//                       counts (dir_set_equation_refs)
//   the plot:           a key screen (keys, repeat), the exits of its
//                       parameter and plot menus (MENU_EXIT_PLOT_PARAM, _PLOT),
//                       the renderer behind RTN_MARKER_PLOT (re-entry, abandon)
// The key screens are walked in this order: the equation list before the plot.
#include "core/eng_register.h"

#include "commands/base_commands.h"
#include "commands/finance.h"
#include "display/disp_bitmap.h"
#include "display/disp_register.h"
#include "display/plot.h"
#include "equations/eqn_data.h"
#include "display/print_commands.h"
#include "equations/eqn_register.h"
#include "matrix/linalg.h"
#include "matrix/mat_editor.h"
#include "matrix/mat_index.h"
#include "matrix/solve_commands.h"
#include "memory/flags.h"
#include "memory/variables.h"

void eng_register_layers() {
    flag_bind_numbers();
    disp_bind_numbers();
    linalg_register();
    eqn_values_register();
    var_register();
    disp_register();
    print_register();
    base_register();
    amort_register();
    mat_index_register();
    mat_editor_register();
    solve_register();
    eqn_register();
    plot_register();
}
