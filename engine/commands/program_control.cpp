#include "commands/program_control.h"

#include "core/exec.h"
#include "core/program.h"
#include "core/rtn.h"
#include "display/disp_bitmap.h"
#include "numbers/alpha.h"
#include "numbers/directory.h"
#include "numbers/stack.h"
#include "numbers/value.h"

namespace {

// Moves the program position to the label a GTO or XEQ names.
ErrorCode jump_to_label(CommandArg *arg) {
    switch (arg->kind) {
    case AK_NUMBER:
    case AK_STACK:
    case AK_LOCAL_LABEL: {
        int32_t target = arg->target;
        if (target == ARG_TARGET_UNRESOLVED) target = prog_find_local_label(arg);
        if (target < 0) return E_LABEL_NOT_FOUND;
        prog_pos.offset = target;
        return E_NONE;
    }
    case AK_NAME: {
        ProgramPosition to;
        if (!prog_find_global_label(arg->payload.text, arg->length, &to)) return E_LABEL_NOT_FOUND;
        prog_pos = to;
        return E_NONE;
    }
    case AK_LABEL_REF: {
        Directory *d = dir_by_id(arg->target);
        int index = arg->payload.num;
        if (d == nullptr || index < 0 || index >= d->label_count) return E_LABEL_NOT_FOUND;
        dir_current = d;
        prog_pos = ProgramPosition{d->id, d->labels[index].program, d->labels[index].offset};
        return E_NONE;
    }
    default:
        return E_LABEL_NOT_FOUND;
    }
}

}  // namespace

// A running program shows it is alive at its labels, at most every 100 ms.
ErrorCode cmd_lbl(CommandArg *) {
    if (disp_message_rows == 0) disp_tick_run_indicator();
    return E_NONE;
}

ErrorCode cmd_gto(CommandArg *arg) { return jump_to_label(arg); }

ErrorCode cmd_xeq(CommandArg *arg) {
    if (!exec_program_running()) {
        dir_clear_return_stack();
        ErrorCode r = jump_to_label(arg);
        if (r != E_NONE) return r;
        rtn_save_lift_flag();
        return E_RUN;
    }
    ErrorCode r = rtn_push(prog_pos.dir, prog_pos.program, prog_pos.offset);
    if (r != E_NONE) return r;
    r = jump_to_label(arg);
    if (r != E_NONE) {
        rtn_discard_frame();
        return r;
    }
    rtn_save_lift_flag();
    return E_NONE;
}

// The "STK" local of FUNC, L4STK and LNSTK is given back here once those
// commands exist.
ErrorCode cmd_rtn(CommandArg *) { return rtn_return(E_NONE); }
ErrorCode cmd_end(CommandArg *) { return rtn_return(E_NONE); }
ErrorCode cmd_stop(CommandArg *) { return E_STOP; }

// Character 127 at the start of a text step appends it to ALPHA.
constexpr unsigned char CHAR_APPEND_MARK = 127;

ErrorCode cmd_number_literal(CommandArg *arg) {
    if (arg == nullptr || arg->kind != AK_LITERAL) return E_INTERNAL_ERROR;
    Value *v = val_new_real(arg->number);
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

ErrorCode cmd_string_literal(CommandArg *arg) {
    if (arg == nullptr || arg->kind != AK_NAME) return E_INTERNAL_ERROR;
    const char *text = arg->payload.text;
    int length = arg->length;
    if (length > 0 && static_cast<unsigned char>(text[0]) == CHAR_APPEND_MARK) {
        alpha_append_text(text + 1, length - 1, false);
    } else {
        alpha_length = 0;
        alpha_append_text(text, length, false);
    }
    return E_NONE;
}

const CommandBinding program_control_bindings[] = {
    {CMD_LBL, cmd_lbl}, {CMD_RTN, cmd_rtn}, {CMD_XEQ, cmd_xeq},
    {CMD_GTO, cmd_gto}, {CMD_END, cmd_end}, {CMD_STOP, cmd_stop},
    {CMD_NUMBER, cmd_number_literal}, {CMD_STRING, cmd_string_literal},
};
const int program_control_binding_count =
    static_cast<int>(sizeof program_control_bindings / sizeof program_control_bindings[0]);
