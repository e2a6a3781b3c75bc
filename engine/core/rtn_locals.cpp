// The hidden locals of a return level: "MAT" keeps the caller's INDEX state
// while a subroutine uses INDEX or EDITN, "STK" keeps the caller's stack
// while a FUNC, L4STK or LNSTK function works on a stack of its own.
//
// Map of this file:
//   the level's frame flags and list access
//   "MAT": save and restore
//   "STK": FUNC, L4STK and LNSTK
//   "STK": the return
//   FSTACK and the saved mode
#include <cstring>

#include "commands/stack_depth_commands.h"
#include "core/exec.h"
#include "core/rtn.h"
#include "matrix/mat_index.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace {

// ---- the level's frame flags and list access ----------------------------------------
// The flags of the current level: the top frame's, or level 0's copies.
ReturnFrame *top_frame() { return rtn_detail::state.return_stack_depth > 0 ? &rtn_detail::state.return_stack[rtn_detail::state.return_stack_depth - 1] : nullptr; }

bool top_has_mat() { return top_frame() ? rtn_frame_has_mat(*top_frame()) : rtn_detail::state.level0_mat_flag; }
bool top_has_stk() { return top_frame() ? rtn_frame_has_stk(*top_frame()) : rtn_detail::state.level0_stk_flag; }

void top_set_mat(bool on) {
    if (ReturnFrame *f = top_frame()) rtn_frame_set_mat(f, on);
    else rtn_detail::state.level0_mat_flag = on;
}

void top_set_stk(bool on) {
    if (ReturnFrame *f = top_frame()) rtn_frame_set_stk(f, on);
    else rtn_detail::state.level0_stk_flag = on;
}

Value *&item(ListValue *l, int i) { return l->body->items[i]; }

Value *new_real(int64_t n) { return val_new_real(real_from_int64(n)); }

bool real_item(Value *v, int64_t *out) {
    RealValue *r = val_as_real(v);
    if (r == nullptr) return false;
    *out = real_to_int64(r->x);
    return true;
}

void free_values(Value **values, int n) {
    for (int i = 0; i < n; i++) val_free(values[i]);
}

// Stack arrays never have room for fewer than four items.
int stack_room(int n) { return n < 4 ? 4 : n; }


}  // namespace

// ---- "MAT": save and restore --------------------------------------------------------------
int64_t rtn_pack_path_step(int32_t first, int32_t second) {
    int16_t delta = static_cast<int16_t>(static_cast<uint32_t>(second) - static_cast<uint32_t>(first));
    return static_cast<int64_t>(static_cast<uint32_t>(first)) + static_cast<int64_t>(delta) * (int64_t{1} << 32);
}

void rtn_unpack_path_step(int64_t packed, int32_t *first, int32_t *second) {
    uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(packed) & 0xFFFFFFFFu);
    int64_t delta = (packed - static_cast<int64_t>(low)) / (int64_t{1} << 32);
    *first = static_cast<int32_t>(low);
    *second = static_cast<int32_t>(static_cast<uint32_t>(*first) + static_cast<uint32_t>(delta));
}

ErrorCode rtn_save_matrix_edit() {
    if (top_has_mat()) return E_NONE;
    // Only a named target can be found again; EDIT's held object and the
    // closed state are saved as the empty list, which restores "none".
    bool named = mat_index().index_target_mode == 1 || mat_index().index_target_mode == 3;
    int n = named ? 4 + mat_index().index_list_path_count : 0;
    ListValue *mat = val_new_list(n);
    if (mat == nullptr) return E_INSUFFICIENT_MEMORY;
    if (named) {
        item(mat, 0) = val_new_string(mat_index().index_target_name, mat_index().index_target_length);
        item(mat, 1) = new_real(mat_index().index_target_dir);
        item(mat, 2) = new_real(mat_index().index_row);
        item(mat, 3) = new_real(mat_index().index_list_flag ? -1 : mat_index().index_column);
        for (int k = 0; k < mat_index().index_list_path_count; k++)
            item(mat, 4 + k) = new_real(rtn_pack_path_step(mat_index().index_list_path[k].position, mat_index().index_list_path[k].top_row));
        for (int i = 0; i < n; i++) {
            if (item(mat, i) == nullptr) {
                val_free(mat);
                return E_INSUFFICIENT_MEMORY;
            }
        }
    }
    ErrorCode e = var_store_local("MAT", 3, mat);
    if (e != E_NONE) {
        val_free(mat);
        return e;
    }
    top_set_mat(true);
    // The callee starts with no INDEX state of its own.
    mat_index_close_for_callee();
    return E_NONE;
}

