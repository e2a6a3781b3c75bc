/*
 * Keeps the operand stack in one array whose slots own their values, with X at stack_top, and
 * LASTx as one more owned value. Helpers that place values ask the mode flag anew and either move
 * stack_top or shift values among four fixed slots. For results, work that can fail, such as
 * making room or copying T, comes before any slot changes; then the old X goes to LASTx and used
 * operands are freed. stack_init has to run first, and apart from stack_binary_result_two the
 * result helpers rely on their operands being there without checking the depth.
 */
#include "numbers/stack.h"

#include "display/disp_bitmap.h"
#include "display/print_commands.h"
#include "numbers/flags.h"
#include "numbers/mem.h"
#include "numbers/value.h"

Value **stack_items = nullptr;
int stack_top = -1;
int stack_capacity = 0;
Value *stack_lastx = nullptr;

// The smallest array ever kept.  Four-level mode needs exactly four slots,
// and the helpers that add one or two items to a short dynamic stack rely on
// it too (they still check room).
static constexpr int STACK_MIN_CAPACITY = 4;

static bool dynamic() { return flag_is_set(FLAG_DYNAMIC_STACK); }
static bool lift_disabled() { return flag_is_set(FLAG_LIFT_DISABLED); }

void stack_free_all() {
    for (int i = 0; i <= stack_top; i++) val_free(stack_items[i]);
    mem_free(stack_items);
    stack_items = nullptr;
    stack_top = -1;
    stack_capacity = 0;
    val_free(stack_lastx);
    stack_lastx = nullptr;
}

