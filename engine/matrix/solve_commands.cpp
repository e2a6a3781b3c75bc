#include "matrix/solve_commands.h"

#include <cstring>

#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/exec.h"
#include "core/program.h"
#include "matrix/solve_state.h"
#include "matrix/solver.h"
#include "numbers/alpha.h"
#include "numbers/directory.h"
#include "numbers/stack.h"
#include "numbers/variables.h"
#include "numbers/value.h"

namespace {

void set_program(Value **equation, char *program, int32_t *program_len, const char *name,
                 int length) {
    if (length < 0) length = 0;
    if (length > 7) length = 7;
    std::memcpy(program, name, static_cast<size_t>(length));
    *program_len = length;
    val_free(*equation);
    *equation = nullptr;
}

// The label name the argument gives, resolved from its indirect forms, that
// names a global label: 4 for anything but a name, 15 when no such label.
ErrorCode program_label_arg(CommandArg *arg) {
    if (arg_is_indirect(arg->kind)) {
        ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    if (arg->kind == AK_LABEL_REF) {
        // a label picked from the catalogue: by its name from here on
        Directory *d = dir_by_id(arg->target);
        LabelEntry *l = d != nullptr ? prog_label_at(d, arg->payload.num) : nullptr;
        if (l == nullptr) return E_LABEL_NOT_FOUND;
        if (l->length <= 0 || l->length > 7) return E_INVALID_TYPE;
        char name[7];
        int length = l->length;
        std::memcpy(name, l->name, static_cast<size_t>(length));
        *arg = CommandArg{};
        arg->kind = AK_NAME;
        arg->length = length;
        std::memcpy(arg->payload.text, name, static_cast<size_t>(length));
    }
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    ProgramPosition found;
    if (!prog_find_global_label(arg->payload.text, arg->length, &found)) return E_LABEL_NOT_FOUND;
    return E_NONE;
}

}  // namespace

void solve_set_program(const char *name, int length) {
    set_program(&solver_state.chosen_equation, solver_state.chosen_program,
                &solver_state.chosen_program_len, name, length);
}

void integ_set_program(const char *name, int length) {
    set_program(&integ_state.chosen_equation, integ_state.chosen_program,
                &integ_state.chosen_program_len, name, length);
}

ErrorCode cmd_pgmslv(CommandArg *arg) {
    ErrorCode err = program_label_arg(arg);
    if (err != E_NONE) return err;
    solve_set_program(arg->payload.text, arg->length);
    return E_NONE;
}

ErrorCode cmd_pgmint(CommandArg *arg) {
    ErrorCode err = program_label_arg(arg);
    if (err != E_NONE) return err;
    integ_set_program(arg->payload.text, arg->length);
    return E_NONE;
}

static void set_alpha(const char *name, int length) {
    std::memcpy(alpha_buffer, name, static_cast<size_t>(length));
    alpha_length = length;
}

ErrorCode cmd_solve(CommandArg *arg) {
    if (arg_is_indirect(arg->kind)) {
        ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    if (stack_top < 0) return E_TOO_FEW_ARGUMENTS;
    bool in_scope = false;
    const Value *current = var_find(arg->payload.text, arg->length, &in_scope);
    if (!exec_program_running()) dir_clear_return_stack();
    set_alpha(arg->payload.text, arg->length);
    return solve_start(0, arg->payload.text, arg->length, current, stack_items[stack_top]);
}

ErrorCode cmd_solve_menu(CommandArg *arg) {
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    bool in_scope = false;
    const Value *current = var_find(arg->payload.text, arg->length, &in_scope);
    const Value *remembered = nullptr;
    if (current != nullptr && (current->kind == VK_REAL || current->kind == VK_UNIT))
        remembered = solve_remembered_value(arg->payload.text, arg->length);
    dir_clear_return_stack();
    set_alpha(arg->payload.text, arg->length);
    return solve_start(0, arg->payload.text, arg->length, current, remembered);
}

const CommandBinding solve_command_bindings[] = {
    {CMD_SOLVE, cmd_solve},
    {CMD_SOLVER_SOLVE, cmd_solve_menu},
    {CMD_PGMSLV, cmd_pgmslv},
    {CMD_PGMINT, cmd_pgmint},
};
const int solve_command_binding_count =
    static_cast<int>(sizeof solve_command_bindings / sizeof solve_command_bindings[0]);
