#include "memory/flags.h"

#include <initializer_list>

#include "core/eng.h"
#include "core/exec.h"
#include "core/rtn.h"
#include "display/disp_bitmap.h"
#include "display/menu_levels.h"
#include "matrix/mat_index.h"
#include "vornak_engine.h"

FlagRegister flags_detail::reg;

// '1' at the flags that report engine state
static const char flag_computed_table[] =
    "0000000000" "0000000000" "0000000100" "0000000000" "0000111111"
    "1101000000" "0000010000" "0000010000" "0000000000" "0000000000";
static_assert(sizeof flag_computed_table == 101, "one character per flag");

bool flag_is_computed(int n) { return n >= 0 && n < 100 && flag_computed_table[n] == '1'; }

bool flag_access_44(int new_state) {
    bool old = flags_detail::reg.continuous_on;
    if (new_state != -1) flags_detail::reg.continuous_on = new_state == 1;
    return old;
}

static bool custom_menu_shown() {
    return menu_state().levels[3] >= MENU_CUSTOM1 && menu_state().levels[3] <= MENU_CUSTOM3;
}

// The state behind a computed flag that only answers tests.
static bool computed_state(int n) {
    switch (n) {
        case 44: return flag_access_44(-1);
        case 45: return rtn_solver_active();
        case 46: return rtn_integrator_active();
        case 47: return menu_state().levels[5] == MENU_VARMENU && (varmenu_state().role == 0 || varmenu_state().role == 3);
        case 48: return eng_alpha_menu_active();
        case 49: return host_battery_low();
        case 50: return disp_screen().message_rows > 0;
        case 51: return disp_screen().message_rows > 1;
        case 53: return input_prompt().active > 0;
        case 65: return mat_index().index_target_mode == 2 || mat_index().index_target_mode == 3;
        case 75: return menu_state().levels[3] == MENU_PROGRAMMABLE;
        default: return false;
    }
}

static ErrorCode answer(bool yes) { return yes ? E_YES : E_NO; }

ErrorCode flag_apply_computed(int op, int n) {
    if (n == FLAG_CUSTOM_MENU) {
        bool shown = custom_menu_shown();
        switch (op) {
            case FLAG_OP_SF:
                if (!shown) menu_set(3, MENU_CUSTOM1);
                return E_NONE;
            case FLAG_OP_CF:
                if (shown) menu_set(3, -1);
                return E_NONE;
            case FLAG_OP_FS: return answer(shown);
            case FLAG_OP_FC: return answer(!shown);
            case FLAG_OP_FS_C:
            case FLAG_OP_FC_C:
                if (shown) menu_set(3, -1);
                return answer(op == FLAG_OP_FS_C ? shown : !shown);
            default: return E_INTERNAL_ERROR;
        }
    }
    if (!flag_is_computed(n)) return E_INTERNAL_ERROR;
    if (op == FLAG_OP_FS) return answer(computed_state(n));
    if (op == FLAG_OP_FC) return answer(!computed_state(n));
    return E_INTERNAL_ERROR;
}

ErrorCode flag_command(int op, int n) {
    if (n < 0 || n >= 100) return E_NONEXISTENT;
    bool test_only = op == FLAG_OP_FS || op == FLAG_OP_FC;
    if (!test_only && n >= 36 && n <= 80) return E_RESTRICTED_OPERATION;
    if (flag_is_computed(n)) return flag_apply_computed(op, n);
    bool was = flag_is_set(n);
    switch (op) {
        case FLAG_OP_SF:
            flag_set(n);
            if (n == FLAG_LIFT_DISABLED) exec_pend_lift_disable(true);
            if (n == FLAG_ERROR_IGNORE) exec_set_last_error(0);
            return E_NONE;
        case FLAG_OP_CF: flag_clear(n); return E_NONE;
        case FLAG_OP_FS: return answer(was);
        case FLAG_OP_FC: return answer(!was);
        case FLAG_OP_FS_C: flag_clear(n); return answer(was);
        case FLAG_OP_FC_C: flag_clear(n); return answer(!was);
        default: return E_INTERNAL_ERROR;
    }
}

void flag_set_defaults(bool comma_radix, int date_order) {
    for (int n = 0; n < 100; n++) {
        if (!flag_is_computed(n)) flag_clear(n);
    }
    for (int n : {26, 29, 32, 37, 40, 56, 60, 78}) flag_set(n);
    flag_put(FLAG_DECIMAL_POINT, comma_radix ? 0 : 1);
    flag_put(FLAG_DATE_DMY, date_order == 1);
    flag_put(FLAG_DATE_YMD, date_order == 2);
}
