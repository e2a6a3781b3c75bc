/*
 * Keeps the calculator stack as one array of owned Value pointers, with X at index top and the
 * deepest item in slot 0, plus a separate LASTX record. Two layouts share the array: a dynamic one
 * that grows with its items, and a four-level one where a push discards T and a drop duplicates
 * it. Push and result functions take ownership of the values handed in; those that can fail get
 * their memory before changing the stack, so an error leaves it as it was. Many of the small void
 * helpers check neither room nor depth, so their callers must do that first.
 */
#include "memory/stack.h"

#include <cstring>

#include "memory/flags.h"
#include "numbers/debug_assert.h"
#include "numbers/mem.h"
#include "numbers/value.h"

namespace stack_detail { StackState state; }

// The module's own short name for its record.
static constexpr StackState &st = stack_detail::state;

// The smallest array ever kept.  Four-level mode needs exactly four slots,
// and the helpers that add one or two items to a short dynamic stack rely on
// it too (they still check room).
static constexpr int STACK_MIN_CAPACITY = 4;

// The flag is read afresh on each call, and the four-level branches index slots 0 to 3 directly.
// Code that changes the flag must therefore bring the array to the matching shape before the next
// stack operation.
static bool dynamic() { return flag_is_set(FLAG_DYNAMIC_STACK); }
static bool lift_disabled() { return flag_is_set(FLAG_LIFT_DISABLED); }

void stack_free_all() {
    for (int i = 0; i <= st.top; i++) val_free(st.items[i]);
    mem_free(st.items);
    st.items = nullptr;
    st.top = -1;
    st.capacity = 0;
    val_free(st.lastx);
    st.lastx = nullptr;
}

// On failure the stack may be partly built. Because top is raised after each successful slot, it
// covers just the filled ones, and stack_free_all can release them.
ErrorCode stack_init() {
    stack_free_all();
    st.items = static_cast<Value **>(mem_alloc(sizeof(Value *) * STACK_MIN_CAPACITY));
    if (st.items == nullptr) return E_INSUFFICIENT_MEMORY;
    st.capacity = STACK_MIN_CAPACITY;
    CalcReal zero = real_from_int(0);
    st.lastx = val_new_real(zero);
    if (st.lastx == nullptr) return E_INSUFFICIENT_MEMORY;
    if (dynamic()) return E_NONE;
    for (int i = 0; i < 4; i++) {
        st.items[i] = val_new_real(zero);
        if (st.items[i] == nullptr) return E_INSUFFICIENT_MEMORY;
        st.top = i;
    }
    return E_NONE;
}

// Room means n more items above top: with top 3 and capacity 4, one more item needs 4 < 4, which
// fails, so the array grows to 4 + 1 + 16 = 21 slots. Growing may move the array, which makes
// pointers from stack_slot_of_level stale. Four-level mode needs no growth, as its pushes reuse
// the four slots.
bool stack_ensure_room(int n) {
    if (!dynamic() && st.capacity >= 4) return true;
    if (st.top + n < st.capacity) return true;
    int cap = st.capacity + n + 16;
    void *p = mem_realloc(st.items, sizeof(Value *) * cap);
    if (p == nullptr) return false;
    st.items = static_cast<Value **>(p);
    st.capacity = cap;
    return true;
}

void stack_shrink() {
    int cap = st.top + 1 < STACK_MIN_CAPACITY ? STACK_MIN_CAPACITY : st.top + 1;
    if (cap == st.capacity) return;
    void *p = mem_realloc(st.items, sizeof(Value *) * cap);
    if (p == nullptr) return;   // the larger array stays: still sound
    st.items = static_cast<Value **>(p);
    st.capacity = cap;
}

// Set by the engine's registration step before any command runs; a print
// asked for without it means that step was skipped.
static StackPrinter printer = nullptr;

void stack_set_printer(StackPrinter p) { printer = p; }

