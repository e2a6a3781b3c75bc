// Map of this file:
//   state
//   exec_invoke and the key-code check
//   result handling: shared steps, then the three contexts
//   re-entering an evaluation, the equations' line map
//   exec_record_error
#include "core/exec.h"

#include <cstring>

#include "core/command_handlers.h"
#include "core/command_table.h"
#include "core/eng.h"
#include "core/program.h"
#include "core/rtn.h"
#include "core/run_loop.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"

// ---- state -----------------------------------------------------------------------------
namespace exec_detail { ExecState state; }

ErrorCode (*exec_reentry_hook)(int marker, bool evaluation_failed, bool stop) = nullptr;

namespace {
ExecEquationLines equation_lines;   // filled at the engine's registration step
}

void exec_set_last_error(ErrorCode code) { exec_detail::state.last_error = code; }

void exec_set_custom_text(const char *text, int length) {
    if (length > EXEC_CUSTOM_TEXT_MAX) length = EXEC_CUSTOM_TEXT_MAX;
    if (length > 0) std::memcpy(exec_detail::state.custom_error_text, text, static_cast<size_t>(length));
    exec_detail::state.custom_error_length = length;
}

// ---- exec_invoke and the key-code check ---------------------------------------------------
static bool kind_accepted(uint8_t mask, int32_t kind) {
    // Kinds 9-11 lie outside the byte: only unchecked commands take references.
    return kind >= 1 && kind <= 8 && ((mask >> (kind - 1)) & 1);
}

// The handlers programs run most are called by name.  One indirect call that
// takes turns between them mispredicts on most steps of a loop; a compare
// with each and a direct call does not.  What runs is still the table's
// handler: each is called only where it is the one the table holds.
//
// The named ones also leave program memory and the radix mark alone, which
// lets the run loop take its kept steps without comparing their bytes again
// (see prog_new_step_run).  Any other handler starts a new run of steps.
// Keep to that: RTN is not named, since a return to a solver, a plot or the
// equation editor may run anything.
template <CommandHandler named>
static bool call_if_held(CommandHandler handler, CommandArg *arg, ErrorCode *result) {
    if (handler != named) return false;
    *result = named(arg);
    return true;
}

template <CommandHandler... named>
static ErrorCode call_handler(CommandHandler handler, CommandArg *arg) {
    ErrorCode result = E_NONE;
    if ((call_if_held<named>(handler, arg, &result) || ...)) return result;
    result = handler(arg);
    prog_new_step_run();
    return result;
}

ErrorCode exec_invoke(int command, CommandArg *arg) {
    if (!command_is_valid(command)) return E_INTERNAL_ERROR;
    const CommandEntry &entry = command_table[command];
    if (!entry.handler) return E_INTERNAL_ERROR;
    int n = entry.arg_count;
    int depth = stack_top_index() + 1;
    if (flag_is_set(FLAG_DYNAMIC_STACK)) {
        if (n == -1) {
            if (depth == 0) return E_TOO_FEW_ARGUMENTS;
            if (depth == 1) {
                int32_t k = stack_x()->kind;
                if (k != VK_COMPLEX && k != VK_COMPLEX_MATRIX) return E_TOO_FEW_ARGUMENTS;
            }
        } else if (depth < n) {
            return E_TOO_FEW_ARGUMENTS;
        }
    } else if (n > 4 || depth < n) {
        // The four levels always exist; the depth test only guards the array.
        return E_TOO_FEW_ARGUMENTS;
    }
    if (n > 0 && entry.kind_mask != 255) {
        for (int i = 0; i < n; i++) {
            const Value *v = stack_item(stack_top_index() - i);
            if (!kind_accepted(entry.kind_mask, v->kind))
                return v->kind == VK_STRING ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
        }
    }
    // Loops first: every one has a label and a branch.
    return call_handler<cmd_lbl, cmd_gto, cmd_rcl, cmd_sto, cmd_plus, cmd_minus, cmd_mul, cmd_div,
                        cmd_number_literal, cmd_xeq, cmd_isg, cmd_dse>(entry.handler, arg);
}