// The INDEX state a "MAT" list holds; anything unreadable restores "none".
static void restore_index_state(ListValue *mat) {
    mat_index_close_for_callee();
    if (mat == nullptr || mat->count < 4) return;
    StringValue *name = val_as_string(item(mat, 0));
    int64_t dir, row, column;
    if (name == nullptr || name->length < 1 || name->length > 7 || !real_item(item(mat, 1), &dir) ||
        !real_item(item(mat, 2), &row) || !real_item(item(mat, 3), &column))
        return;
    int k = mat->count - 4;
    IndexPathStep *path = nullptr;
    if (k > 0) {
        path = static_cast<IndexPathStep *>(mem_alloc(sizeof(IndexPathStep) * static_cast<size_t>(k)));
        if (path == nullptr) return;
        for (int i = 0; i < k; i++) {
            int64_t packed;
            if (!real_item(item(mat, 4 + i), &packed)) {
                mem_free(path);
                return;
            }
            rtn_unpack_path_step(packed, &path[i].position, &path[i].top_row);
        }
    }
    mat_index_restore_named(val_get_string_chars(name), name->length, static_cast<int32_t>(dir),
                            static_cast<int32_t>(row), static_cast<int32_t>(column), column == -1, path, k);
}

void rtn_restore_matrix_edit() {
    if (!top_has_mat()) return;
    Value *mat = var_remove_local("MAT", 3);
    restore_index_state(val_as_list(mat));
    val_free(mat);
    top_set_mat(false);
}

void rtn_restore_matrix_edit_for(const char *name, int length) {
    if (!top_has_mat() || (mat_index().index_target_mode != 1 && mat_index().index_target_mode != 3)) return;
    if (!alpha_text_equal(mat_index().index_target_name, mat_index().index_target_length, name, length)) return;
    rtn_restore_matrix_edit();
}

// ---- "STK": FUNC, L4STK and LNSTK -------------------------------------------------------
// Positions in the FUNC mode string.
namespace {
constexpr int STK_CALLER_DYNAMIC = 0;
constexpr int STK_MODE_CHANGED = 1;
constexpr int STK_CALLER_LIFT_DISABLED = 2;
constexpr int STK_CALLER_FLAG25 = 3;
constexpr int STK_CALLER_ERROR = 4;
constexpr int STK_FUNC_MODE_LENGTH = 5;

ListValue *level_stk() { return val_as_list(var_find_local("STK", 3, false)); }

// The parts of an "STK" list, checked; false when it is not one.
struct StkParts {
    int64_t argument;   // FUNC's n, or -1
    StringValue *mode;
    ListValue *saved;   // the caller's stack, none when not kept
};

bool stk_parts(ListValue *stk, StkParts *p) {
    if (stk == nullptr || stk->count < 2 || !real_item(item(stk, 0), &p->argument)) return false;
    p->mode = val_as_string(item(stk, 1));
    p->saved = stk->count >= 3 ? val_as_list(item(stk, 2)) : nullptr;
    if (p->mode == nullptr || p->mode->length < 1) return false;
    // FUNC's digits count levels; a state file could hold any number here.
    if (p->argument < -1) return false;
    if (p->argument != -1)
        return p->mode->length >= STK_FUNC_MODE_LENGTH && p->saved != nullptr && stk->count >= 4;
    return stk->count < 3 || p->saved != nullptr;
}

char mode_char(const StkParts &p, int i) { return val_get_string_chars(p.mode)[i]; }

// Hands the caller's stack to *saved (a fresh empty list) and makes the
// function's array the stack.
void swap_in_stack(ListValue *saved, Value **fresh, int count) {
    mem_free(saved->body->items);
    saved->count = stack_depth();
    saved->body->items = stack_exchange_array(fresh, count);
}

// Undoes swap_in_stack after a later failure; the function's array goes.
void swap_back_stack(ListValue *saved) {
    const int depth = stack_depth();
    Value **func = stack_exchange_array(saved->body->items, saved->count);
    free_values(func, depth);
    mem_free(func);
    saved->body->items = nullptr;
    saved->count = 0;
}

// A new array of room for max(m, 4) holding m values: level k (from X) a copy
// of the stack's level k while k < copies and the stack has one, else 0.
Value **new_stack_of_copies(int m, int copies) {
    Value **a = static_cast<Value **>(mem_alloc(sizeof(Value *) * static_cast<size_t>(stack_room(m))));
    if (a == nullptr) return nullptr;
    for (int i = 0; i < m; i++) a[i] = nullptr;
    for (int k = 0; k < m; k++) {
        Value *v = k < copies && k <= stack_top_index() ? val_duplicate(stack_item(stack_top_index() - k)) : new_real(0);
        if (v == nullptr) {
            free_values(a, m);
            mem_free(a);
            return nullptr;
        }
        a[m - 1 - k] = v;
    }
    return a;
}
}  // namespace