static void print_stack(bool whole) {
    VORNAK_DEBUG_ASSERT(printer != nullptr);
    if (printer) printer(whole);
}

void stack_print_whole() { print_stack(true); }

void stack_trace_print() {
    if (!flag_is_set(FLAG_PRINT_TRACE) || !flag_is_set(FLAG_PRINTER)) return;
    print_stack(flag_is_set(FLAG_PRINT_STACK) || st.top < 0);
}

// Takes ownership of v. Passing the record that already is LASTX would free it and then store the
// dead pointer.
static void set_lastx(Value *v) {
    val_free(st.lastx);
    st.lastx = v;
}

void stack_replace_x(Value *value) {
    val_free(st.items[st.top]);
    st.items[st.top] = value;
}

// Unlike stack_replace_x, this overwrites the slot without freeing, so the old X must already
// belong to someone else.
void stack_put_x(Value *value) { st.items[st.top] = value; }

void stack_set_lastx(Value *value) { set_lastx(value); }

void stack_put_lastx(Value *value) { st.lastx = value; }

void stack_discard_x() { val_free(st.items[st.top--]); }

Value *stack_take_x() {
    Value *x = st.items[st.top];
    st.items[st.top--] = nullptr;
    return x;
}

// Needs a free slot above top, reserved beforehand with stack_ensure_room.
void stack_append(Value *value) { st.items[++st.top] = value; }

// Frees the deepest items and slides the rest down: with six items and n = 4, slots 0 and 1 are
// freed and 2 to 5 move to 0 to 3. n must not exceed the number of items. The ranges can overlap,
// hence memmove.
void stack_keep_top(int n) {
    int drop = st.top + 1 - n;
    for (int i = 0; i < drop; i++) val_free(st.items[i]);
    std::memmove(st.items, st.items + drop, sizeof(Value *) * static_cast<size_t>(n));
    st.top = n - 1;
}

void stack_insert_below(Value *const *values, int n) {
    std::memmove(st.items + n, st.items, sizeof(Value *) * static_cast<size_t>(st.top + 1));
    for (int i = 0; i < n; i++) st.items[i] = values[i];
    st.top += n;
}

// Level 0 is X and -1 is LASTX. With top 3, level 3 gives slot 0 and level 4 gives null.
Value **stack_slot_of_level(int level) {
    if (level == -1) return &st.lastx;
    if (level < 0 || level > st.top) return nullptr;
    return &st.items[st.top - level];
}

// The new array must have at least four slots even when count is smaller, since the capacity is
// recorded as no less than that. The old array goes back to the caller with its values still in
// it; LASTX is untouched.
Value **stack_exchange_array(Value **items, int count) {
    Value **old = st.items;
    st.items = items;
    st.top = count - 1;
    st.capacity = count < STACK_MIN_CAPACITY ? STACK_MIN_CAPACITY : count;
    return old;
}

void stack_discard_all() {
    for (int i = 0; i <= st.top; i++) {
        val_free(st.items[i]);
        st.items[i] = nullptr;
    }
    st.top = -1;
}

// Four levels: slot 0 T, 1 Z, 2 Y, 3 X.
enum { T = 0, Z = 1, Y = 2, X = 3 };

// The dynamic branch pushes four new items, so it needs room for four; the other branch replaces
// the existing levels.
void stack_set_four_levels(Value *x, Value *y, Value *z, Value *t) {
    if (dynamic()) {
        st.top += 4;
    } else {
        for (int i = 0; i < 4; i++) val_free(st.items[i]);
    }
    st.items[st.top] = x;
    st.items[st.top - 1] = y;
    st.items[st.top - 2] = z;
    st.items[st.top - 3] = t;
}

void stack_put_under_x(Value *value) {
    if (dynamic()) {
        st.top++;
        st.items[st.top] = st.items[st.top - 1];
        st.items[st.top - 1] = value;
    } else {
        val_free(st.items[T]);
        st.items[T] = st.items[Z];
        st.items[Z] = st.items[Y];
        st.items[Y] = value;
    }
}