// Handler-less commands the key paths run themselves when one arrives as a
// key code.  Keep in step with the handler-less entries of command_table.
static bool handled_by_key_paths(int n) {
    switch (n) {
    case 69:            // CLALL: the "Clear All Memory?" question
    case 114: case 115: // KEYG, KEYX: argument entry of the key number
    case 150:           // RUN
    case 151: case 226: // SST, BST
    case 162:           // ASSIGN: argument entry of the name
    case 303: case 304: // GOTO Row, GOTO Column prompts
    case 305:           // A...F: the hexadecimal digit menu
    case 332: case 333: // SST^, SST->
        return true;
    default:
        return false;
    }
}

bool exec_command_number_is_invocable(int n) {
    if (!command_is_valid(n)) return false;
    return command_table[n].handler != nullptr || handled_by_key_paths(n);
}

// ---- result handling: shared steps ------------------------------------------------------
static bool is_success(ErrorCode code) {
    return code == E_NONE || code == E_YES || code == E_NO || code == E_STOP;
}

bool exec_is_evaluation_error(ErrorCode code) {
    return code == E_OUT_OF_RANGE || code == E_DIVIDE_BY_0 || code == E_INVALID_DATA ||
           code == E_STAT_MATH_ERROR || code == E_INVALID_FORECAST_MODEL;
}

static void swallow_error(ErrorCode code) {
    flag_clear(FLAG_ERROR_IGNORE);
    exec_record_error(code);
}

// No (13): the step at the current position is skipped unless it is END.
static void skip_next_step() {
    const ProgramEntry *entry = prog_current();
    if (!entry) return;
    int offset = prog_state().pos.offset < 0 ? 0 : prog_state().pos.offset;
    if (offset >= entry->code_length) return;
    int at = offset, command;
    CommandArg arg;
    prog_fetch_step(&at, &command, &arg, false, nullptr);
    if (command != CMD_END) prog_set_offset(at);
}

// A position at or past the end of the code becomes line 0.
static void wrap_position_past_end() {
    const ProgramEntry *entry = prog_current();
    if (entry && prog_state().pos.offset >= entry->code_length) prog_set_offset(-1);
}

// The row under the message: where in the equation's text the failing line
// of an equation's program lies.
static void show_equation_error_line() {
    if (prog_state().pos.dir != DIR_EQUATIONS_ID || prog_state().pos.program < 0) return;
    const char *text = nullptr;
    int length = 0;
    int pos = exec_equation_text_pos(prog_state().pos.program, run_state().exec_step_offset, &text, &length);
    if (pos < 0 || !text) return;
    char line[DISP_MAX_COLS];
    int columns = disp_screen().cols < DISP_MAX_COLS ? disp_screen().cols : DISP_MAX_COLS;
    disp_error_equation_line(text, length, pos, columns, line);
    disp_show_message(1, line, columns, false);
    if (equation_lines.set_error_position) equation_lines.set_error_position(prog_state().pos.program, pos);
    rtn_resume_after_error();
}

// ---- the three contexts ---------------------------------------------------------------------
static int handle_running(ErrorCode code) {
    bool unwound = false;
    if (code == E_RUN) code = E_NONE;
    if (is_success(code)) exec_take_lift_state();
    if (code == E_NO) {
        skip_next_step();
        return 1;
    }
    if (code == E_STOP) {
        wrap_position_past_end();
        eng_set_running(false);
        return 0;
    }
    if (code != E_NUMBER_TOO_LARGE && code != E_NUMBER_TOO_SMALL) {
        if (code == E_NONE || code == E_YES) return 1;
        if (flag_is_set(FLAG_ERROR_IGNORE) && code != E_SUSPICIOUS_OFF) {
            swallow_error(code);
            return 1;
        }
        if (rtn_solver_or_plot_active() && exec_is_evaluation_error(code)) {
            code = exec_reenter_failed_evaluation();
            unwound = true;
            if (code == E_STOP) eng_set_running(false);
            if (code == E_NONE || code == E_RUN || code == E_STOP) return 0;
        }
    }
    // After an unwind exec_step_offset belongs to a program no longer current:
    // the position stays where the unwind and the re-entry left it.
    if (!unwound) {
        rtn_abandon_marker_chains();
        prog_set_offset(run_state().exec_step_offset);
    }
    disp_show_error(code);
    show_equation_error_line();
    disp_flush();
    eng_set_running(false);
    return 0;
}

