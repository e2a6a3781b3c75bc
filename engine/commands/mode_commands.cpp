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
#include "memory/flags.h"
#include "memory/stack.h"

// ---- display format --------------------------------------------------------------------
namespace {

// The digit count n in flags 36-39, 36 the most significant bit, and the
// format in flags 40 and 41.
void set_format(int digits, bool f40, bool f41) {
    flag_set_display_digits(digits);
    flag_put(FLAG_FIX_OR_ALL, f40 ? 1 : 0);
    flag_put(FLAG_ENG_OR_ALL, f41 ? 1 : 0);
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
    flag_put(FLAG_GRAD, grad ? 1 : 0);
    flag_put(FLAG_RAD, rad && !grad ? 1 : 0);
    eng_update_annunciators({.grad = grad ? 1 : 0, .rad = rad ? 1 : 0});
    return E_NONE;
}

ErrorCode cmd_deg(CommandArg *) { return set_angle(false, false); }
ErrorCode cmd_rad(CommandArg *) { return set_angle(false, true); }
ErrorCode cmd_grad(CommandArg *) { return set_angle(true, true); }

// ---- the one-flag modes, NULL ---------------------------------------------------------------
namespace {

enum class FlagAction : uint8_t { CLEAR, SET, INVERT };

struct FlagCommand {
    int command;
    int flag;
    FlagAction action;
    bool trace;   // trace-print X: the complex form and the radix mark show in it
};

constexpr FlagCommand flag_commands[] = {
    {CMD_RECT, FLAG_POLAR, FlagAction::CLEAR, true},
    {CMD_POLAR, FLAG_POLAR, FlagAction::SET, true},
    {CMD_RDX_DOT, FLAG_DECIMAL_POINT, FlagAction::SET, true},
    {CMD_RDX_COMMA, FLAG_DECIMAL_POINT, FlagAction::CLEAR, true},
    {CMD_QUIET, FLAG_SOUND, FlagAction::INVERT, false},
    {CMD_CPXRES, FLAG_REAL_RESULTS, FlagAction::CLEAR, false},
    {CMD_REALRES, FLAG_REAL_RESULTS, FlagAction::SET, false},
    {CMD_KEYASN, FLAG_LOCAL_LABELS, FlagAction::CLEAR, false},
    {CMD_LCLBL, FLAG_LOCAL_LABELS, FlagAction::SET, false},
    {CMD_GROW, FLAG_GROW, FlagAction::SET, false},
    {CMD_WRAP, FLAG_GROW, FlagAction::CLEAR, false},
    {CMD_STD, FLAG_EQN_COMPAT, FlagAction::CLEAR, false},
    {CMD_COMP, FLAG_EQN_COMPAT, FlagAction::SET, false},
    {CMD_DIRECT, FLAG_DIRECT_SOLVE, FlagAction::SET, false},
    {CMD_NUMERIC, FLAG_DIRECT_SOLVE, FlagAction::CLEAR, false},
    // Neither touches the summation block: ALLΣ makes cells 6-12 part of it
    // as they stand.
    {CMD_ALL_SIGMA, FLAG_ALL_SIGMA, FlagAction::SET, false},
    {CMD_LIN_SIGMA, FLAG_ALL_SIGMA, FlagAction::CLEAR, false},
    {CMD_BSIGNED, FLAG_SIGNED, FlagAction::INVERT, false},
    {CMD_BWRAP, FLAG_WRAP, FlagAction::INVERT, false},
};

}  // namespace

ErrorCode mode_run_flag_command(int command) {
    for (const FlagCommand &c : flag_commands) {
        if (c.command != command) continue;
        const uint8_t f = flag_byte(c.flag);
        flag_put(c.flag, c.action == FlagAction::INVERT ? (f ? 0 : 1) : c.action == FlagAction::SET ? 1 : 0);
        if (c.trace) stack_trace_print();
        return E_NONE;
    }
    return E_INTERNAL_ERROR;
}

ErrorCode cmd_null(CommandArg *) { return E_NONE; }
