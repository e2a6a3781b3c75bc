// The flag commands and the tests that look at the stack only.
//
// Map of this file:
//   computed flags
//   flag commands
//   X against zero
//   X against Y
//   kind tests, DIM?
#include "commands/flag_commands.h"
#include "core/command_handlers.h"

#include "core/command_numbers.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/rtn.h"
#include "display/disp_bitmap.h"
#include "display/menu_levels.h"
#include "matrix/mat_index.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "numbers/value_compare.h"
#include "vornak_engine.h"

// ---- computed flags ----------------------------------------------------------------------
static bool custom_menu_shown() {
    // The three custom menus count as one state, so a level 3 menu id anywhere from MENU_CUSTOM1
    // through MENU_CUSTOM3 answers yes. The test relies on these ids being consecutive.
    return menu_state().levels[3] >= MENU_CUSTOM1 && menu_state().levels[3] <= MENU_CUSTOM3;
}

// The state behind a computed flag that only answers tests.
static bool computed_state(int n) {
    // A number without a case answers false, so its flag reads as clear. FLAG_CUSTOM_MENU needs no
    // case because flag_apply_computed answers it before coming here.
    switch (n) {
        case 44: return flag_access_44(-1);
        case 45: return rtn_solver_active();
        case 46: return rtn_integrator_active();
        case 47: return menu_state().levels[5] == MENU_VARMENU && (varmenu_state().role == 0 || varmenu_state().role == 3);
        case 48: return eng_alpha_menu_active();
        case 49: return host_battery_low();
        // Flags 50 and 51 overlap: one message row sets 50 alone, two rows set both.
        case 50: return disp_screen().message_rows > 0;
        case 51: return disp_screen().message_rows > 1;
        case 53: return input_prompt().active > 0;
        case 65: return mat_index().index_target_mode == 2 || mat_index().index_target_mode == 3;
        case 75: return menu_state().levels[3] == MENU_PROGRAMMABLE;
        default: return false;
    }
}

// FLAG_CUSTOM_MENU is the one computed flag that can be changed here, and changing it means
// switching the menu on level 3. The others answer FS and FC from live state, and any other
// operation on them is an internal error.
ErrorCode flag_apply_computed(int op, int n) {
    if (n == FLAG_CUSTOM_MENU) {
        bool shown = custom_menu_shown();
        switch (op) {
            case FLAG_OP_SF:
                // A custom menu already on display stays, so SF does not jump from MENU_CUSTOM2
                // back to MENU_CUSTOM1.
                if (!shown) menu_set(3, MENU_CUSTOM1);
                return E_NONE;
            case FLAG_OP_CF:
                // Without this condition CF would also remove an unrelated menu from level 3.
                if (shown) menu_set(3, -1);
                return E_NONE;
            case FLAG_OP_FS: return test_answer(shown);
            case FLAG_OP_FC: return test_answer(!shown);
            case FLAG_OP_FS_C:
            case FLAG_OP_FC_C:
                // The answer uses the value of shown read before the menu goes, so it tells the
                // state before clearing.
                if (shown) menu_set(3, -1);
                return test_answer(op == FLAG_OP_FS_C ? shown : !shown);
            default: return E_INTERNAL_ERROR;
        }
    }
    if (!flag_is_computed(n)) return E_INTERNAL_ERROR;
    if (op == FLAG_OP_FS) return test_answer(computed_state(n));
    if (op == FLAG_OP_FC) return test_answer(!computed_state(n));
    return E_INTERNAL_ERROR;
}

// ---- flag commands -----------------------------------------------------------------------
ErrorCode flag_command(int op, int n) {
    if (n < 0 || n >= 100) return E_NONEXISTENT;
    bool test_only = op == FLAG_OP_FS || op == FLAG_OP_FC;
    // Flags 36 to 80 can be tested but not changed, and the two test-and-clear operations count as
    // changes. This check must precede the computed-flag branch: SF 50 stops here with
    // E_RESTRICTED_OPERATION, while FS 50 passes on.
    if (!test_only && n >= 36 && n <= 80) return E_RESTRICTED_OPERATION;
    if (flag_is_computed(n)) return flag_apply_computed(op, n);
    // Read before the switch because FS_C and FC_C clear the flag and then answer from its old
    // state.
    bool was = flag_is_set(n);
    switch (op) {
        case FLAG_OP_SF:
            flag_set(n);
            if (n == FLAG_LIFT_DISABLED) exec_pend_lift_disable(true);
            // Setting this flag starts with a zeroed last error; clearing it leaves the last error
            // alone.
            if (n == FLAG_ERROR_IGNORE) exec_set_last_error(0);
            return E_NONE;
        case FLAG_OP_CF: flag_clear(n); return E_NONE;
        case FLAG_OP_FS: return test_answer(was);
        case FLAG_OP_FC: return test_answer(!was);
        // The flag ends up clear whatever the answer. For a set flag FS_C answers yes and FC_C
        // answers no.
        case FLAG_OP_FS_C: flag_clear(n); return test_answer(was);
        case FLAG_OP_FC_C: flag_clear(n); return test_answer(!was);
        default: return E_INTERNAL_ERROR;
    }
}