ErrorCode rtn_func(int argument) {
    if (!exec_program_running()) return E_RESTRICTED_OPERATION;
    int inputs = argument / 10 % 10;
    bool dynamic = flag_is_set(FLAG_DYNAMIC_STACK);
    if (stack_top_index() + 1 < inputs) return E_TOO_FEW_ARGUMENTS;
    if (level_stk() != nullptr) return E_INVALID_CONTEXT;

    char mode[STK_FUNC_MODE_LENGTH + EXEC_CUSTOM_TEXT_MAX];
    int mode_length = STK_FUNC_MODE_LENGTH;
    mode[STK_CALLER_DYNAMIC] = dynamic ? '1' : '0';
    mode[STK_MODE_CHANGED] = '0';
    mode[STK_CALLER_LIFT_DISABLED] = rtn_saved_lift_flag() ? '1' : '0';
    mode[STK_CALLER_FLAG25] = flag_is_set(FLAG_ERROR_IGNORE) ? '1' : '0';
    mode[STK_CALLER_ERROR] = static_cast<char>(exec_state().last_error);
    if (exec_state().last_error == E_CUSTOM) {
        std::memcpy(mode + mode_length, exec_state().custom_error_text, static_cast<size_t>(exec_state().custom_error_length));
        mode_length += exec_state().custom_error_length;
    }

    int m = dynamic ? inputs : 4;
    ListValue *stk = val_new_list(4);
    ListValue *saved = val_new_list(0);
    Value *lastx = new_real(0);
    Value **fresh = stk && saved && lastx ? new_stack_of_copies(m, inputs) : nullptr;
    if (fresh != nullptr) {
        item(stk, 0) = new_real(argument);
        item(stk, 1) = val_new_string(mode, mode_length);
    }
    if (fresh == nullptr || item(stk, 0) == nullptr || item(stk, 1) == nullptr) {
        if (fresh != nullptr) free_values(fresh, m);
        mem_free(fresh);
        val_free(stk);
        val_free(saved);
        val_free(lastx);
        return E_INSUFFICIENT_MEMORY;
    }
    swap_in_stack(saved, fresh, m);
    item(stk, 2) = saved;
    item(stk, 3) = stack_lastx_value();
    stack_put_lastx(lastx);
    ErrorCode e = var_store_local("STK", 3, stk);
    if (e != E_NONE) {
        swap_back_stack(saved);
        stack_put_lastx(item(stk, 3));
        item(stk, 3) = lastx;
        val_free(stk);
        return e;
    }
    flag_clear(FLAG_ERROR_IGNORE);
    exec_set_last_error(E_NONE);
    top_set_stk(true);
    return E_NONE;
}

ErrorCode rtn_local_stack_mode(bool dynamic) {
    bool now = flag_is_set(FLAG_DYNAMIC_STACK);
    if (ListValue *stk = level_stk()) {
        StkParts p;
        if (!stk_parts(stk, &p) || p.argument == -1 || mode_char(p, STK_MODE_CHANGED) != '0')
            return E_INVALID_CONTEXT;
        if (dynamic != now) {
            if (dynamic) {
                // Only FUNC's inputs stay: the levels below them go.
                int inputs = static_cast<int>(p.argument / 10 % 10);
                int n = stack_top_index() + 1;
                if (inputs < n) {
                    stack_keep_top(inputs);
                }
                flag_set(FLAG_DYNAMIC_STACK);
            } else {
                // no argument: the array keeps its slots for the caller's return
                ErrorCode e = cmd_4stk(nullptr);
                if (e != E_NONE) return e;
            }
        }
        val_get_string_chars(p.mode)[STK_MODE_CHANGED] = '1';
        return E_NONE;
    }

    // Dynamic to four-level keeps the caller's whole stack aside and works on
    // a copy of its top four levels.
    bool keep = now && !dynamic;
    ListValue *stk = val_new_list(keep ? 3 : 2);
    ListValue *saved = keep ? val_new_list(0) : nullptr;
    Value **fresh = keep && saved ? new_stack_of_copies(4, 4) : nullptr;
    if (stk != nullptr) {
        item(stk, 0) = new_real(-1);
        item(stk, 1) = val_new_string(now ? "1" : "0", 1);
    }
    if (stk == nullptr || item(stk, 0) == nullptr || item(stk, 1) == nullptr || (keep && fresh == nullptr)) {
        if (fresh != nullptr) free_values(fresh, 4);
        mem_free(fresh);
        val_free(stk);
        val_free(saved);
        return E_INSUFFICIENT_MEMORY;
    }
    if (keep) {
        swap_in_stack(saved, fresh, 4);
        item(stk, 2) = saved;
    }
    ErrorCode e = var_store_local("STK", 3, stk);
    if (e != E_NONE) {
        if (keep) swap_back_stack(saved);
        val_free(stk);
        return e;
    }
    flag_put(FLAG_DYNAMIC_STACK, dynamic ? 1 : 0);
    top_set_stk(true);
    return E_NONE;
}

