// Arbitrary text pasted where the calculator takes text rather than a stack
// value: the equation list, the equation editor, ALPHA mode and a command's
// name prompt (STO's 7 characters, XSTR's 50).  The first byte picks the
// place.  The paste goes through clip_paste as the front end's Paste does;
// the result is then copied back, completed with ENTER (the editor parses,
// stores and compiles its equation, the prompt runs its command; the list
// is not sent ENTER, which would run an equation) and left with EXIT.
//
// The engine starts once, on the smallest display; each run clears the
// memory and leaves every mode the keys may have entered, so that runs do
// not pile up equations and variables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/clipboard.h"
#include "core/command_numbers.h"
#include "core/eng.h"
#include "core/keys.h"
#include "core/state.h"
#include "equations/eqn_list.h"
#include "host/host_double.h"
#include "host/host_reset.h"
#include "host/key_driver.h"
#include "memory/alpha.h"
#include "vornak_engine.h"
#include "fuzz_target.h"

namespace {

// The smallest display, 2 rows of 22: each key redraws it pixel by pixel.
void start() {
    drv_start();
    eng_repaint(2, 22, 0);
}

enum Place { LIST, EDITOR, ALPHA, NAME_PROMPT, LONG_PROMPT, PLACES };

void enter(Place place) {
    switch (place) {
    case LIST: drv_command(CMD_EQN); break;
    case EDITOR: drv_command(CMD_EQN); drv_keys("F4"); break;   // NEW
    case ALPHA: drv_keys("S:ENTER"); break;
    case NAME_PROMPT: drv_keys("K7 ENTER"); break;             // STO, then a name
    case LONG_PROMPT: drv_command(CMD_XSTR); break;
    default: break;
    }
}

// Out of every mode the keys above open; a question the editor asks on
// EXIT ("save changes?") is answered by the next EXIT.
void leave() {
    for (int i = 0; i < 6 && (eqn_is_active() || arg_entry().active || eng_alpha_menu_active()); i++) drv_keys("EXIT");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        host_reset_all();
        start();
        ready = true;
    }
    if (size < 1 || size > 100000) return 0;
    const Place place = static_cast<Place>(data[0] % PLACES);
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);   // NUL-terminated copy
    host_double_reset();
    enter(place);
    clip_paste(text.c_str());
    if (alpha_register().length < 0 || alpha_register().length > ALPHA_SIZE || arg_entry().length < 0 ||
        arg_entry().length > ARG_ENTRY_LONG_TEXT_MAX)
        __builtin_trap();
    char *copied = clip_copy();
    clip_free_text(copied);
    if (place != LIST) drv_keys("ENTER");
    leave();
    if (eqn_is_active() || arg_entry().active) {
        // still held by a question or a message: start afresh
        host_reset_all();
        start();
        return 0;
    }
    state_memory_clear(0);
    return 0;
}