void stack_drop_x_new_t(Value *t) {
    val_free(st.items[X]);
    st.items[X] = st.items[Y];
    st.items[Y] = st.items[Z];
    st.items[Z] = st.items[T];
    st.items[T] = t;
}

void stack_cut_to(int top_index) {
    while (st.top > top_index) {
        val_free(st.items[st.top]);
        st.items[st.top--] = nullptr;
    }
    st.top = top_index;
}

// Takes the n levels under X into out, deepest first, and moves X to LASTX. In four-level mode
// with n = 2, Z and Y go out, T moves up to slot 2, the two zeros fill slots 0 and 1, and result
// becomes X.
void stack_collect_under_x(int n, Value **out, Value *const *zeros, Value *result) {
    const int base = st.top - n;   // the deepest level taken
    for (int i = 0; i < n; i++) out[i] = st.items[base + i];
    set_lastx(st.items[st.top]);
    if (dynamic()) {
        st.top = base;
    } else {
        // Runs from the top down so that no level is overwritten before it has moved.
        for (int j = base - 1; j >= 0; j--) st.items[j + n] = st.items[j];
        for (int i = 0; i < n; i++) st.items[i] = zeros[i];
    }
    st.items[st.top] = result;
}

// The reverse shape: X goes to LASTX and is replaced by n values with result above them. In
// four-level mode with n = 2, T and Z are freed, Y drops to slot 0, and the values fill slots 1
// and 2.
void stack_spread_over_x(Value *const *values, int n, Value *result) {
    set_lastx(st.items[st.top]);
    if (dynamic()) {
        for (int i = 0; i < n; i++) st.items[st.top + i] = values[i];
        st.top += n;
    } else {
        for (int j = 0; j < n; j++) val_free(st.items[j]);
        for (int j = n; j < st.top; j++) st.items[j - n] = st.items[j];
        for (int i = 0; i < n; i++) st.items[st.top - n + i] = values[i];
    }
    st.items[st.top] = result;
}

Value *stack_take_item(int index) {
    Value *v = st.items[index];
    st.items[index] = nullptr;
    return v;
}

// Frees nothing: the top n slots must have been emptied with stack_take_item before.
void stack_drop_taken(int n) { st.top -= n; }

// Four levels: every value moves up a level and value becomes X; the record
// that was T is handed back.
static Value *lift_four(Value *value) {
    Value *old_t = st.items[T];
    st.items[T] = st.items[Z];
    st.items[Z] = st.items[Y];
    st.items[Y] = st.items[X];
    st.items[X] = value;
    return old_t;
}

ErrorCode stack_push_quiet(Value *value) {
    // With lift disabled the new value overwrites X, which is freed and does not go to LASTX.
    if (lift_disabled() && st.top >= 0) {
        val_free(st.items[st.top]);
        st.items[st.top] = value;
        return E_NONE;
    }
    if (dynamic() || st.top < 0) {
        // an empty stack takes the value as its only item, lift or not
        if (!stack_ensure_room(1)) {
            val_free(value);
            return E_INSUFFICIENT_MEMORY;
        }
        st.items[++st.top] = value;
        return E_NONE;
    }
    val_free(lift_four(value));
    return E_NONE;
}

ErrorCode stack_push(Value *value) {
    ErrorCode e = stack_push_quiet(value);
    if (e == E_NONE) stack_trace_print();
    return e;
}

