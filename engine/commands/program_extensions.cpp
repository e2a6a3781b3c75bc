// Map of this file:
//   FUNC and the returns that answer or raise
//   RAISE, ERRNO, ERRMSG
//   local variables
//   keys, STRACE, SKIP, NOP, sensors
#include "commands/program_extensions.h"
#include "core/command_handlers.h"

#include <cstring>

#include "core/command_numbers.h"
#include "core/exec.h"
#include "core/keys.h"
#include "core/rtn.h"
#include "core/run_loop.h"
#include "display/disp_error.h"
#include "display/print_commands.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace {

// RAISE's and RTNERR's argument as an error code: 0 to 8, or -1 with the text
// put in custom_error_text.  A text is taken up to 22 characters, more than a
// name holds.
ErrorCode error_code_of(CommandArg *arg, ErrorCode *code) {
    // Works on a copy, so resolving an indirect argument leaves the caller's argument as it was. A
    // resolved value that is not a name falls through to the number check below.
    CommandArg direct = *arg;
    char text[EXEC_CUSTOM_TEXT_MAX];
    int length = EXEC_CUSTOM_TEXT_MAX;
    if (arg_is_indirect(direct.kind)) {
        ErrorCode e = val_resolve_indirect_arg(&direct, text, &length);
        if (e != E_NONE) return e;
        if (direct.kind == AK_NAME) {
            exec_set_custom_text(text, length);
            *code = E_CUSTOM;
            return E_NONE;
        }
    } else if (direct.kind == AK_NAME) {
        length = direct.length < EXEC_CUSTOM_TEXT_MAX ? direct.length : EXEC_CUSTOM_TEXT_MAX;
        exec_set_custom_text(direct.payload.text, length);
        *code = E_CUSTOM;
        return E_NONE;
    }
    if (direct.kind != AK_NUMBER) return E_INTERNAL_ERROR;
    // The range check comes before the cast: 8 is accepted as a code, 9 gives E_INVALID_DATA, and
    // 0 passes as E_NONE, which callers treat as "no error".
    if (direct.payload.num < 0 || direct.payload.num > 8) return E_INVALID_DATA;
    *code = static_cast<ErrorCode>(direct.payload.num);
    return E_NONE;
}

// The function's stack must be restored before the return pops the level, and a failure there
// leaves the return undone. The answer travels through rtn_return, so the calling program sees it
// as the result of a test.
ErrorCode return_answering(ErrorCode answer) {
    if (!exec_program_running()) return E_RESTRICTED_OPERATION;
    ErrorCode e = rtn_restore_func_stack(false);
    if (e != E_NONE) return e;
    return rtn_return(answer);
}

// Takes the constructor's result directly, so an allocation failure becomes an error code here and
// callers need no check of their own.
ErrorCode push_new(Value *v) {
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

}  // namespace

// ---- FUNC and the returns that answer or raise ---------------------------------------------
ErrorCode cmd_func(CommandArg *arg) {
    if (arg->kind != AK_NUMBER) return E_INTERNAL_ERROR;
    // The argument goes to rtn_func unchanged; the stack is traced only when the function's stack
    // was set up.
    ErrorCode e = rtn_func(arg->payload.num);
    if (e == E_NONE) print_trace_stack();
    return e;
}

ErrorCode cmd_rtnyes(CommandArg *) { return return_answering(E_YES); }
ErrorCode cmd_rtnno(CommandArg *) { return return_answering(E_NO); }

ErrorCode cmd_rtnerr(CommandArg *arg) {
    if (!exec_program_running()) return E_RESTRICTED_OPERATION;
    // The argument is decoded before the stack is restored, so an indirect one is resolved against
    // the stack the function left, and a bad code stops the return before anything is undone.
    ErrorCode code = E_NONE;
    ErrorCode e = error_code_of(arg, &code);
    if (e != E_NONE) return e;
    e = rtn_restore_func_stack(true);
    if (e != E_NONE) return e;
    // The ignore flag covers one error: it is cleared here, the code is recorded, and the return
    // then goes on as a plain one. With code 0 the flag is left set for a later error.
    if (code != E_NONE && flag_is_set(FLAG_ERROR_IGNORE)) {
        flag_clear(FLAG_ERROR_IGNORE);
        exec_record_error(code);
        code = E_NONE;
    }
    if (code == E_NONE) return rtn_return(E_NONE);
    return rtn_error_return(code);
}

// ---- RAISE, ERRNO, ERRMSG -------------------------------------------------------------------------
ErrorCode cmd_raise(CommandArg *arg) {
    ErrorCode code = E_NONE;
    ErrorCode e = error_code_of(arg, &code);
    // The decoded code is itself the handler's result, which is how the error gets raised. RAISE 0
    // therefore succeeds and does nothing, and a bad argument raises its own error.
    return e != E_NONE ? e : code;
}

