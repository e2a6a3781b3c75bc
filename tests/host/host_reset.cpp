// What a test may leave behind, undone: the engine's memory, the display,
// the command handlers, the hooks tests replace, the flags and the
// stand-ins' records.  The hooks' start values are taken at the first call,
// before any test has replaced one.
#include "host/host_reset.h"

#include <cstring>

#include "core/command_table.h"
#include "core/eng_register.h"
#include "core/exec.h"
#include "core/key_screens.h"
#include "core/keys.h"
#include "core/state.h"
#include "display/disp_bitmap.h"
#include "display/disp_geometry_commands.h"
#include "display/disp_program.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "file_io.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/flags.h"
#include "memory/flags_own.h"
#include "numbers/mem.h"
#include "vornak_engine.h"
#include "display/disp_own.h"

namespace {

// Every pointer a test may replace, listed once.
#define RESET_HOOKS(X)                                                                      \
    X(disp_blit_fn) X(disp_clock_fn) X(disp_tone_fn) X(disp_resize_fn) X(menu_show_error_hook) \
    X(menu_redisplay_hook) X(eqn_parse_hook) X(key_dispatch_test_hook)                         \
    X(state_fsync)                                                                            \
    X(exec_reentry_hook)

struct Hooks {
#define HOOK_FIELD(name) decltype(::name) name;
    RESET_HOOKS(HOOK_FIELD)
#undef HOOK_FIELD
};

Hooks current_hooks() {
    Hooks h;
#define HOOK_TAKE(name) h.name = ::name;
    RESET_HOOKS(HOOK_TAKE)
#undef HOOK_TAKE
    return h;
}

void restore_hooks(const Hooks &h) {
#define HOOK_PUT(name) ::name = h.name;
    RESET_HOOKS(HOOK_PUT)
#undef HOOK_PUT
}

}  // namespace

void host_reset_all() {
    static const Hooks at_start = current_hooks();
    restore_hooks(at_start);
    // A test may have registered screens of its own: the registry starts
    // again as eng_init finds it.
    key_screen_clear();
    eng_register_layers();
    mem_fail_at(0);
    io_fail_at(0);
    eng_quit();
    disp_release();
    disp_screen_own().prgm_current_rows = 1;
    command_reset_handlers();
    std::memset(flag_register_own().bytes, 0, sizeof flag_register_own().bytes);
    disp_clear_messages();
    eqn_reset();
    host_double_reset();
    drv_ticks = 0;
}
