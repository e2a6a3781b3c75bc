// The engine's registration step: nothing is installed before it (no static
// object registers anything), and after it every callback it owns is in
// place, once.
#include <gtest/gtest.h>

#include <cstring>

#include "commands/base_commands.h"
#include "commands/finance.h"
#include "core/display_calls.h"
#include "core/eng_register.h"
#include "core/exec.h"
#include "core/key_screens.h"
#include "core/registered_layers.h"
#include "core/state.h"
#include "core/rtn.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/disp_show.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "display/plot.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "host/host_double.h"
#include "host/host_reset.h"
#include "matrix/mat_editor.h"
#include "matrix/mat_index_own.h"
#include "matrix/solve_commands.h"
#include "matrix/solver.h"
#include "memory/equation_refs.h"
#include "numbers/unit_table.h"
#include "numbers/value.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "memory/variables.h"
#include "numbers/value.h"
#include "vornak_engine.h"

namespace {

// The tests pin down what eng_register_layers installs. A snapshot of the callback slots, taken at
// program start, must be empty; one call must fill them, and a second call must leave the same
// result. expect_registered describes the filled state and clear_registrations empties it, so a
// test can show which call did the filling. Later tests use the installed hooks through the matrix
// index and the printer, then drive the key-screen registry with fake screens. The slots are
// shared by the whole test program, so a test that empties or replaces them has to end with the
// real callbacks back in place.
struct ExitRow {
    int kind;
    MenuExitCallback handler;
};
// Every exit kind and the handler its owner registers.
const ExitRow exit_rows[] = {
    {MENU_EXIT_MATRIX_EDITOR, mat_exit_editor},  {MENU_EXIT_BASE, base_menu_exit},
    {MENU_EXIT_SOLVER, solve_exit_var_menu},     {MENU_EXIT_INTEG, integ_exit_var_menu},
    {MENU_EXIT_INTEG_LIMITS, integ_exit_limits_menu}, {MENU_EXIT_AMORT, fin_amort_menu_exit},
    {MENU_EXIT_PLOT_PARAM, plot_exit_to_param},  {MENU_EXIT_PLOT, plot_exit_to_plot_menu},
};

// The order matters: at_start.marker_engines is filled and checked by the same index. That array
// and its loops have a fixed size of 4, so a new marker here means changing them too.
const int markers[] = {RTN_MARKER_SOLVER, RTN_MARKER_INTEG, RTN_MARKER_EQN_EDITOR, RTN_MARKER_PLOT};

// Only reads, so it can run after each registration. An ASSERT that fails in here leaves this
// helper alone; the calling test goes on.
void expect_registered() {
    for (const ExitRow &row : exit_rows)
        EXPECT_EQ(menu_exit_callbacks[row.kind], row.handler) << "exit kind " << row.kind;
    // The table has a slot for MENU_EXIT_NONE although exit_rows has no row for it, so its
    // emptiness needs a check of its own.
    EXPECT_EQ(menu_exit_callbacks[MENU_EXIT_NONE], nullptr);
    EXPECT_EQ(unit_var_finder, &var_unit_finder);
    // The equation list first, then the plot screen.
    ASSERT_EQ(key_screen_count(), 2);
    // The count is asserted just before because these lines dereference entries 0 and 1. The index
    // is part of the check: with both screens active, the one registered first gets the key.
    EXPECT_EQ(key_screen_at(0)->active, &eqn_is_active);
    EXPECT_NE(key_screen_at(0)->timeout, nullptr) << "the list's timer";
    EXPECT_EQ(key_screen_at(1)->repeat, &plot_repeat_cursor_key);
    EXPECT_EQ(key_screen_at(1)->timeout, nullptr);
    // Drawing, copy and paste and typed text go to the list; the plot screen
    // leaves them to the normal display.
    EXPECT_EQ(key_screen_at(0)->draw, &eqn_redraw);
    EXPECT_EQ(key_screen_at(0)->copy, &eqn_copy_text);
    EXPECT_EQ(key_screen_at(0)->paste, &eqn_paste_text);
    EXPECT_EQ(key_screen_at(0)->typing, &eqn_is_editing_idle);
    EXPECT_EQ(key_screen_at(0)->restart_blink, &eqn_restart_cursor_blink);
    EXPECT_EQ(key_screen_at(1)->draw, nullptr);
    EXPECT_EQ(key_screen_at(1)->copy, nullptr);
    EXPECT_EQ(key_screen_at(1)->paste, nullptr);
    EXPECT_EQ(key_screen_at(1)->typing, nullptr);
    ASSERT_NE(key_equation_list(), nullptr);
    EXPECT_EQ(key_equation_list()->open, &eqn_open_list);
    EXPECT_EQ(key_equation_list()->select, &eqn_select_list_entry);
    // Memory clear: the solver's step, then the equations'.
    EXPECT_EQ(state_memory_clear_step_count(), 2);
    // These three callbacks are required of each screen. The others may be null, as the plot
    // screen's timeout, draw, copy, paste and typing are.
    for (int i = 0; i < key_screen_count(); i++) {
        EXPECT_NE(key_screen_at(i)->active, nullptr) << i;
        EXPECT_NE(key_screen_at(i)->take_key, nullptr) << i;
        EXPECT_NE(key_screen_at(i)->repeat, nullptr) << i;
    }
    // Every marker has its engine; only the plot keeps a chain to abandon.
    for (int marker : markers) EXPECT_NE(rtn_marker_handler(marker)->resume, nullptr) << "marker " << marker;
    EXPECT_EQ(rtn_marker_handler(RTN_MARKER_SOLVER)->resume, &solve_step);
    EXPECT_EQ(rtn_marker_handler(RTN_MARKER_PLOT)->resume, &plot_render);
    EXPECT_EQ(rtn_marker_handler(RTN_MARKER_PLOT)->abandon, &plot_abandon_after_error);
    for (int marker : {RTN_MARKER_SOLVER, RTN_MARKER_INTEG, RTN_MARKER_EQN_EDITOR})
        EXPECT_EQ(rtn_marker_handler(marker)->abandon, nullptr) << "marker " << marker;
    EXPECT_EQ(rtn_program_freed_handler(), &solve_fix_program_refs);
    EXPECT_EQ(exec_equation_lines().text_pos, &eqn_error_text_pos);
    EXPECT_EQ(exec_equation_lines().set_error_position, &eqn_set_error_position);
    // Compared with null only, like redraw below; the neighbouring callbacks are compared by
    // address.
    EXPECT_NE(dir_equation_refs().add, nullptr);
    EXPECT_EQ(dir_equation_refs().drop, &val_release_equation_slot);
    const CoreDisplayCalls &display = core_display_calls();
    EXPECT_EQ(display.show_error, &disp_show_error);
    EXPECT_EQ(display.refresh_varmenu, &menu_draw_varmenu);
    EXPECT_NE(display.redraw, nullptr);
    EXPECT_EQ(display.beep, &disp_beep_error);
    EXPECT_EQ(display.show_value, &disp_show_value);
}

// Everything the step installs, gone again.
void clear_registrations() {
    // Writes the table directly and by reference, so the MENU_EXIT_NONE slot is emptied too, which
    // menu_set_exit_handler would refuse to touch.
    for (auto &cb : menu_exit_callbacks) cb = nullptr;
    key_screen_clear();
    state_forget_memory_clear_steps();
    unit_var_finder = nullptr;
    // A value-initialised RtnMarkerHandler has null for both resume and abandon. The empty structs
    // below work the same way.
    for (int marker : markers) rtn_set_marker_handler(marker, RtnMarkerHandler{});
    rtn_set_program_freed_handler(nullptr);
    exec_set_equation_lines(ExecEquationLines{});
    dir_set_equation_refs(DirEquationRefs{});
    core_set_display_calls(CoreDisplayCalls{});
}

// True only when all five pointers are null, so a single call installed early is enough to fail
// the start check.
bool display_calls_empty(const CoreDisplayCalls &c) {
    return !c.show_error && !c.refresh_varmenu && !c.redraw && !c.beep && !c.show_value;
}

// What every static object left, taken when the test program starts: after
// all static initialisers, before the first test's reset runs the step.
struct AtProgramStart {
    // Null is both the default and the expected value of the pointers below, so they cannot tell
    // an empty slot from a snapshot that never ran. This flag can, and the test asserts it first.
    bool taken = false;
    MenuExitCallback exits[MENU_EXIT_KINDS] = {};
    UnitVarFinder finder = nullptr;
    // Starts at a value the test rejects: -1 where 0 is expected. equation_list (true) and
    // memory_clear_steps (-1) do the same.
    int screens = -1;
    bool equation_list = true;
    int memory_clear_steps = -1;
    RtnMarkerHandler marker_engines[4] = {};
    RtnProgramFreedFn program_freed = nullptr;
    ExecEquationLines lines = {};
    DirEquationRefs refs = {};
    CoreDisplayCalls display = {};
} at_start;

// The variable exists so that its initialiser runs and hands over the listener. The lambda needs
// no capture because at_start has static storage.
const bool start_listener = at_test_program_start([] {
    for (int kind = 0; kind < MENU_EXIT_KINDS; kind++) at_start.exits[kind] = menu_exit_callbacks[kind];
    at_start.finder = unit_var_finder;
    at_start.screens = key_screen_count();
    at_start.equation_list = key_equation_list() != nullptr;
    at_start.memory_clear_steps = state_memory_clear_step_count();
    // The struct is copied, not its address, so a later registration cannot change what the
    // snapshot holds.
    for (int i = 0; i < 4; i++) at_start.marker_engines[i] = *rtn_marker_handler(markers[i]);
    at_start.program_freed = rtn_program_freed_handler();
    at_start.lines = exec_equation_lines();
    at_start.refs = dir_equation_refs();
    at_start.display = core_display_calls();
    at_start.taken = true;
});

// Judges the start state from the snapshot and not from the live slots: the LayersRegistered
// environment has already run the step by the time any test body starts.
TEST(EngineRegistration, NothingBeforeTheStepEverythingOnceAfter) {
    ASSERT_TRUE(at_start.taken);
    for (int kind = 0; kind < MENU_EXIT_KINDS; kind++)
        EXPECT_EQ(at_start.exits[kind], nullptr) << "exit kind " << kind << " installed before the step";
    EXPECT_EQ(at_start.finder, nullptr);
    EXPECT_EQ(at_start.screens, 0);
    EXPECT_FALSE(at_start.equation_list);
    EXPECT_EQ(at_start.memory_clear_steps, 0);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(at_start.marker_engines[i].resume, nullptr) << "marker " << markers[i];
        EXPECT_EQ(at_start.marker_engines[i].abandon, nullptr) << "marker " << markers[i];
    }
    EXPECT_EQ(at_start.program_freed, nullptr);
    EXPECT_TRUE(at_start.lines.text_pos == nullptr && at_start.lines.set_error_position == nullptr);
    EXPECT_TRUE(at_start.refs.add == nullptr && at_start.refs.drop == nullptr);
    EXPECT_TRUE(display_calls_empty(at_start.display));
    // Empties the slots that the environment filled. Without this, the first expect_registered
    // would pass even if the call in between did nothing.
    clear_registrations();
    eng_register_layers();
    expect_registered();
    // Again (every eng_init runs it): nothing doubles.
    eng_register_layers();
    // The two counts catch doubling: the key screens and the memory clear steps must still be 2
    // each, where appending again would give 4.
    expect_registered();
}

