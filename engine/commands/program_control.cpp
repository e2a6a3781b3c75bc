// Map of this file:
//   labels, jumps, calls and returns
//   STOP, PSE, ON, OFF
//   loop counters
//   talking to the user: VIEW, AVIEW, PROMPT, PRA, CLD, INPUT
//   literal steps
#include "commands/program_control.h"
#include "commands/counter_step.h"
#include "core/command_handlers.h"

#include <cstring>

#include "core/eng.h"
#include "core/exec.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/rtn.h"
#include "core/run_loop.h"
#include "display/disp_append.h"
#include "display/disp_bitmap.h"
#include "display/disp_program.h"
#include "display/disp_show.h"
#include "display/print_commands.h"
#include "display/print_lines.h"
#include "display/print_trace.h"
#include "display/redisplay.h"
#include "display/value_text.h"
#include "memory/alpha.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/reg_access.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"
#include "vornak_chars.h"

namespace {

// A label reference names its program through the directory's label table.
ErrorCode jump_to_label_ref(const CommandArg *arg) {
    // For this argument kind target holds a directory id and payload.num an index into its label
    // table, unlike the local label kinds, where target is an offset in the program. Both are
    // checked before anything changes, so a stale reference leaves the directory and the position
    // alone.
    Directory *d = dir_by_id(arg->target);
    int index = arg->payload.num;
    if (d == nullptr || index < 0 || index >= d->label_count) return E_LABEL_NOT_FOUND;
    dir_set_current(d);
    prog_set_position(ProgramPosition{d->id, d->labels[index].program, d->labels[index].offset});
    return E_NONE;
}

ErrorCode jump_to_global(const char *name, int length) {
    ProgramPosition to;
    if (!prog_find_global_label(name, length, &to)) return E_LABEL_NOT_FOUND;
    prog_set_position(to);
    return E_NONE;
}

}  // namespace

// ---- labels, jumps, calls and returns ---------------------------------------------------
// A running program shows it is alive at its labels, at most every 100 ms.
ErrorCode cmd_lbl(CommandArg *) {
    // The indicator is drawn only while no message rows are up, so a program looping past its
    // labels does not draw over text that VIEW or AVIEW has shown. Otherwise a label step does
    // nothing.
    if (run_state().run_indicator_due && disp_screen().message_rows == 0 && exec_program_running()) {
        run_indicator_taken();
        disp_tick_run_indicator();
    }
    return E_NONE;
}

// Moves the position for GTO and XEQ alike. It neither saves a return point nor clears the return
// stack: each caller does that in its own order. For the local kinds the offset found is written
// back into the caller's argument record, so a running loop searches once and then jumps straight
// to it.
ErrorCode jump_to_label(CommandArg *arg) {
    switch (arg->kind) {
    case AK_NUMBER:
    case AK_STACK:
    case AK_LOCAL_LABEL: {
        int32_t target = arg->target;
        // From the keyboard the cache of a step may be stale: search afresh.
        if (!exec_program_running() || target == ARG_TARGET_UNRESOLVED) {
            target = prog_find_local_label(arg);
            arg->target = target;
        }
        if (target < 0) return E_LABEL_NOT_FOUND;
        prog_set_offset(target);
        return E_NONE;
    }
    case AK_NAME:
        return jump_to_global(arg->payload.text, arg->length);
    case AK_IND_NUMBER:
    case AK_IND_STACK:
    case AK_IND_NAME: {
        // The indirect argument is resolved in a copy, so the step keeps its indirect form and
        // reads its pointer again on the next pass. A pointer may yield a name, which is looked up
        // as a global label, or a number, which is a local label; any other kind is an internal
        // error.
        CommandArg direct = *arg;
        ErrorCode e = val_resolve_indirect_arg(&direct);
        if (e != E_NONE) return e;
        if (direct.kind == AK_NAME) return jump_to_global(direct.payload.text, direct.length);
        if (direct.kind != AK_NUMBER) return E_INTERNAL_ERROR;
        int32_t target = prog_find_local_label(&direct);   // not cached: X may change
        if (target < 0) return E_LABEL_NOT_FOUND;
        prog_set_offset(target);
        return E_NONE;
    }
    case AK_LABEL_REF:
        return jump_to_label_ref(arg);
    default:
        return E_INTERNAL_ERROR;
    }
}

