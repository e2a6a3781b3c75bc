// The command loop: the checked call of a command's handler, and what its
// result code does next (go on, skip a step, stop, start running, swallow the
// error under flag 25, let a solver or plot evaluation recover, or show the
// message).  Also the state handlers write for it.
//
// Map of this header:
//   state the handlers and the callers share
//   invoking a command
//   result handling
//   re-entering an evaluation
//   the equations' line map
#pragma once

#include <cstdint>

#include "core/command_arg.h"
#include "memory/flags.h"
#include "numbers/errors.h"

// ---- state the handlers and the callers share --------------------------------------
constexpr int EXEC_CUSTOM_TEXT_MAX = 22;

// The command loop's record.  Written by exec*.cpp, through the functions
// below, and by the state file's reader (exec_state_own.h).
struct ExecState {
    bool lift_disable_pending = false;  // becomes flag 30 when the command succeeds
    ErrorCode last_error = 0;           // kept for ERRNO and ERRMSG: 0, 1-8, or -1 (custom text)
    // The text of E_CUSTOM: RAISE and RTNERR fill it, and a swallowed error
    // with a code above 8 keeps its message here.
    char custom_error_text[EXEC_CUSTOM_TEXT_MAX] = {};
    int custom_error_length = 0;        // 0 to EXEC_CUSTOM_TEXT_MAX
    bool exec_running = false;          // a program is running; set through eng_set_running
    // Set by the key-up path while the pending command it executes is SST or
    // SST-> (one program step run by hand); the result of that step is then
    // handled as a single step.  exec_running takes precedence.
    bool exec_single_step = false;
};

namespace exec_detail { extern ExecState state; }   // written by the command loop only
inline const ExecState &exec_state() { return exec_detail::state; }

inline bool exec_program_running() { return exec_detail::state.exec_running; }
// A command's wish for flag 30, taken when it succeeds.
inline void exec_pend_lift_disable(bool disable) { exec_detail::state.lift_disable_pending = disable; }
void exec_set_last_error(ErrorCode code);   // 0, 1-8 or E_CUSTOM
// The custom error text (not its code), cut to EXEC_CUSTOM_TEXT_MAX.
void exec_set_custom_text(const char *text, int length);
void exec_set_running_flag(bool running);   // eng_set_running and memory clear only
void exec_set_single_step(bool single);

// ---- invoking a command ---------------------------------------------------------------
// Checks the stack against the command's entry (depth, then the kind of each
// consumed item from X up) and calls its handler: the check's error or the
// handler's result.  A number outside the table or a command without handler
// gives 36 "Internal Error" (such a command can arrive from a pasted listing).
ErrorCode exec_invoke(int command, CommandArg *arg);

// True when n is a command the key paths may start from a key code 2048 + n:
// it is in the table and either has a handler or is one of the handler-less
// commands the key paths act on themselves (RUN, SST, CLALL...).  The
// handler-less states (10, 11, 163, 202, 371) are set only by the key paths.
bool exec_command_number_is_invocable(int n);

// ---- result handling ---------------------------------------------------------------------
// Turns a command's result into the next action.  Context: a running program
// (exec_running), a single step by hand (exec_single_step), else the keyboard.
// 1 when the running program is to go on with its next step, else 0.
int exec_handle_result_general(ErrorCode code);
// Only a successful command hands its lift state on.
inline void exec_take_lift_state() { flag_put(FLAG_LIFT_DISABLED, exec_detail::state.lift_disable_pending ? 1 : 0); }
// A plain success of a running program's step, most of what it does, inline.
inline int exec_handle_result(ErrorCode code) {
    if (code == E_NONE && exec_detail::state.exec_running) {
        exec_take_lift_state();
        return 1;
    }
    return exec_handle_result_general(code);
}

// Errors 2, 3, 5, 24 and 25: a solver or plot evaluation recovers from them.
bool exec_is_evaluation_error(ErrorCode code);

// Keeps a code for ERRNO and ERRMSG: 1-8 and -1 as they are; a larger code
// as -1 with its message copied into custom_error_text.
void exec_record_error(ErrorCode code);

// ---- re-entering an evaluation ---------------------------------------------------------
// Unwinds to the nearest solver or plot marker and re-enters that engine
// with a failed evaluation; its result.
ErrorCode exec_reenter_failed_evaluation();
// Re-enters the marker's engine (RTN_MARKER_SOLVER or RTN_MARKER_PLOT) after
// its function ran, evaluation_failed when it failed.
ErrorCode exec_reenter_marker(int marker, bool evaluation_failed, bool stop);
// When set, the re-entries above call it instead of the engine: result
// handling decided without a function run (tests).
extern ErrorCode (*exec_reentry_hook)(int marker, bool evaluation_failed, bool stop);

// ---- the equations' line map -------------------------------------------------------------
// Registered by the equations at the engine's registration step.
struct ExecEquationLines {
    // The equation text and the text position of the line at offset of
    // program in directory 1, or -1 when the equation has no line map or the
    // map does not reach that line.
    int (*text_pos)(int program, int offset, const char **text, int *length);
    // Tells the equation catalogue where the error lies (R/S opens the editor there).
    void (*set_error_position)(int program, int text_pos);
};
void exec_set_equation_lines(const ExecEquationLines &lines);
const ExecEquationLines &exec_equation_lines();
// The registered text_pos; -1 (no line map) before the registration.
int exec_equation_text_pos(int program, int offset, const char **text, int *length);
