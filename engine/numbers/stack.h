// The RPN stack and LASTx.  Two modes by flag 80: four levels (X Y Z T, T
// duplicated on a drop and lost on a lift) or dynamic (as deep as memory
// allows, empty when nothing is on it).  Flag 30 set makes the next push
// replace X.  Handlers deliver their results only through the helpers here.
//
// Every helper takes ownership of the values passed in; on failure it frees
// them and leaves the stack as it was.
#pragma once

#include "core/errors.h"

struct Value;

extern Value **stack_items;   // index 0 the deepest item; X at stack_top; each slot owns its value
extern int stack_top;         // index of X; -1 when the dynamic stack is empty
extern int stack_capacity;    // slots allocated; never below 4
extern Value *stack_lastx;    // owned

// Frees the stack and LASTx and starts again with 4 slots: four-level mode
// (flag 80 clear) gets four real zeros, the dynamic stack is empty; LASTx 0.
// 34 when memory runs out (the stack is then empty of values).
ErrorCode stack_init();
void stack_free_all();        // frees the stack array, its values and LASTx

ErrorCode stack_push_quiet(Value *value);   // new X, no trace print
ErrorCode stack_push(Value *value);         // the same, then the trace print
ErrorCode stack_push_two(Value *x, Value *y);          // y becomes Y, x becomes X
void stack_unary_result(Value *value);                 // X to LASTx, value becomes X
ErrorCode stack_unary_result_two(Value *x, Value *y);  // X to LASTx; y, x replace it (one lift)
ErrorCode stack_binary_result(Value *value);           // X to LASTx, Y freed, drop, value becomes X
// X to LASTx; y and x replace Y and X.  A dynamic stack of fewer than two
// items is first extended below its items with empty slots.
ErrorCode stack_binary_result_two(Value *x, Value *y);
ErrorCode stack_ternary_result(Value *value);          // X to LASTx, Y and Z freed, drop by two
ErrorCode stack_drop_to_lastx();                       // X to LASTx, drop (no trace print)
bool stack_ensure_room(int n);   // room for n more items (always true on four levels)
void stack_shrink();             // trims the dynamic array to max(depth, 4) slots
void stack_trace_print();        // prints X or the stack when tracing
