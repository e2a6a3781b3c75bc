// Keys of the menus that put variables on the menu keys: the variable menu
// (55), the integration limits (74) and TVM (79).  A typed number and a key
// store into the variable; the same kind of key pressed again acts on it;
// shifted it shows the variable; in program mode it records STO or VIEW.
//
// Map of this file:
//   shared steps
//   the variable menu
//   integration limits and TVM
//   key_varmenu_keydown
#include "vornak_keys.h"
#include "core/command_numbers.h"
#include <cstring>

#include "core/key_menus.h"
#include "core/keys.h"
#include "core/key_state_own.h"
#include "core/program.h"
#include "core/program_edit.h"
#include "display/catalog.h"
#include "core/run_loop.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/menu_levels.h"
#include "display/redisplay.h"
#include "display/value_text.h"
#include "equations/eqn_data.h"
#include "equations/eqn_vars.h"
#include "matrix/integrator.h"
#include "memory/flags.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"

static bool program_mode() { return flag_is_set(FLAG_PROGRAM_MODE); }

// ---- shared steps --------------------------------------------------------------------------
void key_record_variable_line(const char *name, int length, bool shift) {
    // The pending record only carries the command and argument to the insert; it is emptied at the
    // end so that the line is recorded and not run as well.
    key_pend_name(shift ? CMD_VIEW : CMD_STO, name, length);
    int offset = prog_state().pos.offset;
    // Position and display row follow only a successful insert; after a failure both stay where
    // they were.
    if (prog_insert_step_after(&offset, key_pending_own().command, &key_pending_own().arg, nullptr)) {
        prog_set_offset(offset);
        disp_set_prgm_row(disp_screen().prgm_row + 1);
    }
    key_pending_own().command = PENDING_NONE;
    disp_redisplay();
}

// ---- the variable menu -------------------------------------------------------------------------
static void choose_integration_variable(const char *name, int length) {
    // The variable is stored before the limits menu opens, because that menu's last key reads it
    // back in integ_params_key.
    integ_set_variable(name, length);
    menu_set(MENU_LEVEL_APP, MENUID_INTEG_PARAMS);
    menu_set_exit_kind(MENU_EXIT_INTEG_LIMITS);
    disp_redisplay();
}

// The first case that fits ends the key: special first key, blank key, view, recording, then the
// action for the role. A shifted key in program mode must get past the view test to be recorded as
// VIEW.
static void varmenu_key(bool shift, int k) {
    const EquationValue *eqn = val_equation(varmenu_state().equation);
    bool axis = varmenu_state().role == 4 || varmenu_state().role == 5;
    // Only the first key of the first row is special. In role 1 it evaluates an equation without
    // an equals sign, such as A+B; for A=B it acts as a variable key.
    if (varmenu_state().row == 0 && k == 0 &&
        (axis || (eqn != nullptr && varmenu_state().role == 1 && !eqn_has_equals(eqn)))) {
        if (program_mode()) return disp_beep_error();
        if (axis) return key_pend_name(varmenu_state().role == 4 ? CMD_XAXIS : CMD_YAXIS, "", 0);
        key_pending_own().command = CMD_EQN_EVAL;
        key_pending_own().arg = CommandArg{};
        key_pending_own().arg.kind = AK_EQUATION;
        key_pending_own().arg.payload.num = eqn->eqn != nullptr ? eqn->eqn->slot : -1;
        return;
    }
    const char *name = varmenu_state().key_labels[k];
    int length = varmenu_state().key_lengths[k];
    // A blank key is still taken, so it cannot fall through to its printed role.
    if (length == 0) {
        key_pending_own().command = CMD_NULL;
        return;
    }
    if (shift && !program_mode()) return key_view_variable_timed(name, length);
    if (program_mode()) return key_record_variable_line(name, length, shift);
    // This is a plain yes or no, not tied to k: in role 1 a key stores while the flag is clear and
    // solves while it is set, even if the earlier press was on another variable.
    bool again = key_flags_own().var_menu_last_key;
    switch (varmenu_state().role) {
    case 1: return key_pend_name(again ? CMD_SOLVER_SOLVE : CMD_SOLVER_STO, name, length);
    case 2:
        if (again) return choose_integration_variable(name, length);
        return key_pend_name(CMD_VARMENU_STO, name, length);
    case 4: return key_pend_name(CMD_XAXIS, name, length);
    case 5: return key_pend_name(CMD_YAXIS, name, length);
    case 7: return key_pend_name(CMD_VARMENU_STO, name, length);
    default: return key_pend_name(again ? CMD_EQN_TO_ALPHA : CMD_VARMENU_STO, name, length);
    }
}

