#include <string>

#include "memory/stack_own.h"
#include "numbers/value_fixture.h"

namespace {

// The stack from its deepest item to X, then "| LASTx"; "-" for an empty slot.
std::string picture() {
    std::string s;
    auto num = [](Value *v) { return v ? std::to_string(real_to_int(num_of(v))) : std::string("-"); };
    for (int i = 0; i <= stack_top_index(); i++) s += num(stack_item(i)) + " ";
    return s + "| " + num(stack_lastx_value());
}

RealValue *n(int k) { return val_new_real(R(k)); }

// Fills the stack with 4 3 2 1 (X = 1) and LASTx 9.
void fill(bool dynamic) {
    flag_put(FLAG_DYNAMIC_STACK, dynamic);
    flag_clear(FLAG_LIFT_DISABLED);
    ASSERT_EQ(stack_init(), E_NONE);
    // four levels: the four zeros are lifted out
    for (int k = 4; k >= 1; k--) ASSERT_EQ(stack_push(n(k)), E_NONE);
    stack_set_lastx(n(9));
}

enum Op {
    PUSH, PUSH_TWO, UNARY, UNARY_TWO, BINARY, BINARY_TWO, TERNARY, DROP, UNDER_1, UNDER_2, UNDER_3,
    SET_FOUR, PUT_UNDER_X, DROP_X_NEW_T, COLLECT_2, SPREAD_2
};

// Drops n levels under X, with the copies of T a four-level stack needs.
ErrorCode drop_under(int n) {
    Value *copies[2] = {nullptr, nullptr};
    if (!flag_is_set(FLAG_DYNAMIC_STACK))
        for (int i = 0; i < (n < 3 ? n : 2); i++) copies[i] = val_duplicate(stack_item(0));
    stack_drop_under_x(n, copies);
    return E_NONE;
}

// Takes the two levels under X into an array, checks them (deepest
// first) and frees them; zeros come in on four levels.
ErrorCode collect_two() {
    Value *out[2] = {nullptr, nullptr};
    Value *zeros[2] = {nullptr, nullptr};
    if (!flag_is_set(FLAG_DYNAMIC_STACK))
        for (Value *&z : zeros) z = n(0);
    stack_collect_under_x(2, out, zeros, n(10));
    EXPECT_EQ(real_to_int(num_of(out[0])), 3);
    EXPECT_EQ(real_to_int(num_of(out[1])), 2);
    for (Value *v : out) val_free(v);
    return E_NONE;
}

ErrorCode spread_two() {
    if (!stack_ensure_room(2)) return E_INSUFFICIENT_MEMORY;
    Value *values[2] = {n(10), n(11)};
    stack_spread_over_x(values, 2, n(12));
    return E_NONE;
}

ErrorCode run(Op op) {
    switch (op) {
        case PUSH: return stack_push(n(10));
        case PUSH_TWO: return stack_push_two(n(10), n(11));
        case UNARY: stack_unary_result(n(10)); return E_NONE;
        case UNARY_TWO: return stack_unary_result_two(n(10), n(11));
        case BINARY: return stack_binary_result(n(10));
        case BINARY_TWO: return stack_binary_result_two(n(10), n(11));
        case TERNARY: return stack_ternary_result(n(10));
        case DROP: return stack_drop_to_lastx();
        case UNDER_1: return drop_under(1);
        case UNDER_2: return drop_under(2);
        case UNDER_3: return drop_under(3);
        case SET_FOUR:
            if (!stack_ensure_room(4)) return E_INSUFFICIENT_MEMORY;
            stack_set_four_levels(n(10), n(11), n(12), n(13));
            return E_NONE;
        case PUT_UNDER_X:
            if (!stack_ensure_room(1)) return E_INSUFFICIENT_MEMORY;
            stack_put_under_x(n(10));
            return E_NONE;
        case DROP_X_NEW_T: stack_drop_x_new_t(n(10)); return E_NONE;
        case COLLECT_2: return collect_two();
        case SPREAD_2: return spread_two();
    }
    return E_INTERNAL_ERROR;
}

struct StackCase {
    Op op;
    const char *name;
    const char *four, *four_nolift;   // four-level, flag 30 clear / set
    const char *dyn, *dyn_nolift;     // dynamic, flag 30 clear / set
};

// From 4 3 2 1 | 9, with x = 10 and y = 11 as the new values.
const StackCase stack_cases[] = {
    {PUSH, "push", "3 2 1 10 | 9", "4 3 2 10 | 9", "4 3 2 1 10 | 9", "4 3 2 10 | 9"},
    {PUSH_TWO, "push_two", "2 1 11 10 | 9", "3 2 11 10 | 9", "4 3 2 1 11 10 | 9", "4 3 2 11 10 | 9"},
    {UNARY, "unary", "4 3 2 10 | 1", "4 3 2 10 | 1", "4 3 2 10 | 1", "4 3 2 10 | 1"},
    {UNARY_TWO, "unary_two", "3 2 11 10 | 1", "3 2 11 10 | 1", "4 3 2 11 10 | 1", "4 3 2 11 10 | 1"},
    {BINARY, "binary", "4 4 3 10 | 1", "4 4 3 10 | 1", "4 3 10 | 1", "4 3 10 | 1"},
    {BINARY_TWO, "binary_two", "4 3 11 10 | 1", "4 3 11 10 | 1", "4 3 11 10 | 1", "4 3 11 10 | 1"},
    {TERNARY, "ternary", "4 4 4 10 | 1", "4 4 4 10 | 1", "4 10 | 1", "4 10 | 1"},
    {DROP, "drop_to_lastx", "4 4 3 2 | 1", "4 4 3 2 | 1", "4 3 2 | 1", "4 3 2 | 1"},
    {UNDER_1, "drop_under_x 1", "4 4 3 1 | 9", "4 4 3 1 | 9", "4 3 1 | 9", "4 3 1 | 9"},
    {UNDER_2, "drop_under_x 2", "4 4 4 1 | 9", "4 4 4 1 | 9", "4 1 | 9", "4 1 | 9"},
    {UNDER_3, "drop_under_x 3", "4 4 4 1 | 9", "4 4 4 1 | 9", "1 | 9", "1 | 9"},
    // x, y, z, t = 10, 11, 12, 13
    {SET_FOUR, "set_four_levels", "13 12 11 10 | 9", "13 12 11 10 | 9", "4 3 2 1 13 12 11 10 | 9",
     "4 3 2 1 13 12 11 10 | 9"},
    {PUT_UNDER_X, "put_under_x", "3 2 10 1 | 9", "3 2 10 1 | 9", "4 3 2 10 1 | 9", "4 3 2 10 1 | 9"},
    // meant for four levels; a dynamic stack of four items reads the same
    {DROP_X_NEW_T, "drop_x_new_t", "10 4 3 2 | 9", "10 4 3 2 | 9", "10 4 3 2 | 9", "10 4 3 2 | 9"},
    // 3 and 2 taken out, 10 the new X
    {COLLECT_2, "collect_under_x 2", "0 0 4 10 | 1", "0 0 4 10 | 1", "4 10 | 1", "4 10 | 1"},
    // 10 and 11 in X's place, 12 the new X
    {SPREAD_2, "spread_over_x 2", "2 10 11 12 | 1", "2 10 11 12 | 1", "4 3 2 10 11 12 | 1",
     "4 3 2 10 11 12 | 1"},
};

}  // namespace