ErrorCode stack_init() {
    stack_free_all();
    stack_items = static_cast<Value **>(mem_alloc(sizeof(Value *) * STACK_MIN_CAPACITY));
    if (stack_items == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_capacity = STACK_MIN_CAPACITY;
    CalcReal zero = real_from_int(0);
    stack_lastx = val_new_real(zero);
    if (stack_lastx == nullptr) return E_INSUFFICIENT_MEMORY;
    if (dynamic()) return E_NONE;
    for (int i = 0; i < 4; i++) {
        stack_items[i] = val_new_real(zero);
        if (stack_items[i] == nullptr) return E_INSUFFICIENT_MEMORY;
        stack_top = i;
    }
    return E_NONE;
}

bool stack_ensure_room(int n) {
    if (!dynamic() && stack_capacity >= 4) return true;
    // stack_top + n is the index of the last new item. With stack_top 3, 4 slots and n 1 the test
    // fails and the array grows to 4 + 1 + 16 = 21 slots; the spare ones save a reallocation on
    // the next pushes.
    if (stack_top + n < stack_capacity) return true;
    int cap = stack_capacity + n + 16;
    void *p = mem_realloc(stack_items, sizeof(Value *) * cap);
    if (p == nullptr) return false;
    stack_items = static_cast<Value **>(p);
    stack_capacity = cap;
    return true;
}

void stack_shrink() {
    int cap = stack_top + 1 < STACK_MIN_CAPACITY ? STACK_MIN_CAPACITY : stack_top + 1;
    if (cap == stack_capacity) return;
    void *p = mem_realloc(stack_items, sizeof(Value *) * cap);
    if (p == nullptr) return;   // the larger array stays: still sound
    stack_items = static_cast<Value **>(p);
    stack_capacity = cap;
}

void stack_trace_print() {
    if (!flag_is_set(FLAG_PRINT_TRACE) || !flag_is_set(FLAG_PRINTER)) return;
    if (flag_is_set(FLAG_PRINT_STACK) || stack_top < 0)
        cmd_prstk(nullptr);
    else
        cmd_prx(nullptr);
}

static void set_lastx(Value *v) {
    // Takes over v and frees the old LASTx. The caller must refill or give up the slot v came
    // from, or two places would own it.
    val_free(stack_lastx);
    stack_lastx = v;
}

// Four levels: slot 0 T, 1 Z, 2 Y, 3 X.
enum { T = 0, Z = 1, Y = 2, X = 3 };

ErrorCode stack_push_quiet(Value *value) {
    if (lift_disabled() && stack_top >= 0) {
        val_free(stack_items[stack_top]);
        stack_items[stack_top] = value;
        return E_NONE;
    }
    if (dynamic() || stack_top < 0) {
        // an empty stack takes the value as its only item, lift or not
        if (!stack_ensure_room(1)) {
            val_free(value);
            return E_INSUFFICIENT_MEMORY;
        }
        stack_items[++stack_top] = value;
        return E_NONE;
    }
    // Lift: only the old T is freed, the rest move. From T to X, 1 2 3 4 becomes 2 3 4 and the new
    // value.
    val_free(stack_items[T]);
    stack_items[T] = stack_items[Z];
    stack_items[Z] = stack_items[Y];
    stack_items[Y] = stack_items[X];
    stack_items[X] = value;
    return E_NONE;
}

ErrorCode stack_push(Value *value) {
    ErrorCode e = stack_push_quiet(value);
    if (e == E_NONE) stack_trace_print();
    return e;
}

ErrorCode stack_push_two(Value *x, Value *y) {
    if (dynamic()) {
        bool replace = lift_disabled() && stack_top >= 0;
        // Replacing X gives back one slot, so one more is enough. With stack_top 4, X is freed,
        // stack_top goes to 3 and then 5, and y and x land in slots 4 and 5.
        if (!stack_ensure_room(replace ? 1 : 2)) {
            val_free(x);
            val_free(y);
            return E_INSUFFICIENT_MEMORY;
        }
        if (replace) val_free(stack_items[stack_top--]);
        stack_top += 2;
    } else if (!lift_disabled()) {
        // With 1 2 3 4 from T to X, two lifts leave 3 4 y x; with lift disabled X is replaced,
        // giving 2 3 y x.
        val_free(stack_items[T]);
        val_free(stack_items[Z]);
        stack_items[T] = stack_items[Y];
        stack_items[Z] = stack_items[X];
    } else {
        val_free(stack_items[T]);
        val_free(stack_items[X]);
        stack_items[T] = stack_items[Z];
        stack_items[Z] = stack_items[Y];
    }
    stack_items[stack_top - 1] = y;
    stack_items[stack_top] = x;
    stack_trace_print();
    return E_NONE;
}

void stack_unary_result(Value *value) {
    set_lastx(stack_items[stack_top]);
    stack_items[stack_top] = value;
    stack_trace_print();
}

ErrorCode stack_unary_result_two(Value *x, Value *y) {
    if (dynamic()) {
        if (!stack_ensure_room(1)) {
            val_free(x);
            val_free(y);
            return E_INSUFFICIENT_MEMORY;
        }
        set_lastx(stack_items[stack_top]);
        stack_top++;
    } else {
        val_free(stack_items[T]);
        stack_items[T] = stack_items[Z];
        stack_items[Z] = stack_items[Y];
        set_lastx(stack_items[X]);
    }
    stack_items[stack_top - 1] = y;
    stack_items[stack_top] = x;
    stack_trace_print();
    return E_NONE;
}

// Copies of T for a four-level drop, made before anything changes.
static bool copy_t(Value **copies, int n) {
    // Each slot owns its value, so a repeated T needs real duplicates. It is all or nothing: on
    // failure the ones already made are freed.
    for (int i = 0; i < n; i++) {
        copies[i] = val_duplicate(stack_items[T]);
        if (copies[i] == nullptr) {
            for (int j = 0; j < i; j++) val_free(copies[j]);
            return false;
        }
    }
    return true;
}

ErrorCode stack_binary_result(Value *value) {
    Value *t_copy = nullptr;
    if (!dynamic() && !copy_t(&t_copy, 1)) {
        val_free(value);
        return E_INSUFFICIENT_MEMORY;
    }
    set_lastx(stack_items[stack_top]);
    val_free(stack_items[stack_top - 1]);
    if (dynamic()) {
        stack_top--;
    } else {
        // With 1 2 3 4 from T to X and result r this leaves 1 1 2 r, and 4 in LASTx.
        stack_items[Y] = stack_items[Z];
        stack_items[Z] = t_copy;
    }
    stack_items[stack_top] = value;
    stack_trace_print();
    return E_NONE;
}

ErrorCode stack_binary_result_two(Value *x, Value *y) {
    if (dynamic() && stack_top < 1) {
        int missing = 1 - stack_top;   // 1 or 2 empty slots go below the items
        if (!stack_ensure_room(missing)) {
            val_free(x);
            val_free(y);
            return E_INSUFFICIENT_MEMORY;
        }
        // An empty stack has missing 2 and nothing to move; a single item has missing 1 and goes
        // from slot 0 to slot 1, leaving slot 0 null.
        for (int i = stack_top; i >= 0; i--) stack_items[i + missing] = stack_items[i];
        for (int i = 0; i < missing; i++) stack_items[i] = nullptr;
        stack_top = 1;
    }
    // X is null here after an empty stack was extended; LASTx then keeps its value.
    if (stack_items[stack_top]) set_lastx(stack_items[stack_top]);
    val_free(stack_items[stack_top - 1]);
    stack_items[stack_top - 1] = y;
    stack_items[stack_top] = x;
    stack_trace_print();
    return E_NONE;
}

ErrorCode stack_ternary_result(Value *value) {
    Value *t_copies[2] = {nullptr, nullptr};
    if (!dynamic() && !copy_t(t_copies, 2)) {
        val_free(value);
        return E_INSUFFICIENT_MEMORY;
    }
    set_lastx(stack_items[stack_top]);
    val_free(stack_items[stack_top - 1]);
    val_free(stack_items[stack_top - 2]);
    if (dynamic()) {
        stack_top -= 2;
    } else {
        // T stays and the copies fill Y and Z: 1 2 3 4 with result r becomes 1 1 1 r.
        stack_items[Y] = t_copies[0];
        stack_items[Z] = t_copies[1];
    }
    stack_items[stack_top] = value;
    stack_trace_print();
    return E_NONE;
}

ErrorCode stack_drop_to_lastx() {
    if (dynamic()) {
        set_lastx(stack_items[stack_top--]);
        return E_NONE;
    }
    Value *t_copy;
    if (!copy_t(&t_copy, 1)) return E_INSUFFICIENT_MEMORY;
    // From T to X, 1 2 3 4 becomes 1 1 2 3, with 4 in LASTx.
    set_lastx(stack_items[X]);
    stack_items[X] = stack_items[Y];
    stack_items[Y] = stack_items[Z];
    stack_items[Z] = t_copy;
    return E_NONE;
}