ErrorCode cmd_gto(CommandArg *arg) {
    // From the keyboard the pending returns are dropped before the jump is tried, so they are gone
    // even when the label is not found. XEQ clears them only after its jump has succeeded.
    if (!exec_program_running()) dir_clear_return_stack();
    ErrorCode e = jump_to_label(arg);
    if (e == E_NONE) disp_move_prgm_row(1);
    return e;
}

ErrorCode cmd_xeq(CommandArg *arg) {
    // From the keyboard there is no caller to return to, so no frame is pushed. The old return
    // stack is cleared once the label is found, and E_RUN, rather than E_NONE, reports that a
    // program is to be started at the new position.
    if (!exec_program_running()) {
        // A label reference chooses the program, not the directory, from the keyboard.
        Directory *saved = dir_current();
        ErrorCode r = jump_to_label(arg);
        if (r != E_NONE) return r;
        dir_clear_return_stack();
        rtn_save_lift_flag();
        dir_set_current(saved);
        return E_RUN;
    }
    // The return point must be pushed before the jump, which overwrites the position it is taken
    // from. If the jump then fails, the new frame is discarded again, so the return stack has the
    // same depth as before the call.
    ErrorCode r = rtn_push(prog_state().pos.dir, prog_state().pos.program, prog_state().pos.offset);
    if (r != E_NONE) return r;
    r = jump_to_label(arg);
    if (r != E_NONE) {
        rtn_discard_frame();
        return r;
    }
    rtn_save_lift_flag();
    return E_NONE;
}

static ErrorCode return_or_go_to_top() {
    // From the keyboard RTN and END only rewind: the pending returns go and the position becomes
    // offset -1, ahead of a step at offset 0.
    if (!exec_program_running()) {
        dir_clear_return_stack();
        prog_set_offset(-1);
        return E_NONE;
    }
    // An error from rtn_restore_func_stack ends the step before rtn_return is reached, so the
    // return itself is not made.
    ErrorCode e = rtn_restore_func_stack(false);
    if (e != E_NONE) return e;
    return rtn_return(E_NONE);
}

ErrorCode cmd_rtn(CommandArg *) { return return_or_go_to_top(); }
ErrorCode cmd_end(CommandArg *) { return return_or_go_to_top(); }

ErrorCode cmd_gto_dot(CommandArg *arg) {
    switch (arg->kind) {
    case AK_NUMBER:
        dir_clear_return_stack();
        prog_set_offset(prog_line_to_offset(arg->payload.num));
        disp_move_prgm_row(1);
        return E_NONE;
    case AK_NAME: {
        ProgramPosition to;
        // The name is looked up before the return stack is cleared, so a mistyped label costs no
        // pending returns. On success the label's directory also becomes the current one, if
        // dir_by_id still finds it.
        if (!prog_find_global_label(arg->payload.text, arg->length, &to)) return E_LABEL_NOT_FOUND;
        dir_clear_return_stack();
        prog_set_position(to);
        if (Directory *d = dir_by_id(to.dir)) dir_set_current(d);
        return E_NONE;
    }
    case AK_LABEL_REF:
        dir_clear_return_stack();
        return jump_to_label_ref(arg);
    default:
        return E_INVALID_TYPE;
    }
}

ErrorCode cmd_gto_dot_dot(CommandArg *) {
    // A failure has shown "Insufficient Memory" itself.
    prog_goto_new_program(false);
    return E_NONE;
}

// ---- STOP, PSE, ON, OFF -------------------------------------------------------------------
ErrorCode cmd_stop(CommandArg *) { return E_STOP; }

ErrorCode cmd_pse(CommandArg *) {
    // PSE has no effect from the keyboard. In a program the display is redrawn before the pause
    // starts, so that the pause shows the current state.
    if (!exec_program_running()) return E_NONE;
    keys_without_pending([] { disp_redisplay(0); });
    run_start_pause();
    return E_NONE;
}

ErrorCode cmd_on(CommandArg *) {
    flag_access_44(1);
    return E_NONE;
}

