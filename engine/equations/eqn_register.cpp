// The equation list as a key screen: while it is open it takes every key,
// its held keys repeat, and the third timeout runs or drops its timer.
#include "equations/eqn_register.h"

#include "core/key_screens.h"
#include "core/state.h"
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

const KeyScreen list_screen = {
    .active = eqn_is_active,
    .take_key = take_key,
    .repeat = repeat,
    .timeout = timeout,
    .draw = eqn_redraw,
    .copy = eqn_copy_text,
    .paste = eqn_paste_text,
    .typing = eqn_is_editing_idle,
    .restart_blink = eqn_restart_cursor_blink,
};

const EquationListDoor list_door = {.open = eqn_open_list, .select = eqn_select_list_entry};

// What memory clear resets of the equations: the list's context and the
// catalogue.
void memory_clear() {
    eqn_forget_list_context();
    eqn_reset();
}

}  // namespace

void eqn_register() {
    key_screen_register(&list_screen);
    key_set_equation_list(&list_door);
    state_on_memory_clear(memory_clear);
}
