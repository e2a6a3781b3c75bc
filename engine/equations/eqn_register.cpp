// What the equations install in the layers below them: the equation list
// as a key screen (while it is open it takes every key, its held keys
// repeat, and the third timeout runs or drops its timer), the editor behind
// its evaluation marker, the line map that places a failing line in the
// equation's text, and the reference counts of directory 1's slots.
#include "equations/eqn_register.h"

#include "core/exec.h"
#include "core/key_screens.h"
#include "core/state.h"
#include "core/rtn.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "memory/directory.h"
#include "memory/equation_refs.h"
#include "numbers/value.h"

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

// The editor's evaluation ends with a return to its marker: the result is
// shown in the list.  It never recovers from a failed evaluation.
ErrorCode editor_resume(bool, bool) { return eqn_return_from_evaluation(); }

void add_slot_reference(int slot) {
    Directory *d = dir_equations_dir();
    if (slot < 0 || slot >= d->program_capacity) return;
    if (EqnRecord *r = d->programs[slot].equation) r->refcount++;
}

}  // namespace

void eqn_register() {
    key_screen_register(&list_screen);
    key_set_equation_list(&list_door);
    state_on_memory_clear(memory_clear);
    rtn_set_marker_handler(RTN_MARKER_EQN_EDITOR, RtnMarkerHandler{editor_resume, nullptr});
    exec_set_equation_lines(ExecEquationLines{eqn_error_text_pos, eqn_set_error_position});
    dir_set_equation_refs(DirEquationRefs{add_slot_reference, val_release_equation_slot});
}