using StackTest = StorageTest;

TEST_F(StackTest, EveryOperationInEveryMode) {
    for (const StackCase &c : stack_cases) {
        for (int dynamic = 0; dynamic < 2; dynamic++) {
            for (int nolift = 0; nolift < 2; nolift++) {
                fill(dynamic);
                flag_put(FLAG_LIFT_DISABLED, nolift);
                EXPECT_EQ(run(c.op), E_NONE);
                const char *want = dynamic ? (nolift ? c.dyn_nolift : c.dyn) : (nolift ? c.four_nolift : c.four);
                EXPECT_EQ(picture(), want) << c.name << (dynamic ? " dynamic" : " four-level")
                                           << (nolift ? " flag 30 set" : "");
                EXPECT_EQ(flag_byte(FLAG_LIFT_DISABLED), nolift) << "the helpers leave flag 30 alone";
                stack_free_all();
            }
        }
    }
}

TEST_F(StackTest, ShortDynamicStacks) {
    flag_set(FLAG_DYNAMIC_STACK);
    for (int nolift = 0; nolift < 2; nolift++) {
        ASSERT_EQ(stack_init(), E_NONE);
        flag_put(FLAG_LIFT_DISABLED, nolift);
        EXPECT_EQ(stack_push(n(10)), E_NONE);   // an empty stack gets one item, lift or not
        EXPECT_EQ(picture(), "10 | 0");
        stack_init();
        EXPECT_EQ(stack_push_two(n(10), n(11)), E_NONE);
        EXPECT_EQ(picture(), "11 10 | 0");
    }
    // a two-item result from a single item (->REC of one complex number): the
    // stack is extended below it, and the item goes to LASTx
    flag_clear(FLAG_LIFT_DISABLED);
    stack_init();
    stack_push(n(5));
    EXPECT_EQ(stack_binary_result_two(n(10), n(11)), E_NONE);
    EXPECT_EQ(picture(), "11 10 | 5");
    stack_init();
    EXPECT_EQ(stack_binary_result_two(n(10), n(11)), E_NONE);
    EXPECT_EQ(picture(), "11 10 | 0");
}

