// What a test may leave behind, undone: the engine's memory, the display,
// the command handlers, the hooks tests replace, the flags and the
// stand-ins' records.  The hooks' start values are taken at the first call,
// before any test has replaced one.
#include "host/host_reset.h"

#include <cstring>

#include "core/command_table.h"
#include "core/exec_links.h"
#include "core/keys.h"
#include "core/program_links.h"
#include "core/state.h"
#include "display/disp_bitmap.h"
#include "display/disp_geometry_commands.h"
#include "display/disp_program.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "equations/eqn_data.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "numbers/flags.h"
#include "numbers/mem.h"
#include "vornak_engine.h"

namespace {

struct Hooks {
    DispBlitFn blit;
    DispClockFn clock;
    DispToneFn tone;
    DispResizeFn resize;
    void (*show_error)(ErrorCode);
    void (*redisplay)();
    void (*eqn_parse)();
    void (*dispatch)(int, bool);
    void (*eqn_leave_editor)();
    ErrorCode (*eqn_push)(CommandArg *);
    bool (*eqn_toggle_eval)(int);
    int (*fsync)(int);
};

Hooks current_hooks() {
    return Hooks{disp_blit_fn,         disp_clock_fn,       disp_tone_fn,          disp_resize_fn,
                 menu_show_error_hook, menu_redisplay_hook, eqn_parse_hook,        key_dispatch_test_hook,
                 key_eqn_leave_editor_hook, key_eqn_push_hook, key_eqn_toggle_eval_hook, state_fsync};
}

void restore_hooks(const Hooks &h) {
    disp_blit_fn = h.blit;
    disp_clock_fn = h.clock;
    disp_tone_fn = h.tone;
    disp_resize_fn = h.resize;
    menu_show_error_hook = h.show_error;
    menu_redisplay_hook = h.redisplay;
    eqn_parse_hook = h.eqn_parse;
    key_dispatch_test_hook = h.dispatch;
    key_eqn_leave_editor_hook = h.eqn_leave_editor;
    key_eqn_push_hook = h.eqn_push;
    key_eqn_toggle_eval_hook = h.eqn_toggle_eval;
    state_fsync = h.fsync;
}

}  // namespace

void host_reset_all() {
    static const Hooks at_start = current_hooks();
    restore_hooks(at_start);
    mem_fail_at(0);
    eng_quit();
    disp_release();
    disp_prgm_current_rows = 1;
    command_reset_handlers();
    std::memset(flag_bytes, 0, sizeof flag_bytes);
    disp_clear_messages();
    exec_links_stub_reset();
    host_double_reset();
    drv_ticks = 0;
}
