/*
 * Moves between the two stack modes through flag 80: cmd_4stk reshapes the stack to exactly four
 * levels, while cmd_nstk sets the flag alone.
 */
#include "core/cmd_stack_mode.h"

#include "numbers/flags.h"
#include "numbers/stack.h"
#include "numbers/value.h"

ErrorCode cmd_4stk() {
    if (!flag_is_set(FLAG_DYNAMIC_STACK)) return E_NONE;
    int n = stack_top + 1;
    // Zeros are allocated before anything moves, so a memory failure leaves stack and flag
    // unchanged.
    Value *zeros[4] = {};
    for (int i = 0; i < 4 - n; i++) {
        zeros[i] = val_new_real(real_from_int(0));
        if (zeros[i] == nullptr) {
            for (Value *z : zeros) val_free(z);
            return E_INSUFFICIENT_MEMORY;
        }
    }
    if (n > 4) {
        for (int i = 0; i < n - 4; i++) val_free(stack_items[i]);
        // With n = 6, items 2 to 5 land in 0 to 3.
        for (int i = 0; i < 4; i++) stack_items[i] = stack_items[n - 4 + i];
    } else if (n < 4) {
        // capacity is never below 4: the items move up, zeros fill below
        for (int i = n - 1; i >= 0; i--) stack_items[i + 4 - n] = stack_items[i];
        for (int i = 0; i < 4 - n; i++) stack_items[i] = zeros[i];
    }
    stack_top = 3;
    flag_bytes[FLAG_DYNAMIC_STACK] = 0;
    stack_shrink();
    return E_NONE;
}

ErrorCode cmd_nstk() {
    flag_bytes[FLAG_DYNAMIC_STACK] = 1;
    return E_NONE;
}