// Avoids an allocation where it can, by writing the number into a real record about to be
// discarded: X when lift is disabled, otherwise the four-level T, which is first rotated to the
// top.
ErrorCode stack_push_real(const CalcReal &x) {
    Value *reuse = nullptr;
    if (lift_disabled() && st.top >= 0) {
        reuse = st.items[st.top];
        if (reuse->kind != VK_REAL) reuse = nullptr;
    } else if (!dynamic() && st.top >= 0 && st.items[T]->kind == VK_REAL) {
        reuse = st.items[T];
        lift_four(reuse);   // hands back reuse itself, now X
    }
    if (reuse == nullptr) {
        Value *v = val_new_real(x);
        if (v == nullptr) return E_INSUFFICIENT_MEMORY;
        return stack_push(v);
    }
    val_real(reuse)->x = x;
    stack_trace_print();
    return E_NONE;
}

ErrorCode stack_push_two(Value *x, Value *y) {
    if (dynamic()) {
        // Replacing X adds one item net, not two, so one free slot is enough.
        bool replace = lift_disabled() && st.top >= 0;
        if (!stack_ensure_room(replace ? 1 : 2)) {
            val_free(x);
            val_free(y);
            return E_INSUFFICIENT_MEMORY;
        }
        if (replace) val_free(st.items[st.top--]);
        st.top += 2;
    } else if (!lift_disabled()) {
        val_free(st.items[T]);
        val_free(st.items[Z]);
        st.items[T] = st.items[Y];
        st.items[Z] = st.items[X];
    } else {
        // X is being replaced, so just one old level falls off the top end: T goes, and Z and Y
        // each move one level deeper.
        val_free(st.items[T]);
        val_free(st.items[X]);
        st.items[T] = st.items[Z];
        st.items[Z] = st.items[Y];
    }
    st.items[st.top - 1] = y;
    st.items[st.top] = x;
    stack_trace_print();
    return E_NONE;
}

void stack_unary_result(Value *value) {
    set_lastx(st.items[st.top]);
    st.items[st.top] = value;
    stack_trace_print();
}

ErrorCode stack_unary_result_two(Value *x, Value *y) {
    if (dynamic()) {
        if (!stack_ensure_room(1)) {
            val_free(x);
            val_free(y);
            return E_INSUFFICIENT_MEMORY;
        }
        set_lastx(st.items[st.top]);
        st.top++;
    } else {
        val_free(st.items[T]);
        st.items[T] = st.items[Z];
        st.items[Z] = st.items[Y];
        set_lastx(st.items[X]);
    }
    st.items[st.top - 1] = y;
    st.items[st.top] = x;
    stack_trace_print();
    return E_NONE;
}

// Copies of T for a four-level drop, made before anything changes.
static bool copy_t(Value **copies, int n) {
    for (int i = 0; i < n; i++) {
        copies[i] = val_duplicate(st.items[T]);
        if (copies[i] == nullptr) {
            for (int j = 0; j < i; j++) val_free(copies[j]);
            return false;
        }
    }
    return true;
}

// In four-level mode T stays and its copy fills Z. The copy is needed because two slots sharing
// one record would free it twice.
ErrorCode stack_binary_result(Value *value) {
    Value *t_copy = nullptr;
    if (!dynamic() && !copy_t(&t_copy, 1)) {
        val_free(value);
        return E_INSUFFICIENT_MEMORY;
    }
    set_lastx(st.items[st.top]);
    val_free(st.items[st.top - 1]);
    if (dynamic()) {
        st.top--;
    } else {
        st.items[Y] = st.items[Z];
        st.items[Z] = t_copy;
    }
    st.items[st.top] = value;
    stack_trace_print();
    return E_NONE;
}