// ---- "STK": the return ------------------------------------------------------------------------
namespace {

void restore_error_state(const StkParts &p) {
    flag_put(FLAG_ERROR_IGNORE, mode_char(p, STK_CALLER_FLAG25) == '1' ? 1 : 0);
    exec_set_last_error(static_cast<ErrorCode>(static_cast<signed char>(mode_char(p, STK_CALLER_ERROR))));
    if (exec_state().last_error == E_CUSTOM) {
        int n = p.mode->length - STK_FUNC_MODE_LENGTH;
        if (n > EXEC_CUSTOM_TEXT_MAX) n = EXEC_CUSTOM_TEXT_MAX;
        exec_set_custom_text(val_get_string_chars(p.mode) + STK_FUNC_MODE_LENGTH, n);
    }
}

// FUNC's return: the caller's stack, in place of its i inputs the o results
// (with error none), and LASTx.  Nothing changes on 34.
ErrorCode return_func_stack(ListValue *stk, const StkParts &p, bool error) {
    bool caller_dynamic = mode_char(p, STK_CALLER_DYNAMIC) == '1';
    Value **caller = p.saved->body->items;
    int c = p.saved->count;
    int f = stack_top_index() + 1;
    int inputs = static_cast<int>(p.argument / 10 % 10);
    int outputs = static_cast<int>(p.argument % 10);
    // FUNC 01 after a disabled lift: the result replaces X.
    if (p.argument == 1 && mode_char(p, STK_CALLER_LIFT_DISABLED) == '1') inputs = 1;
    if (inputs > c) inputs = c;
    if (error) inputs = outputs = 0;
    if (!caller_dynamic && c != 4) return E_INVALID_DATA;
    if (!caller_dynamic && outputs > 4) outputs = 4;   // the rest falls off the top

    // Four levels from X: results, then the caller's levels above the
    // inputs, then copies of its T once those run out (a drop duplicates T).
    int count = caller_dynamic ? c - inputs + outputs : 4;
    Value *result[10] = {};   // from X
    bool made[10] = {};       // a zero below the function's items
    Value *level[4] = {};     // four-level caller, from X
    bool copied[4] = {};
    bool ok = true;
    for (int t = 0; t < outputs; t++) {
        made[t] = t >= f;
        result[t] = made[t] ? new_real(0) : stack_item(f - 1 - t);
        ok = ok && result[t] != nullptr;
    }
    if (!caller_dynamic) {
        bool t_used = false;
        for (int t = outputs; t < 4; t++) {
            int r = t - outputs + inputs;
            if (r >= 3 && t_used) {
                copied[t] = true;
                level[t] = val_duplicate(caller[0]);
                ok = ok && level[t] != nullptr;
            } else {
                level[t] = caller[3 - (r < 3 ? r : 3)];
                t_used = t_used || r >= 3;
            }
        }
    }
    void *room = ok ? mem_realloc(caller, sizeof(Value *) * static_cast<size_t>(stack_room(count))) : nullptr;
    if (room == nullptr) {
        for (int t = 0; t < outputs; t++)
            if (made[t]) val_free(result[t]);
        for (int t = 0; t < 4; t++)
            if (copied[t]) val_free(level[t]);
        return E_INSUFFICIENT_MEMORY;
    }
    caller = static_cast<Value **>(room);
    p.saved->body->items = nullptr;
    p.saved->count = 0;

    // LASTx: the caller's X when it gave inputs, else its own LASTx.
    Value *&saved_lastx = item(stk, 3);
    val_free(stack_lastx_value());
    if (inputs > 0) {
        stack_put_lastx(caller[c - 1]);
        caller[c - 1] = nullptr;
    } else {
        stack_put_lastx(saved_lastx);
        saved_lastx = nullptr;
    }
    // The function's levels that are not results go (its array below).
    for (int i = 0; i < f - outputs; i++) val_free(stack_item(i));

    if (caller_dynamic) {
        for (int k = 1; k < inputs; k++) val_free(caller[c - 1 - k]);
        for (int t = 0; t < outputs; t++) caller[c - inputs + outputs - 1 - t] = result[t];
    } else {
        // the caller's levels the new four do not hold go (X went to LASTx)
        for (int r = 0; r < 4; r++) {
            Value *v = caller[3 - r];
            bool kept = false;
            for (int t = outputs; t < 4; t++) kept = kept || level[t] == v;
            if (!kept) val_free(v);
        }
        for (int t = 0; t < 4; t++) caller[3 - t] = t < outputs ? result[t] : level[t];
    }
    mem_free(stack_exchange_array(caller, count));
    return E_NONE;
}

// L4STK's or LNSTK's return: the caller's mode, and a dynamic caller's
// deeper levels under the function's four.
ErrorCode return_local_stack(const StkParts &p) {
    bool caller_dynamic = mode_char(p, STK_CALLER_DYNAMIC) == '1';
    if (caller_dynamic && p.saved != nullptr) {
        Value **caller = p.saved->body->items;
        int c = p.saved->count;
        int deeper = c > 4 ? c - 4 : 0;
        int f = stack_top_index() + 1;
        int count = deeper + f;
        void *room = mem_realloc(caller, sizeof(Value *) * static_cast<size_t>(stack_room(count)));
        if (room == nullptr) return E_INSUFFICIENT_MEMORY;
        caller = static_cast<Value **>(room);
        p.saved->body->items = nullptr;
        p.saved->count = 0;
        free_values(caller + deeper, c - deeper);
        Value **func = stack_exchange_array(caller, count);
        std::memcpy(caller + deeper, func, sizeof(Value *) * static_cast<size_t>(f));
        mem_free(func);
    } else if (!caller_dynamic) {
        CommandArg restore_arg;   // the caller's mode back, as the command gives it
        ErrorCode e = cmd_4stk(&restore_arg);
        if (e != E_NONE) return e;
    }
    return E_NONE;
}

}  // namespace

