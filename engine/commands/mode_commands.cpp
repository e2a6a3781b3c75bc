// The mode commands.
//
// Map of this file:
//   display format
//   angle mode
//   the other modes, NULL
#include "commands/mode_commands.h"
#include "core/command_handlers.h"

#include "core/command_numbers.h"
#include "core/eng.h"
#include "numbers/flags.h"
#include "numbers/stack.h"

// ---- display format --------------------------------------------------------------------
namespace {

// The digit count n in flags 36-39, 36 the most significant bit, and the
// format in flags 40 and 41.
void set_format(int digits, bool f40, bool f41) {
    flag_set_display_digits(digits);
    flag_bytes[FLAG_FIX_OR_ALL] = f40 ? 1 : 0;
    flag_bytes[FLAG_ENG_OR_ALL] = f41 ? 1 : 0;
    stack_trace_print();
}

ErrorCode set_digits(CommandArg *arg, bool f40, bool f41) {
    if (arg->kind == AK_STACK) return E_INVALID_DATA;
    int32_t n = 0;
    ErrorCode e = val_arg_to_int(arg, &n);
    if (e != E_NONE) return e;
    if (n < 0 || n > 11) return E_INVALID_DATA;
    set_format(n, f40, f41);
    return E_NONE;
}

}  // namespace

ErrorCode cmd_fix(CommandArg *arg) { return set_digits(arg, true, false); }
ErrorCode cmd_sci(CommandArg *arg) { return set_digits(arg, false, false); }
ErrorCode cmd_eng(CommandArg *arg) { return set_digits(arg, false, true); }

ErrorCode cmd_all(CommandArg *) {
    set_format(0, true, true);
    return E_NONE;
}

// ---- angle mode --------------------------------------------------------------------------
// The front end lights RAD in radians and in grads, and G in grads.
static ErrorCode set_angle(bool grad, bool rad) {
    flag_bytes[FLAG_GRAD] = grad ? 1 : 0;
    flag_bytes[FLAG_RAD] = rad && !grad ? 1 : 0;
    eng_update_annunciators(-1, -1, -1, -1, grad ? 1 : 0, rad ? 1 : 0);
    return E_NONE;
}

ErrorCode cmd_deg(CommandArg *) { return set_angle(false, false); }
ErrorCode cmd_rad(CommandArg *) { return set_angle(false, true); }
ErrorCode cmd_grad(CommandArg *) { return set_angle(true, true); }

// ---- the other modes, NULL -----------------------------------------------------------------
static ErrorCode set_flag(int flag, bool on, bool trace) {
    flag_bytes[flag] = on ? 1 : 0;
    if (trace) stack_trace_print();
    return E_NONE;
}

ErrorCode cmd_rect(CommandArg *) { return set_flag(FLAG_POLAR, false, true); }
ErrorCode cmd_polar(CommandArg *) { return set_flag(FLAG_POLAR, true, true); }
ErrorCode cmd_quiet(CommandArg *) { return set_flag(FLAG_SOUND, !flag_is_set(FLAG_SOUND), false); }
ErrorCode cmd_cpxres(CommandArg *) { return set_flag(FLAG_REAL_RESULTS, false, false); }
ErrorCode cmd_realres(CommandArg *) { return set_flag(FLAG_REAL_RESULTS, true, false); }
ErrorCode cmd_keyasn(CommandArg *) { return set_flag(FLAG_LOCAL_LABELS, false, false); }
ErrorCode cmd_lclbl(CommandArg *) { return set_flag(FLAG_LOCAL_LABELS, true, false); }
ErrorCode cmd_rdx_dot(CommandArg *) { return set_flag(FLAG_DECIMAL_POINT, true, true); }
ErrorCode cmd_rdx_comma(CommandArg *) { return set_flag(FLAG_DECIMAL_POINT, false, true); }
ErrorCode cmd_null(CommandArg *) { return E_NONE; }