static ErrorCode flag_op(CommandArg *arg, int op) {
    // A stack argument is refused before any conversion to a number is tried.
    if (arg->kind == AK_STACK) return E_NONEXISTENT;
    int32_t n = 0;
    ErrorCode e = val_arg_to_int(arg, &n);
    if (e != E_NONE) return e;
    return flag_command(op, n);
}

ErrorCode cmd_sf(CommandArg *arg) { return flag_op(arg, FLAG_OP_SF); }
ErrorCode cmd_cf(CommandArg *arg) { return flag_op(arg, FLAG_OP_CF); }
ErrorCode cmd_fs_q(CommandArg *arg) { return flag_op(arg, FLAG_OP_FS); }
ErrorCode cmd_fc_q(CommandArg *arg) { return flag_op(arg, FLAG_OP_FC); }
ErrorCode cmd_fs_q_c(CommandArg *arg) { return flag_op(arg, FLAG_OP_FS_C); }
ErrorCode cmd_fc_q_c(CommandArg *arg) { return flag_op(arg, FLAG_OP_FC_C); }

// ---- X against zero --------------------------------------------------------------------------
// The dispatcher lets only a real or a unit value through.
static const CalcReal &x_number() {
    Value *x = stack_x();
    // For a unit value only its number is compared with zero; the unit plays no part. The returned
    // reference points into X itself, so it must be used before the stack changes.
    if (UnitValue *u = val_as_unit(x)) return u->x;
    return val_real(x)->x;
}

static const CalcReal &zero() {
    static const CalcReal z = real_from_int(0);
    return z;
}

ErrorCode cmd_x_eq_0_q(CommandArg *) { return test_answer(real_eq(x_number(), zero())); }
ErrorCode cmd_x_ne_0_q(CommandArg *) { return test_answer(!real_eq(x_number(), zero())); }
ErrorCode cmd_x_lt_0_q(CommandArg *) { return test_answer(real_lt(x_number(), zero())); }
ErrorCode cmd_x_gt_0_q(CommandArg *) { return test_answer(real_gt(x_number(), zero())); }
ErrorCode cmd_x_le_0_q(CommandArg *) { return test_answer(real_le(x_number(), zero())); }
ErrorCode cmd_x_ge_0_q(CommandArg *) { return test_answer(real_ge(x_number(), zero())); }

// ---- X against Y -------------------------------------------------------------------------------
static bool x_equals_y() { return val_equal(stack_x(), stack_y()); }
static ErrorCode x_against_y(char op) {
    // The comparison's own code is passed on unchanged, so an ordering test can end in an error as
    // well as yes or no.
    return val_compare_op(stack_x(), stack_y(), op);
}

ErrorCode cmd_x_eq_y_q(CommandArg *) { return test_answer(x_equals_y()); }
ErrorCode cmd_x_ne_y_q(CommandArg *) { return test_answer(!x_equals_y()); }
// Capital letters ask for the strict comparison, small letters for the one that includes equality.
ErrorCode cmd_x_lt_y_q(CommandArg *) { return x_against_y('L'); }
ErrorCode cmd_x_gt_y_q(CommandArg *) { return x_against_y('G'); }
ErrorCode cmd_x_le_y_q(CommandArg *) { return x_against_y('l'); }
ErrorCode cmd_x_ge_y_q(CommandArg *) { return x_against_y('g'); }

// ---- kind tests, DIM? -------------------------------------------------------------------------
static int32_t x_kind() { return stack_x()->kind; }

ErrorCode cmd_real_q(CommandArg *) { return test_answer(x_kind() == VK_REAL); }
ErrorCode cmd_cpx_q(CommandArg *) { return test_answer(x_kind() == VK_COMPLEX); }
ErrorCode cmd_str_q(CommandArg *) { return test_answer(x_kind() == VK_STRING); }
ErrorCode cmd_mat_q(CommandArg *) {
    return test_answer(x_kind() == VK_REAL_MATRIX || x_kind() == VK_COMPLEX_MATRIX);
}

// A 3 by 4 matrix in X gives 3 rows in Y and 4 columns in X.
ErrorCode cmd_dim_q(CommandArg *) {
    Value *x = stack_x();
    int32_t rows, columns;
    if (RealMatrixValue *m = val_as_real_matrix(x)) {
        rows = m->rows;
        columns = m->columns;
    } else if (ComplexMatrixValue *c = val_as_complex_matrix(x)) {
        rows = c->rows;
        columns = c->columns;
    } else {
        return E_INVALID_TYPE;
    }
    Value *y = val_new_real(real_from_int(rows));
    // The second value is made only if the first succeeded, so one null check on xv covers both
    // failures.
    Value *xv = y ? val_new_real(real_from_int(columns)) : nullptr;
    if (xv == nullptr) {
        val_free(y);
        return E_INSUFFICIENT_MEMORY;
    }
    // The stack is untouched until both results exist, so running out of memory leaves the matrix
    // in X.
    return stack_unary_result_two(xv, y);
}