ErrorCode cmd_off(CommandArg *) {
    flag_access_44(0);
    // A program resumed at start-up that turns the calculator off would
    // otherwise quit the application before the user could stop it.
    if (exec_program_running() && run_state().powered_on_no_key) return E_SUSPICIOUS_OFF;
    eng_set_running(false);
    host_request_quit();
    return E_NONE;
}

// ---- loop counters --------------------------------------------------------------------------
ErrorCode loop_step_counter(CalcReal *value, bool is_isg) {
    // Tries counter_step_exact first; when that returns true, the counter has been dealt with and
    // answer holds the result. Otherwise the general routine does the whole step. E_YES and E_NO
    // are answers to the loop test, not failures.
    ErrorCode answer = E_NONE;
    if (counter_step_exact(value, is_isg, &answer)) return answer;
    return loop_step_counter_general(value, is_isg);
}

// Splits the counter ccccc.fffii into its whole count, the final value fff and the step ii, then
// moves the count and leaves the fraction's digits in place. The sign belongs to the count alone:
// -1.01002 means count -1, final value 10, step 2.
ErrorCode loop_step_counter_general(CalcReal *value, bool is_isg) {
    const CalcReal v = *value;
    const CalcReal one = real_from_int(1);
    const CalcReal zero = real_from_int(0);
    const bool negative = real_lt(v, zero);
    // When adding or subtracting 1 no longer changes the number, the answer follows from its sign
    // alone: a huge positive counter is past every fff for ISG and above every fff for DSE, and a
    // negative one is the reverse.
    if (real_eq(is_isg ? real_add(v, one) : real_sub(v, one), v)) {
        // Too large to step: the counter stays.
        if (is_isg) return negative ? E_YES : E_NO;
        return negative ? E_NO : E_YES;
    }
    CalcReal a = real_abs(v);
    CalcReal c = real_floor(a);
    CalcReal scaled = real_mul(real_sub(a, c), real_from_int(100000));
#if VORNAK_BINARY
    // Fractions such as .00502 are not exact in binary: the double nearest a
    // typed ccccc.fffii may lie below it by up to half a unit in its last
    // place, which at seven digits of count is far more than 5E-7 of the
    // five digits.  Allow that much too; once the double cannot tell the five
    // digits apart (a count near 2^36), the nearest five digits are taken.
    const double half_ulp = real_to_double(real_sub(real_nextafter(a, REAL_POS_HUGE), a)) * 50000.0;
    scaled = real_add(scaled, real_from_double(half_ulp < 0.5 ? 5e-7 + half_ulp : 0.5));
#endif
    // For 5.01002 n is 1002, giving fff = 10 and ii = 2. A counter typed as 5.010 has ii = 0 and
    // steps by 1, since a step of 0 would never end a loop.
    int n = real_to_int(real_trunc(scaled));
    if (n > 99999) n = 99999;   // a fraction just below 1 read up to 1
    int fff = n / 100;
    int ii = n % 100;
    if (ii == 0) ii = 1;
    const CalcReal inc = real_from_int(ii);
    const CalcReal final_value = real_from_int(fff);
    const CalcReal two_c = real_add(c, c);
    CalcReal count;
    if (is_isg) {
        // Adding the step straight to a negative counter would spoil the fraction when the count
        // reaches or passes zero. With -1.01002 and step 2, the sum 1.01002 + 2 - 2 gives 1.01002:
        // the count is 1 and the fraction is intact.
        if (negative && real_le(real_floor(real_neg(v)), inc))
            *value = real_sub(real_add(real_neg(v), inc), two_c);   // the count crosses zero
        else
            *value = real_add(v, inc);
        // The test uses the whole count, because the stored number still carries its fraction.
        // 8.01002 becomes 10.01002, which is greater than 10, but its count of 10 is not, so the
        // answer is E_YES.
        count = negative ? real_sub(inc, c) : real_add(c, inc);
        return real_gt(count, final_value) ? E_NO : E_YES;
    }
    // The mirror case for DSE, where the count drops below zero. 1.00002 with step 2 becomes
    // -1.00002 - 2 + 2 = -1.00002, so the count is -1 and the final value is still 0. A count that
    // lands exactly on zero needs no correction: 2.00002 becomes 0.00002.
    if (!negative && real_gt(v, zero) && real_lt(v, inc))
        *value = real_add(real_sub(real_neg(v), inc), two_c);
    else
        *value = real_sub(v, inc);
    count = negative ? real_sub(real_neg(c), inc) : real_sub(c, inc);
    return real_le(count, final_value) ? E_NO : E_YES;
}