static bool varmenu_other(bool shift, int key) {
    if (!shift && (key == KEY_UP || key == KEY_DOWN)) {
        // Rows wrap: with 3 rows, up from row 0 goes to 2 and down from row 2 goes to 0. With a
        // single row the arrow is taken but changes nothing.
        if (varmenu_state().rows > 1) {
            if (key == KEY_UP) menu_set_varmenu_row(varmenu_state().row == 0 ? varmenu_state().rows - 1 : varmenu_state().row - 1);
            else menu_set_varmenu_row(varmenu_state().row + 1 >= varmenu_state().rows ? 0 : varmenu_state().row + 1);
            key_pending_own().command = PENDING_CANCELLED;
        }
        return true;
    }
    if (key != KEY_EXIT) return false;
    // Read before the menu is removed, since the way out depends on the role it had.
    int role = varmenu_state().role;
    menu_set(MENU_LEVEL_APP, -1);
    if (role == 3) {
        key_pend_name(CMD_EQN_TO_ALPHA, "", 0);
        return true;
    }
    key_trace_name("EXIT");
    key_pending_own().command = PENDING_CANCELLED;
    return true;
}

// ---- integration limits and TVM ---------------------------------------------------------------------
static void variable_key(bool shift, const char *name) {
    int length = static_cast<int>(std::strlen(name));
    if (shift && !program_mode()) return key_view_variable_timed(name, length);
    if (program_mode()) return key_record_variable_line(name, length, shift);
    key_pend_name(CMD_VARMENU_STO, name, length);
}

static void integ_params_key(bool shift, int k) {
    static const char *const names[3] = {"LLIM", "ULIM", "ACC"};
    // Keys 0 to 2 are the limits and accuracy, 3 and 4 are blank, and the remaining one
    // integrates. That one ignores shift and leaves CMD_INTEG pending in program mode too.
    if (k <= 2) return variable_key(shift, names[k]);
    if (k <= 4) {
        key_pending_own().command = CMD_NULL;
        return;
    }
    char name[7];
    int length;
    integ_get_variable(name, &length);
    key_pend_name(CMD_INTEG, name, length);
}

static void tvm_key(bool shift, int k) {
    static const char *const names[5] = {"N", "I%YR", "PV", "PMT", "FV"};
    // A repeated press computes instead of storing: PV has k 2 and gives CMD_TVM_FIRST + 2, so the
    // names must keep the order of those commands.
    if (!shift && !program_mode() && key_flags_own().var_menu_last_key) {
        key_pending_own().command = CMD_TVM_FIRST + k;
        key_pending_own().arg = CommandArg{};
        return;
    }
    variable_key(shift, names[k]);
}

// ---- the solver's and integrator's program selection ------------------------------------------
void key_select_solve_program(bool solver) {
    static const char integral_name[] = "\003f(x)";
    static const char solve_message[] = "Select Solve Program";
    static const char integ_message[] = "Select \003f(x) Program";
    key_trace_name(solver ? "SOLVER" : integral_name);
    // Program mode skips the catalogue even when MVAR programs exist, and opens the menu without
    // the error message.
    if (!program_mode() && prog_any_mvar_program()) {
        ErrorCode err = menu_set_level(MENU_LEVEL_APP, MENUID_CATALOG, false);
        if (err != E_NONE) {
            disp_show_error(err);
        } else {
            // Section and row are set only once the catalogue is open on this level; if opening
            // fails, the error replaces the prompt.
            catalog_set_level_section(MENU_LEVEL_APP, solver ? CATSECT_PGM_SOLVE : CATSECT_PGM_INTEG);
            menu_set_level_row(MENU_LEVEL_APP, 0);
            const char *m = solver ? solve_message : integ_message;
            disp_show_message(0, m, static_cast<int>(std::strlen(m)), false);
        }
    } else {
        menu_set(MENU_LEVEL_APP, solver ? MENUID_SOLVE : MENUID_INTEG);
        if (!program_mode()) disp_show_error(E_NO_MENU_VARIABLES);
    }
    disp_redisplay();
}

// ---- key_varmenu_keydown ----------------------------------------------------------------------------
bool key_varmenu_keydown(int id, bool shift, int key) {
    // A negative k means a key outside the menu row. The variable menu still looks at those for
    // the arrows and EXIT; the other two menus leave them to the caller.
    int k = key_menu_index(key);
    if (id == MENUID_VARMENU) {
        if (k < 0) return varmenu_other(shift, key);
        varmenu_key(shift, k);
        return true;
    }
    if (id == MENUID_INTEG_PARAMS && k >= 0) {
        integ_params_key(shift, k);
        return true;
    }
    // Only five keys carry TVM variables. A k of 5 gives false, which also keeps tvm_key within
    // its names array.
    if (id == MENUID_TVM_APP1 && k >= 0 && k <= 4) {
        tvm_key(shift, k);
        return true;
    }
    return false;
}