static int handle_single_step(ErrorCode code) {
    if (code == E_RUN) code = E_NONE;
    bool error = false, unwound = false;
    if (is_success(code)) {
        exec_take_lift_state();
        if (code == E_NO) skip_next_step();
    } else if (code == E_NUMBER_TOO_LARGE || code == E_NUMBER_TOO_SMALL) {
        error = true;
    } else if (flag_is_set(FLAG_ERROR_IGNORE)) {
        swallow_error(code);   // here 37 is swallowed too
    } else if (rtn_solver_or_plot_active() && exec_is_evaluation_error(code)) {
        code = exec_reenter_failed_evaluation();
        unwound = true;
        error = code != E_NONE && code != E_RUN && code != E_STOP;
    } else {
        error = true;
    }
    if (error) {
        // A single step leaves the run flag alone and shows no equation line.
        if (!unwound) prog_set_offset(run_state().exec_step_offset);
        disp_show_error(code);
        return 0;
    }
    wrap_position_past_end();
    return 0;
}

static int handle_keyboard(ErrorCode code) {
    if (code == E_RUN) {
        eng_set_running(true);
        code = E_NONE;
    }
    if (is_success(code)) {
        exec_take_lift_state();
    } else if (flag_is_set(FLAG_ERROR_IGNORE)) {
        swallow_error(code);
        code = E_NONE;
    }
    if (code != E_NONE && code != E_STOP) disp_show_error(code);
    return 0;
}

int exec_handle_result_general(ErrorCode code) {
    // Whatever an error's handling does, the run loop's kept steps are
    // compared again after it.
    prog_new_step_run();
    // An interruptible operation goes on in later slices: its outcome comes
    // back here when it ends.  Nothing is decided on the way.
    if (code == E_INTERRUPTIBLE) return 0;
    if (exec_detail::state.exec_running) return handle_running(code);
    if (exec_detail::state.exec_single_step) return handle_single_step(code);
    return handle_keyboard(code);
}

// ---- re-entering an evaluation, the equations' line map -----------------------------------
ErrorCode exec_reenter_failed_evaluation() {
    int marker = 0;
    const bool stop = rtn_unwind_to_solver(&marker);
    // No marker found counts as the solver's, as it always has.
    return exec_reenter_marker(marker == RTN_MARKER_PLOT ? RTN_MARKER_PLOT : RTN_MARKER_SOLVER, true, stop);
}

ErrorCode exec_reenter_marker(int marker, bool evaluation_failed, bool stop) {
    if (exec_reentry_hook) return exec_reentry_hook(marker, evaluation_failed, stop);
    return rtn_marker_return(marker, evaluation_failed, stop);
}

void exec_set_equation_lines(const ExecEquationLines &lines) { equation_lines = lines; }
const ExecEquationLines &exec_equation_lines() { return equation_lines; }

int exec_equation_text_pos(int program, int offset, const char **text, int *length) {
    return equation_lines.text_pos ? equation_lines.text_pos(program, offset, text, length) : -1;
}

// ---- exec_record_error ------------------------------------------------------------------------
void exec_record_error(ErrorCode code) {
    if (code <= E_TOO_FEW_ARGUMENTS) {
        exec_detail::state.last_error = code;
        return;
    }
    const char *text;
    int length;
    disp_error_text(code, &text, &length);
    if (length > EXEC_CUSTOM_TEXT_MAX) length = EXEC_CUSTOM_TEXT_MAX;
    std::memcpy(exec_detail::state.custom_error_text, text, static_cast<size_t>(length));
    exec_detail::state.custom_error_length = length;
    exec_detail::state.last_error = E_CUSTOM;
}