// Engine start for the tests that drive modules without eng_init or the
// test host's reset (the storage fixtures): the step runs once before the
// first test, after the start state above was taken.
class LayersRegistered : public ::testing::Environment {
    // GoogleTest calls this ahead of the first test and not between tests, so a test that clears
    // the registrations must restore them itself. The framework owns the environment object once
    // it has been added, so nothing here deletes it.
    void SetUp() override { eng_register_layers(); }
};
::testing::Environment *const layers_registered = ::testing::AddGlobalTestEnvironment(new LayersRegistered);

// Memory asks the matrix index what it holds and prints the stack trace
// through what the step installs.
TEST(EngineRegistration, MemoryReachesTheIndexAndThePrinter) {
    host_reset_all();
    int rows, columns;
    eng_init(&rows, &columns, 0, nullptr);
    // A reference to the module's own state, so the assignments below set up an index target
    // without running any matrix command.
    MatIndexState &m = mat_index_own();
    const int32_t dir = dir_current()->id;
    m.index_target_name[0] = 'M';
    m.index_target_length = 1;
    m.index_target_dir = dir;
    struct Case {
        int mode;
        int32_t dir;
        const char *name;
        VarHold want;
    };
    // The target is "M" in the current directory. With that name and directory, mode 3 answers
    // EDITED, mode 1 INDEXED, and modes 2 and 0 NONE. The last three rows keep mode 3 and change
    // one thing each: the directory, the length ("MM" begins like the target) and the letter.
    const Case cases[] = {
        {3, dir, "M", VAR_HOLD_EDITED},  {1, dir, "M", VAR_HOLD_INDEXED},
        {2, dir, "M", VAR_HOLD_NONE},    // EDIT works on a held copy, not the variable
        {0, dir, "M", VAR_HOLD_NONE},    {3, dir + 1, "M", VAR_HOLD_NONE},
        {3, dir, "MM", VAR_HOLD_NONE},   {3, dir, "N", VAR_HOLD_NONE},
    };
    for (const Case &c : cases) {
        m.index_target_mode = c.mode;
        EXPECT_EQ(var_index_hooks().hold(c.dir, c.name, static_cast<int>(std::strlen(c.name))), c.want)
            << c.mode << " " << c.name;
    }
    // The last case left the mode at 3, so the position is set while a target is held. Reading it
    // back through the hooks and also from mat_index() shows that both sides share one state.
    var_index_hooks().set_position(2, 5);
    int32_t row = -1, column = -1;
    var_index_hooks().position(&row, &column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(mat_index().index_row, 2);

    // Drops what was printed before, so the check below can be met only by the push.
    host_double_printed.clear();
    // Tracing needs this flag and FLAG_PRINTER together.
    flag_set(FLAG_PRINT_TRACE);
    flag_set(FLAG_PRINTER);
    ASSERT_EQ(stack_push(val_new_real(real_from_int(7))), E_NONE);
    EXPECT_FALSE(host_double_printed.empty()) << "a traced push prints";
    host_reset_all();
}

TEST(EngineRegistration, TheTestResetRegistersAgain) {
    // Emptied first, so that what expect_registered finds can only have come from host_reset_all.
    clear_registrations();
    host_reset_all();
    expect_registered();
}

// No module registers this function, so finding its address in the table means that this test put
// it there.
ErrorCode no_exit(int, bool) { return E_NONE; }

TEST(EngineRegistration, ExitHandlerKindsOutsideTheTableAreIgnored) {
    host_reset_all();
    // Three kinds to refuse: NONE, the first index past the table, and a negative one. NONE lies
    // inside the table, so a bounds check alone would let it through.
    for (int kind : {static_cast<int>(MENU_EXIT_NONE), MENU_EXIT_KINDS, -1}) menu_set_exit_handler(kind, no_exit);
    for (int kind = 0; kind < MENU_EXIT_KINDS; kind++) EXPECT_NE(menu_exit_callbacks[kind], no_exit) << kind;
    // The counterpart with a valid kind: it shows that the setter does store handlers, so the loop
    // above did not pass merely because nothing is ever written.
    menu_set_exit_handler(MENU_EXIT_BASE, no_exit);
    EXPECT_EQ(menu_exit_callbacks[MENU_EXIT_BASE], no_exit);
    host_reset_all();
    EXPECT_EQ(menu_exit_callbacks[MENU_EXIT_BASE], base_menu_exit);
}

// ---- the key-screen registry ---------------------------------------------------------------
bool shown[KEY_SCREEN_SLOTS + 1];
// The callback takes no argument that could say which screen is asked, so each fake needs a
// function of its own. The template parameter supplies the index into shown.
template <int N>
bool active_n() { return shown[N]; }
// Writes its own number into repeat, which lets a test see which fake received the key.
template <int N>
bool take_n(int, int *repeat, bool *enqueued) {
    *repeat = N;
    *enqueued = true;
    return false;
}
RepeatKind no_repeat() { return REPEAT_NONE; }
// Each entry names the first four members only; the rest, such as draw and copy, become null by
// aggregate initialisation. There is one fake more than there are slots, so the last can be used
// to overfill the registry.
const KeyScreen fakes[KEY_SCREEN_SLOTS + 1] = {
    {active_n<0>, take_n<0>, no_repeat, nullptr}, {active_n<1>, take_n<1>, no_repeat, nullptr},
    {active_n<2>, take_n<2>, no_repeat, nullptr}, {active_n<3>, take_n<3>, no_repeat, nullptr},
    {active_n<4>, take_n<4>, no_repeat, nullptr},
};
// The entries above are written out by hand. With more slots, the fakes beyond the fifth would
// have null callbacks, and this stops the build first.
static_assert(KEY_SCREEN_SLOTS == 4, "one fake more than the slots");

class KeyScreens : public ::testing::Test {
protected:
    void SetUp() override {
        // Takes out the real equation list and plot screen, so the fakes start at index 0 with
        // every slot free.
        key_screen_clear();
        for (bool &s : shown) s = false;
    }
    // SetUp removed the real screens, and tests that follow expect them; the reset runs the
    // registration step again.
    void TearDown() override { host_reset_all(); }
};

TEST_F(KeyScreens, FirstActiveInRegistrationOrderAnswers) {
    EXPECT_EQ(key_screen_active(), nullptr) << "none registered";
    ASSERT_TRUE(key_screen_register(&fakes[0]));
    ASSERT_TRUE(key_screen_register(&fakes[1]));
    EXPECT_EQ(key_screen_active(), nullptr) << "none active";
    // The second screen is switched on before the first. The answer then moves from fakes[1] to
    // fakes[0], which shows that registration order decides and not which became active first.
    shown[1] = true;
    EXPECT_EQ(key_screen_active(), &fakes[1]);
    shown[0] = true;
    EXPECT_EQ(key_screen_active(), &fakes[0]) << "both active: the first registered";
    int repeat = -1;
    bool enqueued = false;
    key_screen_active()->take_key(1, &repeat, &enqueued);
    EXPECT_EQ(repeat, 0);
}

TEST_F(KeyScreens, DuplicatesKeptOnceAndSlotsBounded) {
    EXPECT_FALSE(key_screen_register(nullptr));
    for (int i = 0; i < KEY_SCREEN_SLOTS; i++) ASSERT_TRUE(key_screen_register(&fakes[i])) << i;
    // All four slots are taken here and the answer is still true, so a known screen has to be
    // recognised before the check for room.
    EXPECT_TRUE(key_screen_register(&fakes[2])) << "already there";
    EXPECT_EQ(key_screen_count(), KEY_SCREEN_SLOTS);
    EXPECT_FALSE(key_screen_register(&fakes[KEY_SCREEN_SLOTS])) << "no slot left";
    EXPECT_EQ(key_screen_count(), KEY_SCREEN_SLOTS);
    EXPECT_EQ(key_screen_at(KEY_SCREEN_SLOTS), nullptr);
    EXPECT_EQ(key_screen_at(-1), nullptr);
    // Only the refused fifth fake reports itself active, so a null answer proves that it was not
    // kept anywhere.
    shown[KEY_SCREEN_SLOTS] = true;
    EXPECT_EQ(key_screen_active(), nullptr) << "the screen refused never answers";
}

}  // namespace
