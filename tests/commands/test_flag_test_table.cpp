// The flag commands and the tests as rows of the stack table: a test answers
// Yes or No, leaves the stack as it was and hands on the lift state as any
// successful command does; refused flags and unsuitable values change nothing.
#include "stack_table_fixture.h"

#include "core/rtn.h"

namespace {

using stack_table::Row;
using stack_table::row_name;
using stack_table::StackTable;

// The rows run through the one StackTable.Row of test_stack_table.cpp.

// clang-format off
const Row flag_rows[] = {
    {"sf", "1 2 3 4", "SF", "1", E_NONE, "1 2 3 4", '-', "-1", "+1"},
    {"cf", "1 2 3 4", "CF", "1", E_NONE, "1 2 3 4", '-', "+1", "-1"},
    {"fs_set", "1 2 3 4", "FS\077", "1", E_YES, "1 2 3 4", '-', "+1", "+1"},
    {"fs_clear", "1 2 3 4", "FS\077", "1", E_NO, "1 2 3 4", '-', "-1", "-1"},
    {"fc_set", "1 2 3 4", "FC\077", "1", E_NO, "1 2 3 4", '-', "+1"},
    {"fc_clear", "1 2 3 4", "FC\077", "1", E_YES, "1 2 3 4", '-', "-1"},
    {"fsc_set_clears", "1 2 3 4", "FS\077C", "1", E_YES, "1 2 3 4", '-', "+1", "-1"},
    {"fsc_clear", "1 2 3 4", "FS\077C", "1", E_NO, "1 2 3 4", '-', "-1", "-1"},
    {"fcc_set_clears", "1 2 3 4", "FC\077C", "1", E_NO, "1 2 3 4", '-', "+1", "-1"},
    {"fcc_clear", "1 2 3 4", "FC\077C", "1", E_YES, "1 2 3 4", '-', "-1", "-1"},
    {"fs_99", "1 2 3 4", "FS\077", "99", E_YES, "1 2 3 4", '-', "+99"},
    // the system flags are read-only, but tests read them
    {"sf_36", "1 2 3 4", "SF", "36", E_RESTRICTED_OPERATION, "", '-'},
    {"cf_80", "1 2 3 4", "CF", "80", E_RESTRICTED_OPERATION, "", '-'},
    {"fsc_40", "1 2 3 4", "FS\077C", "40", E_RESTRICTED_OPERATION, "", '-'},
    {"fcc_73", "1 2 3 4", "FC\077C", "73", E_RESTRICTED_OPERATION, "", '-'},
    {"cf_45_computed", "1 2 3 4", "CF", "45", E_RESTRICTED_OPERATION, "", '-'},
    {"fs_36", "1 2 3 4", "FS\077", "36", E_YES, "1 2 3 4", '-', "+36"},
    {"fc_80_four_levels", "1 2 3 4", "FC\077", "80", E_YES, "1 2 3 4", '-'},
    {"fs_80_dynamic", "N:1", "FS\077", "80", E_YES, "N:1", '-'},
    {"fs_45_no_solver", "1 2 3 4", "FS\077", "45", E_NO, "1 2 3 4", '-', "+45"},
    // the order of the refusals
    {"sf_100", "1 2 3 4", "SF", "100", E_NONEXISTENT, "", '-'},
    {"fs_100", "1 2 3 4", "FS\077", "100", E_NONEXISTENT, "", '-'},
    {"sf_st_x", "1 2 3 4", "SF", "ST X", E_NONEXISTENT, "", '-'},
    {"fs_st_l", "1 2 3 4", "FS\077", "ST L", E_NONEXISTENT, "", '-'},
    {"sf_ind_x", "1 2 3 5", "SF", "IND ST X", E_NONE, "1 2 3 5", '-', "-5", "+5"},
    {"sf_ind_by_magnitude", "1 2 3 -3.9", "SF", "IND ST X", E_NONE, "1 2 3 -3.9", '-', "-3", "+3"},
    {"sf_ind_name", "1 2 3 'AB'", "SF", "IND ST X", E_ALPHA_DATA_IS_INVALID, "", '-'},
    {"sf_ind_36", "1 2 3 36", "SF", "IND ST X", E_RESTRICTED_OPERATION, "", '-'},
    {"sf_ind_100", "1 2 3 100.5", "SF", "IND ST X", E_NONEXISTENT, "", '-'},
    {"sf_ind_missing_register", "1 2 3 4", "SF", "IND 99", E_SIZE_ERROR, "", '-'},
    {"sf_ind_register", "1 2 3 4", "SF", "IND 5", E_NONE, "1 2 3 4", '-', "R5=7 -7", "+7"},
    {"sf_ind_variable", "1 2 3 4", "FS\077", "IND 'N'", E_YES, "1 2 3 4", '-', "N=12 +12"},
    // flag 30 is the lift state itself
    {"sf_30_keeps_lift_disabled", "1 2 3 4", "SF", "30", E_NONE, "1 2 3 4", '-', "", "lift +30"},
    {"cf_30", "1 2 3 4", "CF", "30", E_NONE, "1 2 3 4", '-', "lift", "nolift"},
    {"a_test_enables_lift", "1 2 3 4", "FS\077", "1", E_NO, "1 2 3 4", '-', "lift", "nolift"},
};

// Stacks are written from the deepest level to X, so "1 2 5 3" with X<Y asks 3 < 5 and answers
// Yes. Units are converted first (500_cm equals 5_m), and a plain zero compares with any unit used
// here. Units that do not match make two values unequal, but are an error for an order test, which
// has no answer to give. DIM? and TYPE? differ from the rest: they return E_NONE, replace X and
// keep the old X in LASTx. DIM? of a 2x3 matrix pushes one level more than it takes, so "1 2 3
// M2x3" becomes "2 3 2 3" and the 1 is lost.
const Row test_rows[] = {
    {"x_eq_0_zero", "1 2 3 0", "X=0\077", "", E_YES, "1 2 3 0", '-'},
    {"x_eq_0_negative_zero", "1 2 3 -0", "X=0\077", "", E_YES, "1 2 3 -0", '-'},
    {"x_eq_0_zero_kg", "1 2 3 0_kg", "X=0\077", "", E_YES, "1 2 3 0_kg", '-'},
    {"x_lt_0_minus_5_m", "1 2 3 -5_m", "X<0\077", "", E_YES, "1 2 3 -5_m", '-'},
    {"x_eq_0_string", "1 2 3 'A'", "X=0\077", "", E_ALPHA_DATA_IS_INVALID, "", '-'},
    {"x_gt_0_complex", "1 2 3 c0:1", "X>0\077", "", E_INVALID_TYPE, "", '-'},
    // X against Y
    {"x_eq_y_same_strings", "1 2 'AB' 'AB'", "X=Y\077", "", E_YES, "1 2 'AB' 'AB'", '-'},
    {"x_eq_y_other_strings", "1 2 'AB' 'AC'", "X=Y\077", "", E_NO, "1 2 'AB' 'AC'", '-'},
    {"x_eq_y_zero_and_zero_m", "1 2 0 0_m", "X=Y\077", "", E_YES, "1 2 0 0_m", '-'},
    {"x_eq_y_zero_m_and_zero", "1 2 0_m 0", "X=Y\077", "", E_YES, "1 2 0_m 0", '-'},
    {"x_eq_y_real_and_complex", "1 2 1 c1:0", "X=Y\077", "", E_NO, "1 2 1 c1:0", '-'},
    {"x_eq_y_converted_units", "1 2 5_m 500_cm", "X=Y\077", "", E_YES, "1 2 5_m 500_cm", '-'},
    {"x_eq_y_units_that_do_not_match", "1 2 1_kg 1_m", "X=Y\077", "", E_NO, "1 2 1_kg 1_m", '-'},
    {"x_ne_y_units_that_do_not_match", "1 2 1_kg 1_m", "X\014Y\077", "", E_YES, "1 2 1_kg 1_m", '-'},
    {"x_eq_y_matrices", "1 2 M2x2 M2x2", "X=Y\077", "", E_YES, "1 2 M2x2 M2x2", '-'},
    {"x_ne_y_matrix_sizes", "1 2 M1x2 M2x1", "X\014Y\077", "", E_YES, "1 2 M1x2 M2x1", '-'},
    {"x_eq_y_lists", "1 2 L L", "X=Y\077", "", E_YES, "1 2 L L", '-'},
    {"x_lt_y", "1 2 5 3", "X<Y\077", "", E_YES, "1 2 5 3", '-'},
    {"x_gt_y", "1 2 5 3", "X>Y\077", "", E_NO, "1 2 5 3", '-'},
    {"x_le_y_equal", "1 2 3 3", "X\011Y\077", "", E_YES, "1 2 3 3", '-'},
    {"x_ge_y_equal", "1 2 3 3", "X\013Y\077", "", E_YES, "1 2 3 3", '-'},
    {"x_ge_y_less", "1 2 3 2", "X\013Y\077", "", E_NO, "1 2 3 2", '-'},
    {"x_lt_y_zero_against_a_unit", "1 2 2_m 0", "X<Y\077", "", E_YES, "1 2 2_m 0", '-'},
    {"x_lt_y_converted_units", "1 2 1_m 99_cm", "X<Y\077", "", E_YES, "1 2 1_m 99_cm", '-'},
    {"x_lt_y_units_that_do_not_match", "1 2 1_kg 1_m", "X<Y\077", "", E_INCONSISTENT_UNITS, "", '-'},
    {"x_lt_y_string", "1 2 3 'A'", "X<Y\077", "", E_ALPHA_DATA_IS_INVALID, "", '-'},
    {"x_lt_y_one_dynamic_value", "N:3", "X<Y\077", "", E_TOO_FEW_ARGUMENTS, "", '-'},
    // kinds
    {"real_q_real", "1 2 3 5", "RE\301L\077", "", E_YES, "1 2 3 5", '-'},
    {"real_q_unit", "1 2 3 5_m", "RE\301L\077", "", E_NO, "1 2 3 5_m", '-'},
    {"cpx_q", "1 2 3 c1:0", "CPX\077", "", E_YES, "1 2 3 c1:0", '-'},
    {"cpx_q_matrix", "1 2 3 C1x1", "CPX\077", "", E_NO, "1 2 3 C1x1", '-'},
    {"str_q", "1 2 3 'A'", "STR\077", "", E_YES, "1 2 3 'A'", '-'},
    {"mat_q_complex_matrix", "1 2 3 C1x1", "MAT\077", "", E_YES, "1 2 3 C1x1", '-'},
    {"mat_q_real_matrix", "1 2 3 M1x1", "MAT\077", "", E_YES, "1 2 3 M1x1", '-'},
    {"mat_q_list", "1 2 3 L", "MAT\077", "", E_NO, "1 2 3 L", '-'},
    {"cpxmat_q", "1 2 3 C1x1", "C\320\330M\301T\077", "", E_YES, "1 2 3 C1x1", '-'},
    {"cpxmat_q_real_matrix", "1 2 3 M1x1", "C\320\330M\301T\077", "", E_NO, "1 2 3 M1x1", '-'},
    {"dim_q", "1 2 3 M2x3", "DIM\077", "", E_NONE, "2 3 2 3", 'X', "", "L=M2x3"},
    {"dim_q_complex", "1 2 3 C3x1", "DIM\077", "", E_NONE, "2 3 3 1", 'X', "", "L=C3x1"},
    {"dim_q_dynamic", "N:M1x4", "DIM\077", "", E_NONE, "N:1 4", 'X', "", "L=M1x4"},
    {"dim_q_real", "1 2 3 4", "DIM\077", "", E_INVALID_TYPE, "", '-'},
    {"type_q_real", "1 2 3 4", "TYP\305\077", "", E_NONE, "1 2 3 1", 'X', "", "L=4"},
    {"type_q_complex", "1 2 3 c1:2", "TYP\305\077", "", E_NONE, "1 2 3 2", 'X', "", "L=c1:2"},
    {"type_q_real_matrix", "1 2 3 M1x1", "TYP\305\077", "", E_NONE, "1 2 3 3", 'X', "", "L=M1x1"},
    {"type_q_complex_matrix", "1 2 3 C1x1", "TYP\305\077", "", E_NONE, "1 2 3 4", 'X', "", "L=C1x1"},
    {"type_q_string", "1 2 3 'A'", "TYP\305\077", "", E_NONE, "1 2 3 5", 'X', "", "L='A'"},
    {"type_q_list", "1 2 3 L", "TYP\305\077", "", E_NONE, "1 2 3 6", 'X', "", "L=L"},
    {"type_q_unit", "1 2 3 5_m", "TYP\305\077", "", E_NONE, "1 2 3 8", 'X', "", "L=5_m"},
};

// Tests against a register, a stack register or a variable.
const Row named_rows[] = {
    {"x_eq_register_same_string", "1 2 3 'AB'", "X=\077", "5", E_YES, "1 2 3 'AB'", '-', "R5='AB'"},
    {"x_lt_register_string", "1 2 3 4", "X<\077", "5", E_ALPHA_DATA_IS_INVALID, "", '-', "R5='AB'"},
    {"x_lt_variable_matrix", "1 2 3 4", "X<\077", "'V'", E_INVALID_TYPE, "", '-', "V=M1x2"},
    {"x_lt_register", "1 2 3 4", "X<\077", "5", E_YES, "1 2 3 4", '-', "R5=10"},
    {"x_gt_register", "1 2 3 4", "X>\077", "5", E_NO, "1 2 3 4", '-', "R5=10"},
    {"x_le_variable_unit", "1 2 3 1_m", "X\011\077", "'V'", E_YES, "1 2 3 1_m", '-', "V=100_cm"},
    {"x_ge_variable_unit_mismatch", "1 2 3 1_m", "X\013\077", "'V'", E_INCONSISTENT_UNITS, "", '-', "V=1_kg"},
    {"x_ne_st_x", "1 2 3 c1:2", "X\014\077", "ST X", E_NO, "1 2 3 c1:2", '-'},
    {"x_eq_st_l", "1 2 3 7", "X=\077", "ST L", E_YES, "1 2 3 7", '-', "L=7"},
    {"x_eq_ind_register_naming_a_variable", "1 2 3 7", "X=\077", "IND 5", E_YES, "1 2 3 7", '-', "R5='V' V=7"},
    {"x_eq_missing_variable", "1 2 3 4", "X=\077", "'NOPE'", E_NONEXISTENT, "", '-'},
    {"x_eq_register_beyond_regs", "1 2 3 4", "X=\077", "99", E_SIZE_ERROR, "", '-'},
    {"x_eq_level_beyond_the_dynamic_stack", "N:1", "X=\077", "ST Y", E_STACK_DEPTH_ERROR, "", '-'},
    {"x_lt_string_in_x", "1 2 3 'A'", "X<\077", "5", E_ALPHA_DATA_IS_INVALID, "", '-'},
    // zero on the left
    {"zero_lt_minus_3", "1 2 3 4", "0<\077", "'V'", E_NO, "1 2 3 4", '-', "V=-3"},
    {"zero_gt_minus_3", "1 2 3 4", "0>\077", "'V'", E_YES, "1 2 3 4", '-', "V=-3"},
    {"zero_lt_plus_3", "1 2 3 4", "0<\077", "'V'", E_YES, "1 2 3 4", '-', "V=3"},
    {"zero_le_zero", "1 2 3 4", "0\011\077", "'V'", E_YES, "1 2 3 4", '-', "V=0"},
    {"zero_ge_zero", "1 2 3 4", "0\013\077", "'V'", E_YES, "1 2 3 4", '-', "V=0"},
    {"zero_le_minus_3", "1 2 3 4", "0\011\077", "'V'", E_NO, "1 2 3 4", '-', "V=-3"},
    {"zero_eq_zero_kg", "1 2 3 4", "0=\077", "'V'", E_YES, "1 2 3 4", '-', "V=0_kg"},
    {"zero_ne_register", "1 2 3 4", "0\014\077", "5", E_YES, "1 2 3 4", '-', "R5=2"},
    {"zero_ne_empty_register", "1 2 3 4", "0\014\077", "5", E_NO, "1 2 3 4", '-'},
    {"zero_eq_string", "1 2 3 4", "0=\077", "'V'", E_ALPHA_DATA_IS_INVALID, "", '-', "V='A'"},
    {"zero_eq_complex", "1 2 3 4", "0=\077", "'V'", E_INVALID_TYPE, "", '-', "V=c0:0"},
    {"zero_ge_y_of_an_empty_dynamic_stack", "N:", "0\013\077", "ST Y", E_STACK_DEPTH_ERROR, "", '-'},
    {"zero_gt_st_y", "N:-1 5", "0>\077", "ST Y", E_YES, "N:-1 5", '-'},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Flags, StackTable, ::testing::ValuesIn(flag_rows), row_name);
// The prefixes Flags, Tests and Named keep the three instantiations of the one fixture apart.
// Googletest also wants the generated names within an instantiation to be unique and made of
// letters, digits and underscores, so a new row needs a name that row_name can turn into such a
// one.
INSTANTIATE_TEST_SUITE_P(Tests, StackTable, ::testing::ValuesIn(test_rows), row_name);
// These rows take an operand: a numbered register, a stack register, a variable or an indirect
// reference. Each way of missing it has its own error: an unknown variable is E_NONEXISTENT, a
// register past the end E_SIZE_ERROR, and a level the dynamic stack lacks E_STACK_DEPTH_ERROR. A
// register that was not given a value counts as zero, so 0 is not unequal to it. In the zero tests
// the operand is on the right: with V=-3, 0<? asks 0 < -3 and answers No, while 0>? answers Yes.
INSTANTIATE_TEST_SUITE_P(Named, StackTable, ::testing::ValuesIn(named_rows), row_name);

// The six tests against zero over values on both sides of it, against the
// number type's own comparisons.
TEST(ZeroTests, EveryTestOnEverySign) {
    // One predicate serves two commands, the one that tests X and the one that tests a named
    // operand, so both must give the same answer for the same value.
    struct Test {
        const char *x_name, *named;   // X?0 and 0?name
        // Written with x on the left, as in the X tests. It sees a double, which is enough because
        // nothing but the sign and zero matter here.
        bool (*x_rel)(double);        // X rel 0
    };
    // For the named form the operator is mirrored, since zero stands on the left there: x < 0 is
    // the same as 0 > x, so X<0 is paired with 0>, and \011 (at most) with \013 (at least). Equal
    // and unequal read the same both ways. An octal escape ends after three digits, so
    // "X\0110\077" is X, \011, the digit 0 and \077; the 0 is not part of the escape.
    const Test tests[] = {
        {"X=0\077", "0=\077", [](double x) { return x == 0; }},
        {"X\0140\077", "0\014\077", [](double x) { return x != 0; }},
        {"X<0\077", "0>\077", [](double x) { return x < 0; }},
        {"X>0\077", "0<\077", [](double x) { return x > 0; }},
        {"X\0110\077", "0\013\077", [](double x) { return x <= 0; }},
        {"X\0130\077", "0\011\077", [](double x) { return x >= 0; }},
    };
    // The list has both signs, both zeros and numbers with units. 1e-300 is there to catch a test
    // that treats a tiny number as zero, and it still fits a double. Something like 1e-400 would
    // not: atof would make it 0 and the expected answer would be wrong in the decimal build.
    const char *values[] = {"-5", "-1e-300", "0", "-0", "1e-300", "7", "-2_m", "0_kg", "3_s"};
    // Six tests over nine values, each in two forms, make 108 checks.
    for (const Test &t : tests) {
        for (const char *v : values) {
            // atof stops at the first character that cannot belong to a number, so -2_m reads as
            // -2 and 0_kg as 0. The unit therefore plays no part in the expected answer, which
            // fits a comparison with plain zero. For -0 the C++ comparison gives equal to zero and
            // not less, and the commands must agree.
            double d = std::atof(v);
            ErrorCode want = t.x_rel(d) ? E_YES : E_NO;
            // The rows below are built from the c_str() pointers of these two strings, so both
            // must stay alive and unchanged until the checks are done.
            std::string on_x = std::string("1 2 3 ") + v, var = std::string("V=") + v;
            // X?0 on X, and 0?V with the operator turned round on V
            const Row direct{t.x_name, on_x.c_str(), t.x_name, "", want, on_x.c_str(), '-'};
            // X holds 4 while V holds the value under test. A command that looked at X by mistake
            // would be found out: for V=-5, 0>? must answer Yes, but on 4 it would answer No. The
            // stack is expected back unchanged, as after the direct form.
            const Row named{t.named, "1 2 3 4", t.named, "'V'", want, "1 2 3 4", '-', var.c_str()};
            // Adds the value to any failure reported from inside check_row, where the loop
            // variable is not visible.
            SCOPED_TRACE(v);
            stack_table::check_row(direct, false);
            stack_table::check_row(named, false);
        }
    }
}

}  // namespace