// Registers are numbered from 0 across the cells of the REGS matrix, so a 25 by 1 matrix accepts 0
// to 24. The product is taken in 64 bits so that large dimensions cannot overflow the bound.
static ErrorCode step_register(int32_t n, bool is_isg) {
    Value *regs = var_find_regs();
    if (regs == nullptr) return E_SIZE_ERROR;
    if (regs->kind == VK_COMPLEX_MATRIX) return E_INVALID_TYPE;
    RealMatrixValue *m = val_as_real_matrix(regs);
    if (m == nullptr) return E_INTERNAL_ERROR;
    if (n < 0 || int64_t{n} >= int64_t{m->rows} * m->columns) return E_SIZE_ERROR;
    if (m->body->kinds[n] != CK_NUMBER) return E_ALPHA_DATA_IS_INVALID;
    // The counter is changed in place, so the matrix must stop sharing its body first, or other
    // holders would see the change. The cell's address is taken only after this call, since the
    // body may have been replaced.
    if (!val_unshare(m)) return E_INSUFFICIENT_MEMORY;
    return loop_step_counter(&m->body->cells[n].number, is_isg);
}

// Steps the number inside the value itself; no new value is made and the stack does not move.
static ErrorCode step_value(Value *v, bool is_isg) {
    if (v->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    RealValue *r = val_as_real(v);
    if (r == nullptr) return E_INVALID_TYPE;
    return loop_step_counter(&r->x, is_isg);
}

static ErrorCode step_stack(char letter, bool is_isg) {
    Value *v = nullptr;
    switch (letter) {
    // L is not counted in the stack depth. The other letters are counted down from the top index,
    // so with three items on the stack Z is item 0 and T gives E_STACK_DEPTH_ERROR.
    case 'L': v = stack_lastx_value(); break;
    case 'X': v = stack_top_index() >= 0 ? stack_x() : nullptr; break;
    case 'Y': v = stack_top_index() >= 1 ? stack_y() : nullptr; break;
    case 'Z': v = stack_top_index() >= 2 ? stack_item(stack_top_index() - 2) : nullptr; break;
    case 'T': v = stack_top_index() >= 3 ? stack_item(stack_top_index() - 3) : nullptr; break;
    default: return E_INTERNAL_ERROR;
    }
    if (v == nullptr) return E_STACK_DEPTH_ERROR;
    return step_value(v, is_isg);
}

static ErrorCode step_variable(const char *name, int length, bool is_isg) {
    bool in_scope = false;
    Value *v = var_find(name, length, &in_scope);
    if (v == nullptr) return E_NONEXISTENT;
    // A variable that is found but not in scope is refused, because stepping it would write to it.
    if (!in_scope) return E_VARIABLE_NOT_WRITABLE;
    return step_value(v, is_isg);
}

ErrorCode loop_isg_dse(CommandArg *arg, bool is_isg) {
    // Resolving a copy keeps the step's own argument indirect, so a changed pointer selects
    // another counter on the next pass.
    CommandArg direct = *arg;
    if (arg_is_indirect(direct.kind)) {
        ErrorCode e = val_resolve_indirect_arg(&direct);
        if (e != E_NONE) return e;
    }
    switch (direct.kind) {
    case AK_NUMBER: return step_register(direct.payload.num, is_isg);
    case AK_STACK: return step_stack(direct.payload.letter, is_isg);
    case AK_NAME: return step_variable(direct.payload.text, direct.length, is_isg);
    default: return E_INTERNAL_ERROR;
    }
}

ErrorCode cmd_isg(CommandArg *arg) { return loop_isg_dse(arg, true); }
ErrorCode cmd_dse(CommandArg *arg) { return loop_isg_dse(arg, false); }

// ---- talking to the user ------------------------------------------------------------------
static void append_digits(char *buf, int size, int *pos, int32_t n) {
    char digits[12];
    int count = 0;
    uint32_t u = n < 0 ? 0u : static_cast<uint32_t>(n);
    // The digits come out lowest first and are then copied backwards: 305 is stored as 5, 0, 3.
    // The loop body runs at least once, so 0 prints as one digit, and a negative n is treated as
    // 0.
    do {
        digits[count++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (count > 0) disp_append_char(buf, size, pos, digits[--count]);
}

// "R05", "ST X" or the name.  False for other argument kinds.
static bool append_arg_label(const CommandArg &arg, char *buf, int size, int *pos) {
    switch (arg.kind) {
    case AK_NUMBER:
        disp_append_char(buf, size, pos, 'R');
        if (arg.payload.num < 10) disp_append_char(buf, size, pos, '0');
        append_digits(buf, size, pos, arg.payload.num);
        return true;
    case AK_STACK:
        disp_append_bytes(buf, size, pos, "ST ", 3);
        disp_append_char(buf, size, pos, arg.payload.letter);
        return true;
    case AK_NAME:
        disp_append_bytes(buf, size, pos, arg.payload.text, arg.length);
        return true;
    default:
        return false;
    }
}

// Builds "label=value" for the display and, when print is true, for the printer. The argument is
// resolved first, so the label names the register or variable actually read, not the pointer.
ErrorCode view_show_value(CommandArg *arg, bool print) {
    char buf[DISP_MAX_COLS];
    const int size = disp_screen().cols < DISP_MAX_COLS ? disp_screen().cols : DISP_MAX_COLS;
    CommandArg direct = *arg;
    if (arg_is_indirect(direct.kind)) {
        ErrorCode e = val_resolve_indirect_arg(&direct);
        if (e != E_NONE) return e;
    }
    int pos = 0;
    if (!append_arg_label(direct, buf, size, &pos)) return E_INTERNAL_ERROR;
    disp_append_char(buf, size, &pos, '=');
    // The label's length, with its "=", is kept so that the printer gets the label and the full
    // value separately; on the display the two share one row.
    const int label_length = pos;
    Value *copy = nullptr;
    ErrorCode e = val_recall_by_arg(&direct, &copy, false);
    if (e != E_NONE) return e;
    // The value's text in a buffer of its own: the printed line takes it whole.
    char text[DISP_MAX_COLS];
    int text_length = disp_format_value(copy, text, DISP_MAX_COLS, 12);
    val_free(copy);
    disp_append_bytes(buf, size, &pos, text, text_length);
    disp_show_message(0, buf, pos, true);
    if (!print) return E_NONE;
    // With flag 21 clear a running program goes on without printing. With it set and the printer
    // flag clear, E_STOP halts the program so that the value can be read from the display.
    if (!flag_is_set(FLAG_PRINT_RUNNING) && exec_program_running()) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_STOP;
    eng_update_annunciators({.print = 1});
    print_label_value(buf, label_length, text, text_length);
    eng_update_annunciators({.print = 0});
    return E_NONE;
}

ErrorCode cmd_view(CommandArg *arg) { return view_show_value(arg, true); }

ErrorCode cmd_pra(CommandArg *arg) {
    // Without an argument record this is the trace print of ALPHA, which
    // ignores flag 21.
    if (arg != nullptr && !flag_is_set(FLAG_PRINT_RUNNING) && exec_program_running()) return E_NONE;
    return print_text_lines(alpha_register().text, alpha_register().length);
}

ErrorCode cmd_aview(CommandArg *arg) {
    disp_show_text_lines(alpha_register().text, alpha_register().length);
    // The same printing rule as in VIEW: no printing from a program with flag 21 clear, and a stop
    // where there is no printer to take the text.
    if (!flag_is_set(FLAG_PRINT_RUNNING) && exec_program_running()) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_STOP;
    cmd_pra(arg);
    return E_NONE;
}

ErrorCode cmd_prompt(CommandArg *arg) {
    disp_show_text_lines(alpha_register().text, alpha_register().length);
    // PROMPT stops in every case; ALPHA is printed as well only with flag 21, the printer and one
    // of the trace modes all on.
    if (flag_is_set(FLAG_PRINT_RUNNING) && flag_is_set(FLAG_PRINTER) &&
        (flag_is_set(FLAG_PRINT_TRACE) || flag_is_set(FLAG_PRINT_STACK)))
        cmd_pra(arg);
    return E_STOP;
}

ErrorCode cmd_cld(CommandArg *) {
    // The next tick of the run indicator first clears the row the message held.
    if (disp_screen().message_rows > 0 && disp_screen().run_col >= 0) disp_set_run_col(~disp_screen().run_col);
    disp_clear_messages();
    return E_NONE;
}

ErrorCode cmd_input(CommandArg *arg) {
    CommandArg direct = *arg;
    if (arg_is_indirect(direct.kind)) {
        ErrorCode e = val_resolve_indirect_arg(&direct);
        if (e != E_NONE) return e;
    }
    Value *value = nullptr;
    ErrorCode e = val_recall_by_arg(&direct, &value, true);
    // A variable that does not exist yet, or cannot be written where it was found, starts the
    // input from 0 instead of failing.
    if (e == E_NONEXISTENT || e == E_VARIABLE_NOT_WRITABLE) {
        value = val_new_real(real_from_int(0));
        if (value == nullptr) return E_INSUFFICIENT_MEMORY;
    } else if (e != E_NONE) {
        return e;
    }
    char prompt[11];
    int length = 0;
    // The prompt is built before the stack is touched, so an argument kind with no label frees the
    // value and leaves the stack unchanged.
    if (!append_arg_label(direct, prompt, sizeof prompt, &length)) {
        val_free(value);
        return E_INVALID_TYPE;
    }
    if (flag_is_set(FLAG_PRINT_RUNNING) && flag_is_set(FLAG_PRINTER) &&
        (flag_is_set(FLAG_PRINT_TRACE) || flag_is_set(FLAG_PRINT_STACK))) {
        char line[DISP_MAX_COLS + 16];
        int pos = 0;
        disp_append_bytes(line, sizeof line, &pos, prompt, length);
        disp_append_char(line, sizeof line, &pos, '?');
        char text[DISP_MAX_COLS];
        int text_length = disp_format_value(value, text, DISP_MAX_COLS, 12);
        disp_append_bytes(line, sizeof line, &pos, text, text_length);
        print_text_wrapped(line, pos, true);
    }
    // Old messages are cleared before the value is pushed and the input begins. eng_input_begin
    // gets the resolved argument, so the target stays the one named in the prompt even if the
    // pointer changes meanwhile.
    cmd_cld(nullptr);
    e = stack_push(value);
    if (e != E_NONE) return e;
    eng_input_begin(direct, prompt, length);
    return E_STOP;
}

// ---- literal steps --------------------------------------------------------------------------
// Character 127 at the start of a text step appends it to ALPHA.

ErrorCode cmd_number_literal(CommandArg *arg) {
    if (arg == nullptr || arg->kind != AK_LITERAL) return E_INTERNAL_ERROR;
    // A literal outside the number range is carried as one of two marked NaNs. They are told apart
    // by their bits, since a NaN does not compare equal even to itself.
    if (real_isnan(arg->number)) {
        if (real_same_bits(arg->number, REAL_NAN_TOO_LARGE)) return E_NUMBER_TOO_LARGE;
        if (real_same_bits(arg->number, REAL_NAN_TOO_SMALL)) return E_NUMBER_TOO_SMALL;
        return E_INTERNAL_ERROR;
    }
    Value *v = val_new_real(arg->number);
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    // The push is the quiet one, and the trace is printed here only once it has succeeded.
    ErrorCode e = stack_push_quiet(v);
    if (e == E_NONE) print_trace_stack();
    return e;
}

ErrorCode cmd_string_literal(CommandArg *arg) {
    if (arg == nullptr || arg->kind != AK_NAME) return E_INTERNAL_ERROR;
    const char *text = arg->payload.text;
    int length = arg->length;
    // An appending step drops the marker character and keeps the existing ALPHA text; tracing then
    // prints the whole register. Any other text replaces ALPHA, so an empty text step just clears
    // it.
    if (length > 0 && static_cast<unsigned char>(text[0]) == CHAR_APPEND) {
        alpha_append_text(text + 1, length - 1, false);
        if (flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINTER)) cmd_pra(nullptr);
    } else {
        alpha_clear();
        alpha_append_text(text, length, false);
    }
    return E_NONE;
}