ErrorCode rtn_restore_func_stack(bool error) {
    if (!top_has_stk()) return E_NONE;
    ListValue *stk = level_stk();
    StkParts p;
    if (!stk_parts(stk, &p)) {
        // Nothing to give back: the level no longer claims a saved stack.
        top_set_stk(false);
        return E_INVALID_DATA;
    }
    bool func = p.argument != -1;
    ErrorCode e = func ? return_func_stack(stk, p, error) : return_local_stack(p);
    if (e != E_NONE) return e;
    if (func) restore_error_state(p);
    flag_put(FLAG_DYNAMIC_STACK, mode_char(p, STK_CALLER_DYNAMIC) == '1' ? 1 : 0);
    val_free(var_remove_local("STK", 3));
    top_set_stk(false);
    stack_trace_print();
    return E_NONE;
}

// ---- FSTACK and the saved mode -------------------------------------------------------------
ErrorCode rtn_fstack_item(int n, Value **value) {
    StkParts p;
    ListValue *stk = val_as_list(var_find_local("STK", 3, true));
    if (!stk_parts(stk, &p) || p.argument == -1) return E_INVALID_CONTEXT;
    const Value *v;
    if (n == 0) {
        v = item(stk, 3);
    } else {
        if (n < 0 || n > p.saved->count) return E_STACK_DEPTH_ERROR;
        v = p.saved->body->items[p.saved->count - n];
    }
    *value = val_duplicate(v);
    return *value != nullptr ? E_NONE : E_INSUFFICIENT_MEMORY;
}

void rtn_saved_stack_mode(int *mode) {
    if (!top_has_stk()) return;
    StkParts p;
    if (stk_parts(level_stk(), &p)) *mode = mode_char(p, STK_CALLER_DYNAMIC) == '1' ? 1 : 0;
}
