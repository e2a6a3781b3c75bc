// The equation list as a key screen: while it is open it takes every key,
// its held keys repeat, and the third timeout runs or drops its timer.
#include "equations/eqn_register.h"

#include "core/key_screens.h"
#include "equations/eqn_list.h"

namespace {

bool take_key(int key, int *repeat, bool *enqueued) {
    const EqnKeyAnswer taken = eqn_keydown(key, repeat);
    *enqueued = taken != EQN_KEY_PENDING;
    return taken == EQN_KEY_PRINTING;
}

// Asked only while the list is active, when the answer is never -1.
RepeatKind repeat() { return static_cast<RepeatKind>(eqn_repeat_key()); }

bool timeout(int fired) {
    // A key cancelled the list's timer: its action is dropped.
    if (fired) eqn_handle_timeout();
    else eqn_drop_timer();
    return false;
}

const KeyScreen list_screen = {eqn_is_active, take_key, repeat, timeout};

}  // namespace

void eqn_register() { key_screen_register(&list_screen); }
