// The stack-mode switches and the level commands.
//
// Map of this file:
//   helpers: depth, counts, zeros
//   4STK, NSTK, L4STK, LNSTK, DEPTH
//   DROP, DROPN
//   DUP, DUPN, PICK, UNPICK
//   R-down N, R-up N
#include "commands/stack_depth_commands.h"
#include "core/command_handlers.h"

#include <cstring>

#include "core/command_numbers.h"
#include "core/exec.h"
#include "core/rtn.h"
#include "display/print_commands.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "memory/stack_own.h"
#include "numbers/value.h"

// ---- helpers ---------------------------------------------------------------------------
namespace {

bool dynamic_stack() { return flag_is_set(FLAG_DYNAMIC_STACK); }
// The top index is -1 on an empty stack, which gives depth 0.
int depth() { return stack_top_index() + 1; }

// The count of DROPN, DUPN, PICK, UNPICK and the rolls.
ErrorCode count_arg(CommandArg *arg, int *n) {
    int32_t v = 0;
    ErrorCode e = val_arg_to_int(arg, &v);
    if (e != E_NONE) return e;
    *n = v;
    return E_NONE;
}

// n new zeros into out; on failure those made are freed.
bool make_zeros(Value **out, int n) {
    for (int i = 0; i < n; i++) {
        out[i] = val_new_real(real_from_int(0));
        if (out[i] == nullptr) {
            // Only the first i entries were made, so a caller that gets false has nothing to free.
            for (int j = 0; j < i; j++) val_free(out[j]);
            return false;
        }
    }
    return true;
}

// Four levels: the top n go, the rest move up, zeros (already made) fill
// the bottom.
void drop_four(int n, Value **zeros) {
    // X is item 3 and T item 0. For n = 2, [t, z, y, x] loses x and y, t and z move up to items 2
    // and 3, and zeros take items 0 and 1. Taking zeros made beforehand means this step cannot
    // fail halfway.
    for (int i = 0; i < n; i++) val_free(stack_item(3 - i));
    std::memmove(stack_own().items + n, stack_own().items, sizeof(Value *) * static_cast<size_t>(4 - n));
    for (int i = 0; i < n; i++) stack_own().items[i] = zeros[i];
}

}  // namespace

// ---- 4STK, NSTK, L4STK, LNSTK, DEPTH --------------------------------------------------------
ErrorCode cmd_4stk(CommandArg *arg) {
    if (!dynamic_stack()) return E_NONE;
    int n = depth();
    if (n < 4) {
        Value *zeros[4] = {};
        // Allocation comes before any move, so a failure leaves both the levels and the mode
        // unchanged. A depth of 2 needs two zeros: [y, x] becomes [0, 0, y, x].
        if (!make_zeros(zeros, 4 - n)) return E_INSUFFICIENT_MEMORY;
        // capacity is never below 4: the items move up, zeros fill below
        std::memmove(stack_own().items + (4 - n), stack_own().items, sizeof(Value *) * static_cast<size_t>(n));
        for (int i = 0; i < 4 - n; i++) stack_own().items[i] = zeros[i];
    } else if (n > 4) {
        // The deepest levels are the ones lost. At depth 6, items 0 and 1 are freed and items 2 to
        // 5 move down to 0 to 3, keeping X on top.
        for (int i = 0; i < n - 4; i++) val_free(stack_item(i));
        std::memmove(stack_own().items, stack_own().items + (n - 4), sizeof(Value *) * 4);
    }
    // The top index and the flag change together, after the items are in place: code for four
    // levels relies on items 0 to 3 all holding values.
    stack_own().top = 3;
    flag_clear(FLAG_DYNAMIC_STACK);
    // A caller that passes a null argument gets the four levels without the shrink.
    if (arg != nullptr) stack_shrink();
    return E_NONE;
}

ErrorCode cmd_nstk(CommandArg *) {
    // The levels are kept as they are, so the stack starts with depth 4, zeros included.
    flag_set(FLAG_DYNAMIC_STACK);
    return E_NONE;
}

ErrorCode cmd_l4stk(CommandArg *) {
    if (!exec_program_running()) return E_RESTRICTED_OPERATION;
    return rtn_local_stack_mode(false);
}

