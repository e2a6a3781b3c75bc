// Argument entry.  Stand-in until it joins: nothing starts an argument
// entry yet, so a key here only cancels it.
#include "core/keys.h"

void key_arg_entry_keydown(bool, int) {
    arg_entry_active = false;
    pending_command = PENDING_CANCELLED;
}
