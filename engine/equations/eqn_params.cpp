// ->PAR: the values on the stack bound to a callee's parameters as locals
// of the level it runs in.
#include "equations/eqn_data.h"

#include <cstdint>
#include <cstdio>

#include "core/rtn.h"
#include "display/print_lines.h"
#include "matrix/mat_index.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "memory/variables.h"
#include "numbers/value.h"

ErrorCode var_bind_parameters() {
    if (!flag_is_set(FLAG_DYNAMIC_STACK)) return E_INVALID_CONTEXT;
    if (stack_top_index() < 0) return E_STACK_DEPTH_ERROR;
    Value *x = stack_x();
    EqnNameList names = {0, nullptr};
    bool program = false;
    if (StringValue *s = val_as_string(x)) {
        if (s->length >= 8) return E_NAME_TOO_LONG;
        program = true;
        if (!eqn_get_program_mvars(val_get_string_chars(s), s->length, &names))
            return E_INSUFFICIENT_MEMORY;
    } else if (EquationValue *q = val_as_equation(x)) {
        if (q->eqn->tree != nullptr && !eqn_tree_parameter_names(q->eqn->tree, &names))
            return E_INSUFFICIENT_MEMORY;
    } else {
        return E_INVALID_TYPE;
    }
    ErrorCode e = var_bind_parameter_values(names, program);
    eqn_free_name_list(&names);
    return e;
}

static void print_par_trace(int64_t n, bool stk_form) {
    char line[40];
    int len = std::snprintf(line, sizeof line, "\x0fPAR: %lld%s PARAM%s", static_cast<long long>(n),
                            n > 0 ? (stk_form ? " STK" : " VAR") : "", n == 1 ? "" : "S");
    print_line(line, len < 24 ? len : 24, true);
}

// Storing a parameter as a local of this level would hit the matrix EDITN
// works on: the store would refuse it after other values had moved.
static bool hits_edited_matrix(const EqnName &p) {
    const MatIndexState &m = mat_index();
    if (m.index_target_mode != 3 || !alpha_text_equal(m.index_target_name, m.index_target_length, p.name, p.length))
        return false;
    DirSlot h = var_resolve(p.name, p.length, false, true);
    return !dir_slot_is_none(h) && h.dir <= 0 && var_handle_level(h) >= rtn_depth() && h.dir == m.index_target_dir;
}

ErrorCode var_bind_parameter_values(const EqnNameList &names, bool program_callee) {
    if (stack_top_index() < 1) return E_STACK_DEPTH_ERROR;
    RealValue *y = val_as_real(stack_y());
    if (y == nullptr) return E_INVALID_TYPE;
    if (real_lt(y->x, real_from_int(0)) || !real_lt(y->x, real_from_int64(INT64_C(1) << 31)))
        return E_INVALID_DATA;   // also NaN
    int64_t n = real_to_int64(y->x);
    if (stack_top_index() + 1 < n + 2) return E_STACK_DEPTH_ERROR;
    int c = names.count;
    bool stk_form = false;
    if (n < c) return E_TOO_FEW_ARGUMENTS;
    if (n > c) {
        if (!program_callee || c != 0) return E_TOO_MANY_ARGUMENTS;
        stk_form = true;
    }
    // Room for every parameter in the locals before any value moves, so
    // that no store can fail half-way and lose a value.
    for (int i = 0; i < c; i++)
        if (hits_edited_matrix(names.names[i])) return E_RESTRICTED_OPERATION;
    if (!var_reserve_locals(c)) return E_INSUFFICIENT_MEMORY;
    bool trace = flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINTER);
    if (trace) print_par_trace(n, stk_form);
    for (int i = 0; i < c; i++) {
        // level c + 2 - i; level 1 (X) is at stack_top_index()
        int slot = stack_top_index() - (c + 1 - i);
        const EqnName &p = names.names[i];
        // cannot fail: the room is reserved and the edited matrix was excluded
        var_store(p.name, p.length, stack_take_item(slot), true, false);
        if (trace) print_variable(p.name, p.length);
    }
    val_free(stack_y());
    stack_set_lastx(stack_x());
    stack_drop_taken(c + 2);
    stack_trace_print();
    return E_NONE;
}