ErrorCode cmd_lnstk(CommandArg *) {
    if (!exec_program_running()) return E_RESTRICTED_OPERATION;
    return rtn_local_stack_mode(true);
}

ErrorCode cmd_depth(CommandArg *) {
    // The depth is taken before the push, so the pushed number does not count itself.
    Value *v = val_new_real(real_from_int(depth()));
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

// ---- DROP, DROPN ---------------------------------------------------------------------------
ErrorCode cmd_drop(CommandArg *) {
    // Dropping from an empty stack succeeds without a trace line.
    if (stack_top_index() < 0) return E_NONE;
    if (dynamic_stack()) {
        val_free(stack_own().items[stack_own().top--]);
    } else {
        Value *zero[1];
        // Four-level mode has to refill T, so even a drop can run out of memory; the zero is made
        // before X is freed.
        if (!make_zeros(zero, 1)) return E_INSUFFICIENT_MEMORY;
        drop_four(1, zero);
    }
    stack_trace_print();
    return E_NONE;
}

ErrorCode cmd_drop_key(CommandArg *arg) {
    ErrorCode e = cmd_drop(arg);
    if (e == E_NONE) flag_clear(FLAG_DATA_INPUT);
    return e;
}

ErrorCode cmd_dropn(CommandArg *arg) {
    int n = 0;
    ErrorCode e = count_arg(arg, &n);
    if (e != E_NONE) return e;
    // In four-level mode this also limits n to 4, which is the size of the zeros array below.
    if (depth() < n) return E_STACK_DEPTH_ERROR;
    if (dynamic_stack()) {
        for (int i = 0; i < n; i++) val_free(stack_item(stack_top_index() - i));
        stack_own().top -= n;
    } else {
        Value *zeros[4] = {};
        if (!make_zeros(zeros, n)) return E_INSUFFICIENT_MEMORY;
        drop_four(n, zeros);
    }
    stack_trace_print();
    return E_NONE;
}

// ---- DUP, DUPN, PICK, UNPICK -----------------------------------------------------------------
ErrorCode cmd_dup(CommandArg *) {
    Value *copy = val_duplicate(stack_x());
    if (copy == nullptr) return E_INSUFFICIENT_MEMORY;
    // DUP always lifts, whatever the lift state
    uint8_t saved = flag_byte(FLAG_LIFT_DISABLED);
    flag_clear(FLAG_LIFT_DISABLED);
    // The quiet push leaves the trace to the line below. A failed push has already taken charge of
    // the copy, so it is not freed here.
    if (stack_push_quiet(copy) != E_NONE) {
        flag_put(FLAG_LIFT_DISABLED, saved);
        return E_INSUFFICIENT_MEMORY;
    }
    print_trace_stack();
    return E_NONE;
}

ErrorCode cmd_dupn(CommandArg *arg) {
    int n = 0;
    ErrorCode e = count_arg(arg, &n);
    if (e != E_NONE) return e;
    if (dynamic_stack()) {
        if (depth() < n) return E_STACK_DEPTH_ERROR;
        // Room is reserved first because the loop writes above the top index straight into the
        // array.
        if (!stack_ensure_room(n)) return E_INSUFFICIENT_MEMORY;
        for (int i = 1; i <= n; i++) {
            // At depth 3 (top index 2) with n = 2, i = 1 copies item 1 to item 3 and i = 2 copies
            // item 2 to item 4: [a, b, c] becomes [a, b, c, b, c].
            Value *copy = val_duplicate(stack_item(stack_top_index() + i - n));
            if (copy == nullptr) {
                // The top index has not moved yet, so freeing the copies made so far is enough to
                // leave the stack as it was.
                for (int j = 1; j < i; j++) val_free(stack_item(stack_top_index() + j));
                return E_INSUFFICIENT_MEMORY;
            }
            stack_own().items[stack_top_index() + i] = copy;
        }
        stack_own().top += n;
    } else if (n == 1) {
        return cmd_dup(arg);
    } else if (n > 2) {
        return E_STACK_DEPTH_ERROR;
    } else if (n == 2) {
        // X and Y stay where they are and their copies replace Z and T: [1, 2, 3, 4] with X = 4
        // becomes [3, 4, 3, 4]. Both copies are made before the old Z and T are freed.
        Value *x = val_duplicate(stack_item(3));
        Value *y = x ? val_duplicate(stack_item(2)) : nullptr;
        if (y == nullptr) {
            val_free(x);
            return E_INSUFFICIENT_MEMORY;
        }
        val_free(stack_item(0));
        val_free(stack_item(1));
        stack_own().items[1] = x;   // Z
        stack_own().items[0] = y;   // T
    }
    print_trace_stack();
    return E_NONE;
}

ErrorCode cmd_pick(CommandArg *arg) {
    int n = 0;
    ErrorCode e = count_arg(arg, &n);
    if (e != E_NONE) return e;
    if (n == 0) return E_NONEXISTENT;
    if (depth() < n) return E_STACK_DEPTH_ERROR;
    // Level 1 is X: with top index 3, n = 3 copies item 1, the Z level. The original stays in
    // place.
    Value *copy = val_duplicate(stack_item(stack_top_index() - n + 1));
    if (copy == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(copy);
}

ErrorCode cmd_unpick(CommandArg *arg) {
    int n = 0;
    ErrorCode e = count_arg(arg, &n);
    if (e != E_NONE) return e;
    if (n == 0) return E_NONEXISTENT;
    Value *x = stack_x();
    if (dynamic_stack()) {
        // X itself leaves the stack, so only the levels under it can be the target: at depth 4, n
        // may be at most 3.
        if (n > depth() - 1) return E_STACK_DEPTH_ERROR;
        // From here only x holds the old X, until it is stored at the target below.
        stack_own().top--;
    } else {
        if (n > 4) return E_STACK_DEPTH_ERROR;
        // The levels move up over X's slot and T would stand in two slots. The duplicate gives the
        // bottom a value of its own, so that no value is freed twice.
        Value *t = val_duplicate(stack_item(0));
        if (t == nullptr) return E_INSUFFICIENT_MEMORY;
        std::memmove(stack_own().items + 1, stack_own().items, sizeof(Value *) * 3);
        stack_own().items[0] = t;
    }
    // Levels are counted after X has left. With n = 2, [a, b, c, x] becomes [a, x, c] on a dynamic
    // stack: the top index is 2, so b at item 1 is freed and replaced. With four levels the shift
    // gives [a, a, b, c] first, and then [a, a, x, c].
    int at = stack_top_index() - n + 1;
    val_free(stack_item(at));
    stack_own().items[at] = x;
    print_trace_stack();
    return E_NONE;
}

// ---- R-down N, R-up N ------------------------------------------------------------------------
ErrorCode cmd_r_down_n(CommandArg *arg) {
    int n = 0;
    ErrorCode e = count_arg(arg, &n);
    if (e != E_NONE) return e;
    if (depth() < n) return E_STACK_DEPTH_ERROR;
    // Rolling no level or one changes nothing, but the command still succeeds and traces.
    if (n >= 2) {
        Value *x = stack_x();
        int bottom = stack_top_index() - n + 1;
        // Only the top n levels turn: for n = 3, [a, b, c, d] becomes [a, d, b, c]. The move
        // overwrites X's slot, so its pointer is saved first.
        std::memmove(stack_own().items + bottom + 1, stack_own().items + bottom, sizeof(Value *) * static_cast<size_t>(n - 1));
        stack_own().items[bottom] = x;
    }
    stack_trace_print();
    return E_NONE;
}

ErrorCode cmd_r_up_n(CommandArg *arg) {
    int n = 0;
    ErrorCode e = count_arg(arg, &n);
    if (e != E_NONE) return e;
    if (depth() < n) return E_STACK_DEPTH_ERROR;
    if (n >= 2) {
        int bottom = stack_top_index() - n + 1;
        // Level n is held because the move overwrites its slot; it then becomes X. For n = 3, [a,
        // b, c, d] becomes [a, c, d, b], which undoes R-down with the same n.
        Value *held = stack_item(bottom);
        std::memmove(stack_own().items + bottom, stack_own().items + bottom + 1, sizeof(Value *) * static_cast<size_t>(n - 1));
        stack_put_x(held);
    }
    stack_trace_print();
    return E_NONE;
}