ErrorCode cmd_errno(CommandArg *) {
    // A custom error has no number of its own to show, so its text is pushed instead; programs
    // must expect either a string or a real.
    if (exec_state().last_error == E_CUSTOM) return push_new(val_new_string(exec_state().custom_error_text, exec_state().custom_error_length));
    return push_new(val_new_real(real_from_int(exec_state().last_error)));
}

ErrorCode cmd_errmsg(CommandArg *) {
    if (exec_state().last_error == E_CUSTOM) return push_new(val_new_string(exec_state().custom_error_text, exec_state().custom_error_length));
    // With no error recorded these defaults stand, and an empty string is pushed.
    const char *text = "";
    int length = 0;
    if (exec_state().last_error != E_NONE) disp_error_text(exec_state().last_error, &text, &length);
    return push_new(val_new_string(text, length));
}

// ---- local variables ---------------------------------------------------------------------------
ErrorCode cmd_lsto(CommandArg *arg) {
    CommandArg direct = *arg;
    if (arg_is_indirect(direct.kind)) {
        ErrorCode e = val_resolve_indirect_arg(&direct);
        if (e != E_NONE) return e;
    }
    if (direct.kind != AK_NAME) return E_INVALID_TYPE;
    if (stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    const Value *x = stack_x();
    // REGS must stay a matrix, so any other kind is refused before a copy is made.
    if (alpha_text_equal(direct.payload.text, direct.length, "REGS", 4) && x->kind != VK_REAL_MATRIX &&
        x->kind != VK_COMPLEX_MATRIX)
        return E_RESTRICTED_OPERATION;
    Value *copy = val_duplicate(x);
    if (copy == nullptr) return E_INSUFFICIENT_MEMORY;
    // var_store owns the copy once it succeeds; after a failure it still belongs to this function
    // and must be freed.
    ErrorCode e = var_store(direct.payload.text, direct.length, copy, true, false);
    if (e != E_NONE) val_free(copy);
    return e;
}

// ALPHA, or its first `length` characters, stored as a local string through
// LSTO while it stands in X's slot; X and the stack come back on every path.
static ErrorCode store_alpha_local(CommandArg *arg, int length) {
    CommandArg direct = *arg;
    // IND ST X has to be resolved now, since X's slot is about to hold the ALPHA string and the
    // name would then be read from that string.
    if (direct.kind == AK_IND_STACK && direct.payload.letter == 'X') {
        ErrorCode e = val_resolve_indirect_arg(&direct);
        if (e != E_NONE) return e;
    }
    StringValue *s = val_new_string(alpha_register().text, length);
    if (s == nullptr) return E_INSUFFICIENT_MEMORY;
    const bool empty = stack_top_index() < 0;
    // An empty stack has no X slot to borrow, so one is appended with a null placeholder and taken
    // off again at the end.
    if (empty) {
        if (!stack_ensure_room(1)) {
            val_free(s);
            return E_INSUFFICIENT_MEMORY;
        }
        stack_append(nullptr);
    }
    Value *x = stack_x();
    // stack_put_x swaps the pointer without freeing the old X, which is held in x until it goes
    // back.
    stack_put_x(s);
    ErrorCode e = cmd_lsto(&direct);
    // LSTO stored its own duplicate, so the string is freed whatever the result. The slot still
    // points at it until the next lines take it off or put X back; nothing may read X in between.
    val_free(s);
    if (empty) {
        (void)stack_take_x();   // s, freed above
    } else {
        stack_put_x(x);
    }
    return e;
}

ErrorCode cmd_lxasto(CommandArg *arg) { return store_alpha_local(arg, alpha_register().length); }
// ASTO's six-character limit: ten characters in ALPHA store the first six, four store all four.
ErrorCode cmd_lasto(CommandArg *arg) { return store_alpha_local(arg, alpha_register().length < 6 ? alpha_register().length : 6); }

// ---- keys, STRACE, SKIP, NOP, sensors -------------------------------------------------------------
ErrorCode cmd_getkey1(CommandArg *) {
    run_start_getkey();
    keys_set_getkey1_mode(true);
    // Carries the present lift state over the wait, so that the key code lifts the stack, or
    // overwrites X, as it would have done before the command.
    exec_pend_lift_disable(flag_is_set(FLAG_LIFT_DISABLED));
    return E_NONE;
}

ErrorCode cmd_getkeya(CommandArg *) { return push_new(val_new_real(real_from_int(key_next_queued()))); }

ErrorCode cmd_strace(CommandArg *) {
    flag_set(FLAG_PRINT_TRACE);
    flag_set(FLAG_PRINT_STACK);
    return E_NONE;
}

// Answers No as a failed test does, and that makes a running program pass over its next line.
ErrorCode cmd_skip(CommandArg *) { return E_NO; }
ErrorCode cmd_nop(CommandArg *) { return E_NONE; }
ErrorCode cmd_no_sensor(CommandArg *) { return E_NONEXISTENT; }
