// The stack commands, the mode switches between the stacks and the level
// commands as rows of the stack table: both stack modes, LASTx and the lift
// state, and what the trace prints.
#include "stack_table_fixture.h"

namespace {

using stack_table::Row;
using stack_table::row_name;
using stack_table::StackTable;

// Every instantiation of the table, here and in other files, runs this.
TEST_P(StackTable, Row) {
    // A row reads: test name, stack before, command, argument, expected error, stack after, trace
    // mark, state before, state after. The rightmost stack value is X, and N: marks the dynamic
    // stack. In the states, lift means that stack lift is disabled, L= gives LASTx, and a signed
    // number stands for a flag set or cleared. So lastx_replaces_after_enter starts from 1 2 3 4
    // with L=7 and lift disabled, and expects 1 2 3 7 with lift enabled again. Trailing states may
    // be left out.
    stack_table::check_row(GetParam(), false);
    // The same row goes through both calls, so what it expects has to hold for either value of the
    // second argument. Rows that expect an error leave the stack after empty and carry the trace
    // mark '-'. That mark is not limited to errors: CLX, +/- on a matrix, and the switches 4STK
    // and NSTK succeed with it too.
    stack_table::check_row(GetParam(), true);
}

// clang-format off
// The four-level stack 1 2 3 4 reads T Z Y X.
const Row classic_rows[] = {
    {"clx_disables_lift", "1 2 3 4", "CLX", "", E_NONE, "1 2 3 0", '-', "", "lift"},
    {"enter_lifts_and_disables_lift", "1 2 3 4", "ENTER", "", E_NONE, "2 3 4 4", 'S', "", "lift"},
    {"enter_lifts_even_with_lift_disabled", "1 2 3 4", "ENTER", "", E_NONE, "2 3 4 4", 'S', "lift", "lift"},
    {"enter_grows_the_dynamic_stack", "N:4", "ENTER", "", E_NONE, "N:4 4", 'S', "", "lift"},
    {"swap", "1 2 3 4", "X<>Y", "", E_NONE, "1 2 4 3", 'X', "lift", "nolift"},
    {"roll_down", "1 2 3 4", "R\016", "", E_NONE, "4 1 2 3", 'X'},
    {"roll_up", "1 2 3 4", "R^", "", E_NONE, "2 3 4 1", 'X'},
    {"roll_down_one_value", "N:9", "R\016", "", E_NONE, "N:9", 'X'},
    {"roll_up_empty", "N:", "R^", "", E_NONE, "N:", 'X'},
    {"chs_real", "1 2 3 4", "+/-", "", E_NONE, "1 2 3 -4", 'X'},
    {"chs_unit", "1 2 3 5_m", "+/-", "", E_NONE, "1 2 3 -5_m", 'X'},
    {"chs_matrix_not_traced", "1 2 3 M1x2", "+/-", "", E_NONE, "1 2 3 M1x2", '-'},
    {"chs_string", "1 2 3 'A'", "+/-", "", E_ALPHA_DATA_IS_INVALID, "", '-'},
    {"chs_list", "1 2 3 L", "+/-", "", E_INVALID_TYPE, "", '-'},
    {"plus", "1 2 3 4", "+", "", E_NONE, "1 1 2 7", 'X', "", "L=4"},
    {"minus_is_y_minus_x", "1 2 3 4", "-", "", E_NONE, "1 1 2 -1", 'X', "", "L=4"},
    {"times", "1 2 3 4", "\001", "", E_NONE, "1 1 2 12", 'X', "", "L=4"},
    {"divide_is_y_over_x", "1 2 12 4", "\000", "", E_NONE, "1 1 2 3", 'X', "", "L=4"},
    {"divide_by_zero", "1 2 1 0", "\000", "", E_DIVIDE_BY_0, "", '-'},
    {"plus_of_a_string", "1 2 3 'A'", "+", "", E_ALPHA_DATA_IS_INVALID, "", '-'},
    {"lastx_lifts", "1 2 3 4", "LASTX", "", E_NONE, "2 3 4 7", 'X', "L=7", "L=7"},
    {"lastx_replaces_after_enter", "1 2 3 4", "LASTX", "", E_NONE, "1 2 3 7", 'X', "L=7 lift", "L=7 nolift"},
    {"complex_rect_join", "0 0 2 3", "COMPLEX", "", E_NONE, "0 0 0 c2:3", 'X', "", "L=3"},
    {"complex_rect_split", "0 0 0 c2:3", "COMPLEX", "", E_NONE, "0 0 2 3", 'X', "", "L=c2:3"},
    {"complex_polar_join_is_exact", "0 0 2 90", "COMPLEX", "", E_NONE, "0 0 0 c0:2", 'X', "+73", "L=90"},
    {"complex_polar_split", "0 0 0 c0:2", "COMPLEX", "", E_NONE, "0 0 2 90", 'X', "+73", "L=c0:2"},
    {"complex_polar_grad", "0 0 2 100", "COMPLEX", "", E_NONE, "0 0 0 c0:2", 'X', "+73 +42", "L=100"},
    {"complex_matrices_join", "0 0 M1x2 M1x2", "COMPLEX", "", E_NONE, "0 0 0 C1x2", 'X', "", "L=M1x2"},
    {"complex_matrix_split", "0 0 0 C2x1", "COMPLEX", "", E_NONE, "0 0 M2x1 M2x1", 'X', "", "L=C2x1"},
    {"complex_matrices_of_two_sizes", "0 0 M1x2 M2x1", "COMPLEX", "", E_DIMENSION_ERROR, "", '-'},
    {"complex_string_in_y", "0 0 'A' 1", "COMPLEX", "", E_ALPHA_DATA_IS_INVALID, "", '-'},
    {"complex_unit_in_rect", "0 0 1 5_m", "COMPLEX", "", E_INCONSISTENT_UNITS, "", '-'},
    {"complex_of_a_list", "0 0 0 L", "COMPLEX", "", E_INVALID_TYPE, "", '-'},
    // The dispatcher: -1 wants two values or one complex value.
    {"complex_one_real_on_the_dynamic_stack", "N:1", "COMPLEX", "", E_TOO_FEW_ARGUMENTS, "", '-'},
    {"complex_one_complex_on_the_dynamic_stack", "N:c4:5", "COMPLEX", "", E_NONE, "N:4 5", 'X', "", "L=c4:5"},
    {"complex_one_complex_matrix_on_the_dynamic_stack", "N:C1x1", "COMPLEX", "", E_NONE, "N:M1x1 M1x1", 'X', "", "L=C1x1"},
    {"complex_empty_dynamic_stack", "N:", "COMPLEX", "", E_TOO_FEW_ARGUMENTS, "", '-'},
    // More than four arguments never fit the four-level stack.
    {"six_arguments_on_four_levels", "1 2 3 4", "$N", "", E_TOO_FEW_ARGUMENTS, "", '-'},
    {"two_arguments_on_one_dynamic_level", "N:1", "+", "", E_TOO_FEW_ARGUMENTS, "", '-'},
};

// Levels count from X as 1, so PICK 3 on 1 2 3 4 copies the 2. UNPICK 2 first drops to 1 1 2 3 and
// then writes the old X into level 2, giving 1 1 4 3. On the dynamic stack the drop shortens the
// stack before the level is looked up, so UNPICK 2 on two values is a depth error. DUPN 3 would
// need six levels, hence an error on four levels and a doubled stack on the dynamic one. A count
// of 0 leaves the values alone for DROPN, DUPN and the rolls, but is Nonexistent for PICK and
// UNPICK.
const Row depth_rows[] = {
    // Four levels: drops fill the bottom with zeros, never with T.
    {"drop", "1 2 3 4", "DROP", "", E_NONE, "0 1 2 3", 'X'},
    {"dropn_2", "1 2 3 4", "DR\317PN", "2", E_NONE, "0 0 1 2", 'X'},
    {"dropn_4", "1 2 3 4", "DR\317PN", "4", E_NONE, "0 0 0 0", 'X'},
    {"dropn_0", "1 2 3 4", "DR\317PN", "0", E_NONE, "1 2 3 4", 'X'},
    {"dropn_5", "1 2 3 4", "DR\317PN", "5", E_STACK_DEPTH_ERROR, "", '-'},
    {"dup_lifts", "1 2 3 4", "DUP", "", E_NONE, "2 3 4 4", 'S', "lift", "nolift"},
    {"dupn_2", "1 2 3 4", "DUPN", "2", E_NONE, "3 4 3 4", 'S'},
    {"dupn_1_is_dup", "1 2 3 4", "DUPN", "1", E_NONE, "2 3 4 4", 'S'},
    {"dupn_0", "1 2 3 4", "DUPN", "0", E_NONE, "1 2 3 4", 'S'},
    {"dupn_3", "1 2 3 4", "DUPN", "3", E_STACK_DEPTH_ERROR, "", '-'},
    {"pick_3", "1 2 3 4", "PICK", "3", E_NONE, "2 3 4 2", 'X'},
    {"pick_1_copies_x", "1 2 3 4", "PICK", "1", E_NONE, "2 3 4 4", 'X'},
    {"pick_replaces_x_after_enter", "1 2 3 4", "PICK", "2", E_NONE, "1 2 3 3", 'X', "lift", "nolift"},
    {"pick_0", "1 2 3 4", "PICK", "0", E_NONEXISTENT, "", '-'},
    {"pick_5", "1 2 3 4", "PICK", "5", E_STACK_DEPTH_ERROR, "", '-'},
    // UNPICK drops with T duplicated, then level n takes the old X.
    {"unpick_2", "1 2 3 4", "UNPICK", "2", E_NONE, "1 1 4 3", 'S'},
    {"unpick_1", "1 2 3 4", "UNPICK", "1", E_NONE, "1 1 2 4", 'S'},
    {"unpick_4", "1 2 3 4", "UNPICK", "4", E_NONE, "4 1 2 3", 'S'},
    {"unpick_0", "1 2 3 4", "UNPICK", "0", E_NONEXISTENT, "", '-'},
    {"unpick_5", "1 2 3 4", "UNPICK", "5", E_STACK_DEPTH_ERROR, "", '-'},
    {"roll_down_3", "1 2 3 4", "R\016N", "3", E_NONE, "1 4 2 3", 'X'},
    {"roll_up_3", "1 2 3 4", "R^N", "3", E_NONE, "1 3 4 2", 'X'},
    {"roll_up_4_is_roll_up", "1 2 3 4", "R^N", "4", E_NONE, "2 3 4 1", 'X'},
    {"roll_down_1", "1 2 3 4", "R\016N", "1", E_NONE, "1 2 3 4", 'X'},
    {"roll_down_0", "1 2 3 4", "R\016N", "0", E_NONE, "1 2 3 4", 'X'},
    {"roll_up_0", "1 2 3 4", "R^N", "0", E_NONE, "1 2 3 4", 'X'},
    {"roll_up_1", "1 2 3 4", "R^N", "1", E_NONE, "1 2 3 4", 'X'},
    {"roll_down_5", "1 2 3 4", "R\016N", "5", E_STACK_DEPTH_ERROR, "", '-'},
    {"depth_four", "1 2 3 4", "DEPTH", "", E_NONE, "2 3 4 4", 'X'},
    {"4stk_on_four_levels", "1 2 3 4", "4STK", "", E_NONE, "1 2 3 4", '-'},
    {"nstk", "1 2 3 4", "NSTK", "", E_NONE, "N:1 2 3 4", '-', "", "+80"},
    {"l4stk_from_the_keyboard", "1 2 3 4", "L4STK", "", E_RESTRICTED_OPERATION, "", '-'},
    {"lnstk_from_the_keyboard", "N:1", "LNSTK", "", E_RESTRICTED_OPERATION, "", '-'},

    // The dynamic stack.
    {"dyn_drop", "N:1 2", "DROP", "", E_NONE, "N:1", 'X'},
    {"dyn_drop_last", "N:1", "DROP", "", E_NONE, "N:", 'X'},
    {"dyn_drop_empty", "N:", "DROP", "", E_TOO_FEW_ARGUMENTS, "", '-'},
    {"dyn_dropn_2", "N:1 2 3", "DR\317PN", "2", E_NONE, "N:1", 'X'},
    {"dyn_dropn_4", "N:1 2 3", "DR\317PN", "4", E_STACK_DEPTH_ERROR, "", '-'},
    {"dyn_dup", "N:5", "DUP", "", E_NONE, "N:5 5", 'S'},
    {"dyn_dup_empty", "N:", "DUP", "", E_TOO_FEW_ARGUMENTS, "", '-'},
    {"dyn_dupn_3_doubles", "N:1 2 3", "DUPN", "3", E_NONE, "N:1 2 3 1 2 3", 'S'},
    {"dyn_dupn_2", "N:1 2 3", "DUPN", "2", E_NONE, "N:1 2 3 2 3", 'S'},
    {"dyn_dupn_4", "N:1 2 3", "DUPN", "4", E_STACK_DEPTH_ERROR, "", '-'},
    {"dyn_dupn_0", "N:1", "DUPN", "0", E_NONE, "N:1", 'S'},
    {"dyn_pick_3", "N:1 2 3", "PICK", "3", E_NONE, "N:1 2 3 1", 'X'},
    {"dyn_pick_4", "N:1 2 3", "PICK", "4", E_STACK_DEPTH_ERROR, "", '-'},
    {"dyn_pick_by_magnitude", "N:5 6 -2.7 9", "PICK", "IND ST Y", E_NONE, "N:5 6 -2.7 9 -2.7", 'X'},
    {"dyn_dupn_huge_count", "N:1 1e300", "DUPN", "IND ST X", E_STACK_DEPTH_ERROR, "", '-'},
    {"dyn_dropn_huge_count", "N:1 -1e300", "DR\317PN", "IND ST X", E_STACK_DEPTH_ERROR, "", '-'},
    {"dyn_pick_of_a_name", "N:1 'AB'", "PICK", "IND ST X", E_ALPHA_DATA_IS_INVALID, "", '-'},
    {"dyn_pick_of_a_missing_register", "N:1", "PICK", "IND 99", E_SIZE_ERROR, "", '-'},
    {"dyn_unpick_2", "N:1 2 3", "UNPICK", "2", E_NONE, "N:3 2", 'S'},
    {"dyn_unpick_1", "N:1 2 3", "UNPICK", "1", E_NONE, "N:1 3", 'S'},
    {"dyn_unpick_beyond", "N:1 2", "UNPICK", "2", E_STACK_DEPTH_ERROR, "", '-'},
    {"dyn_roll_down_3", "N:1 2 3 4", "R\016N", "3", E_NONE, "N:1 4 2 3", 'X'},
    {"dyn_roll_up_3", "N:1 2 3 4", "R^N", "3", E_NONE, "N:1 3 4 2", 'X'},
    {"dyn_roll_up_5", "N:1 2 3 4", "R^N", "5", E_STACK_DEPTH_ERROR, "", '-'},
    {"dyn_depth_empty", "N:", "DEPTH", "", E_NONE, "N:0", 'X'},
    {"dyn_depth", "N:7 8", "DEPTH", "", E_NONE, "N:7 8 2", 'X'},
    {"dyn_depth_replaces_after_enter", "N:7 8", "DEPTH", "", E_NONE, "N:7 2", 'X', "lift", "nolift"},
    {"dyn_4stk_pads_with_zeros", "N:1 2", "4STK", "", E_NONE, "0 0 1 2", '-', "", "-80"},
    {"dyn_4stk_empty", "N:", "4STK", "", E_NONE, "0 0 0 0", '-', "", "-80"},
    {"dyn_4stk_keeps_the_top_four", "N:1 2 3 4 5 6", "4STK", "", E_NONE, "3 4 5 6", '-', "", "-80"},
    {"dyn_nstk", "N:1", "NSTK", "", E_NONE, "N:1", '-', "", "+80"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Classic, StackTable, ::testing::ValuesIn(classic_rows), row_name);
// Runs the same TEST_P body over the second list, under a prefix of its own because googletest
// tells the instantiations of a suite apart by it. The suffixes that row_name returns must be
// unique within one instantiation and consist of letters, digits and underscores, which is the
// form the first field of the rows is written in.
INSTANTIATE_TEST_SUITE_P(Depth, StackTable, ::testing::ValuesIn(depth_rows), row_name);

}  // namespace
