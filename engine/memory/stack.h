// The RPN stack and LASTx.  Two modes by flag 80: four levels (X Y Z T, T
// duplicated on a drop and lost on a lift) or dynamic (as deep as memory
// allows, empty when nothing is on it).  Flag 30 set makes the next push
// replace X.  Handlers deliver their results only through the helpers here.
//
// Every helper takes ownership of the values passed in; on failure it frees
// them and leaves the stack as it was.
#pragma once

#include "numbers/errors.h"
#include "numbers/real.h"

struct Value;

// The stack and LASTx.  Written by the stack module only (stack.cpp, the
// stack commands, the state file's reader and the memory clear through
// stack_own()); everyone else reads it through the readers below and
// changes it through the named helpers.
struct StackState {
    Value **items = nullptr;  // index 0 the deepest item; X at top; each slot owns its value
    int top = -1;             // index of X; -1 when the dynamic stack is empty
    int capacity = 0;         // slots allocated; never below 4 once initialised
    Value *lastx = nullptr;   // LASTx, owned
};
namespace stack_detail { extern StackState state; }   // written by the stack module only

// Readers.  They hand out the values, never the slots: a slot is changed
// only through the helpers.
inline int stack_top_index() { return stack_detail::state.top; }        // index of X, -1 empty
inline int stack_depth() { return stack_detail::state.top + 1; }        // items on the stack
inline int stack_capacity_slots() { return stack_detail::state.capacity; }
inline Value *stack_item(int i) { return stack_detail::state.items[i]; }  // 0 the deepest
inline Value *stack_x() { return stack_detail::state.items[stack_detail::state.top]; }
inline Value *stack_y() { return stack_detail::state.items[stack_detail::state.top - 1]; }
inline Value *stack_lastx_value() { return stack_detail::state.lastx; }
inline bool stack_allocated() { return stack_detail::state.items != nullptr; }   // false before init

// Frees the stack and LASTx and starts again with 4 slots: four-level mode
// (flag 80 clear) gets four real zeros, the dynamic stack is empty; LASTx 0.
// 34 when memory runs out (the stack is then empty of values).
ErrorCode stack_init();
void stack_free_all();        // frees the stack array, its values and LASTx

ErrorCode stack_push_quiet(Value *value);   // new X, no trace print
ErrorCode stack_push(Value *value);         // the same, then the trace print
// stack_push of a new real, written into the record the push would free
// when that is a real.
ErrorCode stack_push_real(const CalcReal &x);
ErrorCode stack_push_two(Value *x, Value *y);          // y becomes Y, x becomes X
void stack_unary_result(Value *value);                 // X to LASTx, value becomes X
ErrorCode stack_unary_result_two(Value *x, Value *y);  // X to LASTx; y, x replace it (one lift)
ErrorCode stack_binary_result(Value *value);           // X to LASTx, Y freed, drop, value becomes X
// The same for an operation on two reals (X and Y must both be reals): Y's
// record takes the result and the old LASTx's the copy of T, so that the
// common case allocates nothing.
ErrorCode stack_binary_real_result(const CalcReal &result);
// X to LASTx; y and x replace Y and X.  A dynamic stack of fewer than two
// items is first extended below its items with empty slots.
ErrorCode stack_binary_result_two(Value *x, Value *y);
ErrorCode stack_ternary_result(Value *value);          // X to LASTx, Y and Z freed, drop by two
ErrorCode stack_drop_to_lastx();                       // X to LASTx, drop (no trace print)
// The same with the copy of T a four-level drop needs made beforehand
// (none on the dynamic stack): it cannot fail.
void stack_drop_to_lastx_with(Value *t_copy);
// The n levels above X freed and taken out, X moving down.  On four levels
// T stays (a drop duplicates it): the levels between X and T go, those
// left move down and t_copies (min(n, 2) copies of T) fill in above T.
void stack_drop_under_x(int n, Value *const *t_copies);
bool stack_ensure_room(int n);   // room for n more items (always true on four levels)
void stack_shrink();             // trims the dynamic array to max(depth, 4) slots
void stack_trace_print();        // prints X or the stack when tracing
void stack_print_whole();        // prints the whole stack (the printing commands' PRSTK)

// The printer the trace print reaches: the whole stack or X alone.  The
// printing commands install it at engine start; the flags are tested here
// first, so a push without tracing calls nothing.
using StackPrinter = void (*)(bool whole_stack);
void stack_set_printer(StackPrinter printer);

// Changes of single slots, for the handlers and paths outside the stack
// module.  X must exist for the X helpers.
void stack_replace_x(Value *value);             // X freed, value becomes X
void stack_put_x(Value *value);                 // value becomes X; the old X was taken by the caller
void stack_set_lastx(Value *value);             // LASTx freed, value becomes LASTx
void stack_put_lastx(Value *value);             // value becomes LASTx; the old one was taken by the caller
void stack_discard_x();                         // X freed and taken off (no LASTx, no T copy)
Value *stack_take_x();                          // X taken off and handed to the caller (no LASTx)
void stack_append(Value *value);                // a new X above the items, lift or not (room ensured)
void stack_discard_all();                       // every item freed: empty (four levels need refilling)
void stack_keep_top(int n);                     // the items below the top n freed; those n move down
void stack_insert_below(Value *const *values, int n);   // values[0..n) under the deepest (room ensured)
// Multi-level changes for the solver, the list commands and parameter
// binding.  None of them lifts by flag 30 or prints a trace.
// x, y, z and t become the four levels: they replace all four of a
// four-level stack, and go above the items of a dynamic one (room for
// four ensured by the caller).
void stack_set_four_levels(Value *x, Value *y, Value *z, Value *t);
// value goes in as Y, the levels above X lifting (T lost on four levels;
// a dynamic stack grows by one).
void stack_put_under_x(Value *value);
// Four levels: X freed, the levels drop and t becomes T.
void stack_drop_x_new_t(Value *t);
// Items above the index freed and dropped; then the index is X's (as is,
// even when the stack is not that deep).
void stack_cut_to(int top_index);
// The n levels under X handed to out[0..n) (deepest first) and taken out,
// X to LASTx and result the new X.  On four levels the levels above move
// down and zeros[0..n) come in as the highest.
void stack_collect_under_x(int n, Value **out, Value *const *zeros, Value *result);
// X to LASTx; values[0..n) (deepest first) take X's place upward and
// result becomes X above them.  Four levels lose the highest n levels;
// a dynamic stack grows by n (room ensured by the caller).
void stack_spread_over_x(Value *const *values, int n, Value *result);
// The item at the index handed to the caller; its slot is left empty for
// stack_drop_taken.
Value *stack_take_item(int index);
// The top n slots taken off unfreed: the caller has taken, freed or made
// LASTx their values.
void stack_drop_taken(int n);
// The slot of a level from X (0 X, 1 Y, ...; -1 LASTx) for a store into
// it; none when the stack is not that deep.
Value **stack_slot_of_level(int level);
// Makes items (count of them, from a mem_alloc'd array of at least
// max(count, 4) slots) the stack and hands the old array to the caller,
// its values still in it: for the local stacks of a subroutine level.
Value **stack_exchange_array(Value **items, int count);
