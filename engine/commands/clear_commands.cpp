// Map of this file:
//   CL-SIGMA and CLRG
//   CLV and LCLV
//   CLST
//   CLKEYS, CLMENU, CLALL
#include "commands/clear_commands.h"
#include "core/command_handlers.h"

#include <cstdint>

#include "core/command_numbers.h"
#include "core/program.h"
#include "core/rtn.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "matrix/mat_index.h"
#include "matrix/solve_state.h"
#include "memory/alpha.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/reg_access.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

// ---- CL-SIGMA and CLRG -------------------------------------------------------------------
ErrorCode cmd_cl_sigma(CommandArg *) {
    Value *regs = var_find_regs();
    if (regs == nullptr) return E_SIZE_ERROR;
    RealMatrixValue *m = val_as_real_matrix(regs);
    if (m == nullptr) return E_INVALID_TYPE;
    const int64_t size = flag_is_set(FLAG_ALL_SIGMA) ? 13 : 6;
    const int64_t cells = int64_t{m->rows} * m->columns;
    // A start read from a state file may be negative: the block would lie
    // before the matrix.
    if (sigma_block().start < 0 || int64_t{sigma_block().start} + size > cells) return E_SIZE_ERROR;
    if (!val_unshare(m)) return E_INSUFFICIENT_MEMORY;
    for (int64_t i = sigma_block().start; i < sigma_block().start + size; i++)
        val_matrix_set_number(m, static_cast<int>(i), real_from_int(0));
    flag_clear(FLAG_NO_LOG_FIT); flag_clear(FLAG_NO_EXP_FIT); flag_clear(FLAG_NO_PWR_FIT);
    return E_NONE;
}

ErrorCode cmd_clrg(CommandArg *) {
    Value *regs = var_find_regs();
    if (regs == nullptr) return E_NONEXISTENT;
    if (RealMatrixValue *m = val_as_real_matrix(regs)) {
        if (!val_unshare(m)) return E_INSUFFICIENT_MEMORY;
        const int n = m->rows * m->columns;
        for (int i = 0; i < n; i++) val_matrix_set_number(m, i, real_from_int(0));
        return E_NONE;
    }
    if (ComplexMatrixValue *c = val_as_complex_matrix(regs)) {
        if (!val_unshare(c)) return E_INSUFFICIENT_MEMORY;
        const int n = 2 * c->rows * c->columns;
        for (int i = 0; i < n; i++) c->body->cells[i] = real_from_int(0);
        return E_NONE;
    }
    return E_INTERNAL_ERROR;
}

// ---- CLV and LCLV --------------------------------------------------------------------------
ErrorCode clv_delete_named(CommandArg *arg, bool is_clv) {
    CommandArg direct = *arg;
    if (arg_is_indirect(direct.kind)) {
        ErrorCode e = val_resolve_indirect_arg(&direct);
        if (e != E_NONE) return e;
    }
    if (direct.kind != AK_NAME) return E_INVALID_TYPE;
    const char *name = direct.payload.text;
    const int length = direct.length;
    // CLV reaches the current directory and refuses a local; LCLV reaches
    // the locals of this level and leaves everything else alone.
    if (!var_purge(name, length, false, is_clv, !is_clv)) return E_RESTRICTED_OPERATION;
    if (!is_clv) rtn_restore_matrix_edit_for(name, length);
    solve_forget_value(name, length);
    return E_NONE;
}

ErrorCode cmd_clv(CommandArg *arg) { return clv_delete_named(arg, true); }
ErrorCode cmd_lclv(CommandArg *arg) { return clv_delete_named(arg, false); }

// ---- CLST ---------------------------------------------------------------------------------------
ErrorCode cmd_clst(CommandArg *) {
    const bool dynamic = flag_is_set(FLAG_DYNAMIC_STACK);
    // The zeros first: nothing is lost when they cannot be made.
    Value *zeros[4] = {nullptr, nullptr, nullptr, nullptr};
    if (!dynamic) {
        for (Value *&z : zeros) {
            z = val_new_real(real_from_int(0));
            if (z == nullptr) {
                for (Value *v : zeros) val_free(v);
                return E_INSUFFICIENT_MEMORY;
            }
        }
    }
    stack_discard_all();
    val_drain_pools();
    if (dynamic) {
        stack_shrink();
    } else {
        stack_insert_below(zeros, 4);   // the array keeps at least four slots
    }
    return E_NONE;
}

// ---- CLKEYS, CLMENU, CLALL -----------------------------------------------------------------------
ErrorCode cmd_clkeys(CommandArg *) {
    menu_clear_custom();
    return E_NONE;
}

ErrorCode cmd_clmenu(CommandArg *) {
    menu_clear_prog_menu();
    return E_NONE;
}

ErrorCode cmd_clall(CommandArg *arg) {
    // The new HOME first: when it cannot be had nothing is cleared.
    Directory *home = dir_new_record(DIR_HOME_ID);
    if (home == nullptr) return E_INSUFFICIENT_MEMORY;
    cmd_clst(arg);
    if (RealValue *zero = val_new_real(real_from_int(0))) {
        stack_set_lastx(zero);
    } else if (RealValue *old = val_as_real(stack_lastx_value())) {
        old->x = real_from_int(0);
    }
    alpha_clear();
    menu_set_level(5, -1, false);
    flag_clear(FLAG_PROGRAM_MODE);
    dir_clear_return_stack();
    prog_set_position(ProgramPosition{0, 0, -1});
    dir_replace_home(home);
    prog_goto_new_program(false);
    if (RealMatrixValue *regs = val_new_real_matrix(25, 1)) {
        if (var_store("REGS", 4, regs, false, false) != E_NONE) val_free(regs);
    }
    menu_clear_custom();
    menu_clear_prog_menu();
    return E_NONE;
}