// Recycles records: the old Y record receives the result and the old X record becomes LASTX. Both
// operands must be real.
ErrorCode stack_binary_real_result(const CalcReal &result) {
    Value *x = st.items[st.top], *y = st.items[st.top - 1];
    VORNAK_DEBUG_ASSERT(x->kind == VK_REAL && y->kind == VK_REAL);
    Value *old_lastx = st.lastx;
    if (dynamic()) {
        st.top--;
    } else {
        // The copy of T is made first: if it cannot be, nothing has changed.
        Value *t = st.items[T];
        Value *t_copy;
        // The old LASTX is about to be discarded, so a real one can serve as the copy of T without
        // allocating; clearing old_lastx keeps it from being freed below.
        if (old_lastx->kind == VK_REAL && t->kind == VK_REAL) {
            val_real(old_lastx)->x = val_real(t)->x;
            t_copy = old_lastx;
            old_lastx = nullptr;
        } else {
            t_copy = val_duplicate(t);
            if (t_copy == nullptr) return E_INSUFFICIENT_MEMORY;
        }
        st.items[Y] = st.items[Z];
        st.items[Z] = t_copy;
        st.items[X] = y;
    }
    val_free(old_lastx);
    st.lastx = x;
    val_real(y)->x = result;
    stack_trace_print();
    return E_NONE;
}

ErrorCode stack_binary_result_two(Value *x, Value *y) {
    if (dynamic() && st.top < 1) {
        // With one item, top is 0 and one slot is missing; with none, top is -1 and two are. The
        // null padding lets the code below treat both levels as present.
        int missing = 1 - st.top;   // 1 or 2 empty slots go below the items
        if (!stack_ensure_room(missing)) {
            val_free(x);
            val_free(y);
            return E_INSUFFICIENT_MEMORY;
        }
        for (int i = st.top; i >= 0; i--) st.items[i + missing] = st.items[i];
        for (int i = 0; i < missing; i++) st.items[i] = nullptr;
        st.top = 1;
    }
    // X is null here when the stack was empty, and then the previous LASTX is kept.
    if (st.items[st.top]) set_lastx(st.items[st.top]);
    val_free(st.items[st.top - 1]);
    st.items[st.top - 1] = y;
    st.items[st.top] = x;
    stack_trace_print();
    return E_NONE;
}

ErrorCode stack_ternary_result(Value *value) {
    Value *t_copies[2] = {nullptr, nullptr};
    if (!dynamic() && !copy_t(t_copies, 2)) {
        val_free(value);
        return E_INSUFFICIENT_MEMORY;
    }
    set_lastx(st.items[st.top]);
    val_free(st.items[st.top - 1]);
    val_free(st.items[st.top - 2]);
    if (dynamic()) {
        st.top -= 2;
    } else {
        st.items[Y] = t_copies[0];
        st.items[Z] = t_copies[1];
    }
    st.items[st.top] = value;
    stack_trace_print();
    return E_NONE;
}

ErrorCode stack_drop_to_lastx() {
    Value *t_copy = nullptr;
    if (!dynamic() && !copy_t(&t_copy, 1)) return E_INSUFFICIENT_MEMORY;
    stack_drop_to_lastx_with(t_copy);
    return E_NONE;
}

// In four-level mode t_copy becomes Z and is owned by the stack; in dynamic mode it is not used.
void stack_drop_to_lastx_with(Value *t_copy) {
    if (dynamic()) {
        set_lastx(st.items[st.top--]);
        return;
    }
    set_lastx(st.items[X]);
    st.items[X] = st.items[Y];
    st.items[Y] = st.items[Z];
    st.items[Z] = t_copy;
}

void stack_drop_under_x(int n, Value *const *t_copies) {
    if (dynamic()) {
        Value *x = st.items[st.top];
        for (int i = 1; i <= n; i++) val_free(st.items[st.top - i]);
        for (int i = st.top - n; i <= st.top; i++) st.items[i] = nullptr;
        st.top -= n;
        st.items[st.top] = x;
        return;
    }
    // Slot T itself stays, so n = 3 also gives m = 2: Z and Y are freed and both become copies of
    // T. With n = 1, Y is freed, Z moves into it and one copy fills Z.
    const int m = n < 3 ? n : 2;   // the levels between X and T that go
    for (int i = X - m; i < X; i++) val_free(st.items[i]);
    for (int i = X - m - 1; i > T; i--) st.items[i + m] = st.items[i];
    for (int i = 0; i < m; i++) st.items[Z + i] = t_copies[i];
}