TEST_F(StackTest, FourLevelEnterAndAddDuplicatesT) {
    fill(false);
    // 1 ENTER 2 +: X = 3 and T copied down into Z
    stack_push(n(1));
    stack_push(val_duplicate(stack_x()));   // ENTER copies X ...
    flag_set(FLAG_LIFT_DISABLED);                  // ... and disables the lift
    stack_push(n(2));
    EXPECT_EQ(picture(), "2 1 1 2 | 9");
    flag_clear(FLAG_LIFT_DISABLED);
    stack_binary_result(n(3));
    EXPECT_EQ(picture(), "2 2 1 3 | 2");
}

TEST_F(StackTest, DynamicArrayGrowsAndShrinksToFour) {
    flag_set(FLAG_DYNAMIC_STACK);
    stack_init();
    EXPECT_EQ(stack_capacity_slots(), 4);
    for (int k = 0; k < 20; k++) ASSERT_EQ(stack_push(n(k)), E_NONE);
    EXPECT_GT(stack_capacity_slots(), 20);
    stack_shrink();
    EXPECT_EQ(stack_capacity_slots(), 20);
    stack_discard_all();   // as CLST does
    stack_shrink();
    EXPECT_EQ(stack_capacity_slots(), 4);
}

TEST_F(StackTest, FailedGrowthOrCopyChangesNothing) {
    struct Case {
        bool dynamic;
        Op op;
    } cases[] = {{true, PUSH}, {true, PUSH_TWO}, {true, UNARY_TWO}, {false, BINARY},
                 {false, TERNARY}, {false, DROP}};
    for (const Case &c : cases) {
        // the new values are made first (the pools are empty), then the helper allocates
        long values_made = c.op == PUSH_TWO || c.op == UNARY_TWO ? 2 : c.op == DROP ? 0 : 1;
        int injected = 0;
        for (long k = 1; k <= 2; k++) {
            fill(c.dynamic);
            if (c.dynamic) {
                // a full array: the next item needs a reallocation
                while (stack_top_index() + 1 < stack_capacity_slots()) stack_push(n(0));
                stack_shrink();
                ASSERT_EQ(stack_top_index() + 1, stack_capacity_slots());
            }
            std::string before = picture();
            Value **items = stack_own().items;
            val_drain_pools();
            long live = mem_live_blocks();
            mem_fail_at(values_made + k);
            ErrorCode e = run(c.op);
            long calls = mem_alloc_calls();
            mem_fail_at(0);
            if (calls >= values_made + k) {
                injected++;
                EXPECT_EQ(e, E_INSUFFICIENT_MEMORY) << c.op << " allocation " << k;
                EXPECT_EQ(picture(), before) << c.op;
                EXPECT_EQ(stack_own().items, items);
                val_drain_pools();
                EXPECT_EQ(mem_live_blocks(), live) << "the values handed over were not freed";
            }
            stack_free_all();
        }
        EXPECT_GT(injected, 0) << c.op;
    }
}

TEST_F(StackTest, TracePrinting) {
    fill(false);
    stack_push(n(1));
    EXPECT_TRUE(host_double_printed.empty());   // not tracing
    flag_set(FLAG_PRINT_TRACE);
    flag_set(FLAG_PRINTER);
    stack_push(n(1));
    stack_binary_result(n(2));
    EXPECT_EQ(printed_x_traces(), 2);
    flag_set(FLAG_PRINT_STACK);
    stack_unary_result(n(3));
    EXPECT_EQ(printed_stack_traces(), 1);
    stack_push_quiet(n(4));
    stack_drop_to_lastx();
    EXPECT_EQ(printed_x_traces() + printed_stack_traces(), 3);   // the quiet ones stay quiet
    // an empty dynamic stack prints the (empty) stack
    flag_clear(FLAG_PRINT_STACK);
    flag_set(FLAG_DYNAMIC_STACK);
    stack_init();
    stack_trace_print();
    EXPECT_EQ(printed_stack_traces(), 2);
    EXPECT_EQ(host_double_printed.back(), "<Empty Stack>");
}

// The dynamic stack cut back to a depth, and levels taken one by one then
// dropped unfreed, as parameter binding does.
TEST_F(StackTest, DynamicCutAndTakenLevels) {
    fill(true);
    stack_cut_to(1);
    EXPECT_EQ(picture(), "4 3 | 9");
    stack_free_all();

    fill(true);
    Value *taken = stack_take_item(1);
    EXPECT_EQ(real_to_int(num_of(taken)), 3);
    EXPECT_EQ(stack_item(1), nullptr) << "the slot is left empty";
    val_free(taken);
    val_free(stack_y());
    stack_set_lastx(stack_x());
    stack_drop_taken(3);
    EXPECT_EQ(picture(), "4 | 1");
    stack_free_all();
}
