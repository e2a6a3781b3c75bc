// The one place that installs every area's command handlers.  A module that
// implements commands exports a list of {command, handler} pairs and adds
// one line here; commands left out keep answering "Not Yet Implemented"
// (tests/core/test_command_table.cpp lists them).
#include "core/command_table.h"
#include "commands/alpha_commands.h"
#include "commands/item_commands.h"
#include "commands/compare_commands.h"
#include "commands/flag_commands.h"
#include "commands/mode_commands.h"
#include "commands/base_commands.h"
#include "commands/date_commands.h"
#include "commands/program_control.h"
#include "commands/string_commands.h"
#include "commands/flag_values.h"
#include "commands/hyperbolic.h"
#include "commands/log_functions.h"
#include "commands/num_functions.h"
#include "commands/probability.h"
#include "commands/trig_functions.h"
#include "commands/program_extensions.h"
#include "commands/clear_commands.h"
#include "commands/finance.h"
#include "commands/tvm_menu.h"
#include "display/disp_geometry_commands.h"
#include "commands/stack_commands.h"
#include "commands/stack_depth_commands.h"
#include "commands/stat_commands.h"
#include "commands/storage_commands.h"
#include "core/program_edit.h"
#include "display/graphics_commands.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "display/print_commands.h"
#include "equations/eqn_commands.h"
#include "matrix/mat_commands.h"
#include "matrix/mat_editor.h"
#include "matrix/mat_index.h"
#include "numbers/dir_commands.h"
#include "numbers/unit_commands.h"

// Fills the handler fields of the command table, one list per call. A second run changes nothing,
// because a pair whose handler is already in place is accepted. After command_reset_handlers this
// call brings the same bindings back. A different handler bound beforehand, such as a test's
// double, stays, since command_bind_handlers replaces only the default.
void command_bind_all_handlers() {
    // The count travels with each list because the pairs have no end mark, unlike the alias table,
    // which stops at command -1.
    command_bind_handlers(menu_command_bindings, menu_command_binding_count);
    command_bind_handlers(menu_user_command_bindings, menu_user_command_binding_count);
    command_bind_handlers(graphics_command_bindings, graphics_command_binding_count);
    command_bind_handlers(program_control_bindings, program_control_binding_count);
    command_bind_handlers(unit_command_bindings, unit_command_binding_count);
    command_bind_handlers(geometry_command_bindings, geometry_command_binding_count);
    command_bind_handlers(dir_command_bindings, dir_command_binding_count);
    // Pairs are judged one by one: a number outside 0 to 569 or a null handler skips that pair,
    // and the rest of its list is still bound.
    command_bind_handlers(stack_command_bindings, stack_command_binding_count);
    command_bind_handlers(storage_command_bindings, storage_command_binding_count);
    command_bind_handlers(program_edit_bindings, program_edit_binding_count);
    command_bind_handlers(trig_command_bindings, trig_command_binding_count);
    command_bind_handlers(log_command_bindings, log_command_binding_count);
    command_bind_handlers(hyperbolic_command_bindings, hyperbolic_command_binding_count);
    command_bind_handlers(num_function_bindings, num_function_binding_count);
    command_bind_handlers(probability_command_bindings, probability_command_binding_count);
    command_bind_handlers(flag_value_bindings, flag_value_binding_count);
    command_bind_handlers(print_command_bindings, print_command_binding_count);
    // Order matters only when two lists name one command with different handlers: the earlier call
    // keeps the entry and the later pair is refused. A new line can therefore go anywhere as long
    // as its commands are claimed nowhere else.
    command_bind_handlers(program_extension_bindings, program_extension_binding_count);
    command_bind_handlers(clear_command_bindings, clear_command_binding_count);
    command_bind_handlers(finance_command_bindings, finance_command_binding_count);
    command_bind_handlers(tvm_menu_bindings, tvm_menu_binding_count);
    command_bind_handlers(alpha_command_bindings, alpha_command_binding_count);
    command_bind_handlers(string_command_bindings, string_command_binding_count);
    command_bind_handlers(item_command_bindings, item_command_binding_count);
    command_bind_handlers(mode_command_bindings, mode_command_binding_count);
    command_bind_handlers(flag_command_bindings, flag_command_binding_count);
    // A list cannot give a handler to a command whose table entry holds null; the entry stays
    // null, since the key paths handle those commands themselves.
    command_bind_handlers(stack_depth_command_bindings, stack_depth_command_binding_count);
    command_bind_handlers(compare_command_bindings, compare_command_binding_count);
    command_bind_handlers(base_command_bindings, base_command_binding_count);
    command_bind_handlers(date_command_bindings, date_command_binding_count);
    command_bind_handlers(stat_command_bindings, stat_command_binding_count);
    command_bind_handlers(mat_command_bindings, mat_command_binding_count);
    command_bind_handlers(mat_index_bindings, mat_index_binding_count);
    command_bind_handlers(mat_editor_bindings, mat_editor_binding_count);
    // Once this last list is in, an entry that no list has claimed still points to
    // cmd_not_yet_implemented, which is how command_has_default_handler recognizes it.
    command_bind_handlers(eqn_command_bindings, eqn_command_binding_count);
}
