// The state file reads and writes each field through its owner's global:
// every field set away from its default survives a save and a load (and the
// second save gives the same bytes), and memory clear puts each one back.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/finance_own.h"
#include "core/key_state_own.h"
#include "matrix/mat_index_own.h"
#include "matrix/solve_state_own.h"
#include "core/eng.h"
#include "core/eng_own.h"
#include "core/entry.h"
#include "core/exec.h"
#include "core/exec_state_own.h"
#include "core/key_menus.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/program_fixture.h"
#include "core/run_loop.h"
#include "core/run_state_own.h"
#include "core/state_fixture.h"
#include "core/state_session_own.h"
#include "display/plot.h"
#include "display/disp_prompt.h"
#include "display/menus_own.h"
#include "display/plot_own.h"
#include "equations/eqn_list.h"
#include "equations/eqn_own.h"
#include "matrix/mat_index.h"
#include "memory/alpha.h"
#include "numbers/base.h"
#include "memory/flags.h"
#include "memory/reg_access.h"

namespace {

// The text is compared by length and bytes, without relying on a terminator. The kind is tested
// first because it tells which payload member counts. XYZ does not match XY, as the lengths
// differ.
bool is_name(const CommandArg &a, const char *s) {
    return a.kind == AK_NAME && a.length == std::strlen(s) && std::memcmp(a.payload.text, s, a.length) == 0;
}

// One field: set away from its default, and whether it holds that value or
// its memory-clear default.
struct OwnedField {
    // Printed when a check fails, as the checks themselves run in a loop and would not show which
    // row they were on.
    const char *name;
    // Must give a value that differs from the default and that a load accepts, or the round trip
    // proves nothing.
    void (*set)();
    bool (*holds_set)();
    // Asked after a release as well as after a memory clear, so both must leave the same default.
    bool (*holds_default)();
};

// Both the round trip and the memory clear test walk this table, so a row added here is covered by
// both. The lambdas capture nothing, which lets them convert to the plain function pointers of the
// struct. All rows are set together before one save, so no row's setter may disturb the value of
// another.
const OwnedField fields[] = {
    {"confirm_clear_all", [] { key_flags_own().confirm_clear_all = true; }, [] { return key_flags().confirm_clear_all; },
     [] { return !key_flags().confirm_clear_all; }},
    {"arg_entry_active", [] { arg_entry_own().active = true; }, [] { return arg_entry().active; },
     [] { return !arg_entry().active; }},
    {"alpha_entry_active", [] { key_flags_own().alpha_entry_active = true; }, [] { return key_flags().alpha_entry_active; },
     [] { return !key_flags().alpha_entry_active; }},
    {"var_menu_last_key", [] { keys_set_var_menu_last_key(true); }, [] { return key_flags().var_menu_last_key; },
     [] { return !key_flags().var_menu_last_key; }},
    {"eqn_list_context", [] { eqn_list_context_own() = 3; }, [] { return eqn_list_context() == 3; },
     [] { return eqn_list_context() == 0; }},
    {"program text line",
     [] {
         // Two bytes go in without a terminator; the length alone says how much of the text
         // counts. That is why the default check looks only for length 0 and not at the bytes.
         std::memcpy(prgm_text_line_own().text, "AB", 2);
         prgm_text_line_own().length = 2;
     },
     [] { return prgm_text_line().length == 2 && std::memcmp(prgm_text_line().text, "AB", 2) == 0; },
     [] { return prgm_text_line().length == 0; }},
    {"pending_command", [] { keys_set_pending(CMD_DUP); }, [] { return key_pending().command == CMD_DUP; },
     [] { return key_pending().command == PENDING_NONE; }},
    {"pending_arg", [] { key_pending_own().arg = arg_name("XY"); }, [] { return is_name(key_pending().arg, "XY"); },
     [] { return key_pending().arg.kind == AK_NONE; }},
    // offset 2 is the second step of the program the test puts at the position
    {"pending_saved_offset", [] { key_pending_own().saved_offset = 2; }, [] { return key_pending().saved_offset == 2; },
     [] { return key_pending().saved_offset == -1; }},
    {"pending_saved_row", [] { key_pending_own().saved_row = 2; }, [] { return key_pending().saved_row == 2; },
     [] { return key_pending().saved_row == 0; }},
    {"arg_entry_type", [] { arg_entry_own().type = 3; }, [] { return arg_entry().type == 3; },
     [] { return arg_entry().type == 0; }},
    {"mat_index_own().index_return_menu", [] { mat_index_own().index_return_menu = 64; }, [] { return mat_index_own().index_return_menu == 64; },
     [] { return mat_index().index_return_menu == -1; }},
    {"mat_index_own().edit_element_shown", [] { mat_index_own().edit_element_shown = true; }, [] { return mat_index_own().edit_element_shown; },
     [] { return !mat_index().edit_element_shown; }},
    {"mat_index_own().list_view_top", [] { mat_index_own().list_view_top = 2; }, [] { return mat_index_own().list_view_top == 2; },
     [] { return mat_index().list_view_top == -1; }},
    {"mat_index_own().index_view_left_column", [] { mat_index_own().index_view_left_column = 1; }, [] { return mat_index_own().index_view_left_column == 1; },
     [] { return mat_index().index_view_left_column == -1; }},
    {"INPUT prompt",
     [] {
         // As with the program text line, the five bytes of NAME? count only through the length
         // set next.
         std::memcpy(input_prompt_own().text, "NAME?", 5);
         input_prompt_own().length = 5;
     },
     [] { return input_prompt().length == 5 && std::memcmp(input_prompt().text, "NAME?", 5) == 0; },
     [] { return input_prompt().length == 0; }},
    {"input_active", [] { input_prompt_own().active = 1; }, [] { return input_prompt().active == 1; }, [] { return input_prompt().active == 0; }},
    {"input_arg", [] { input_prompt_own().arg = arg_name("Z"); }, [] { return is_name(input_prompt().arg, "Z"); },
     [] { return input_prompt().arg.kind == AK_NONE; }},
    {"base_keys_active", [] { keys_set_base_keys_active(true); }, [] { return key_flags().base_keys_active; },
     [] { return !key_flags().base_keys_active; }},
    {"trace_number_pending", [] { keys_set_trace_number_pending(true); }, [] { return key_flags().trace_number_pending; },
     [] { return !key_flags().trace_number_pending; }},
    {"xeq_from_catalog", [] { key_pending_own().xeq_from_catalog = true; }, [] { return key_pending().xeq_from_catalog; },
     [] { return !key_pending().xeq_from_catalog; }},
    {"sigma_reg_start", [] { sigma_block_set_start(20); }, [] { return sigma_block().start == 20; },
     [] { return sigma_block().start == 11; }},
    {"base_word_size", [] { base_set_word_size(20); }, [] { return base_state().word_size == 20; },
     [] { return base_state().word_size == 36; }},
    {"ALPHA register", [] { alpha_set_text("AB", 2); },
     [] { return alpha_register().length == 2 && std::memcmp(alpha_register().text, "AB", 2) == 0; },
     [] { return alpha_register().length == 0; }},
    // a byte other than 1 comes back as it was
    {"flag bytes", [] { flag_put(5, 2); }, [] { return flag_byte(5) == 2; }, [] { return flag_byte(5) == 0; }},
    {"listing row", [] { disp_set_prgm_row(1); }, [] { return disp_screen().prgm_row == 1; }, [] { return disp_screen().prgm_row == 0; }},
    {"reserved flag", [] { state_held_own().reserved_flag = true; }, [] { return state_held().reserved_flag; },
     [] { return !state_held().reserved_flag; }},
    {"amort_label_order", [] { amort_state_own().label_order = 213; }, [] { return amort_state().label_order == 213; },
     [] { return amort_state().label_order == 0; }},
    {"plot fields",
     [] {
         plot_screen_own().active = true;
         plot_screen_own().repeat_key = 5;
         plot_screen_own().saved_depth = 3;
         // The checks on this field look only for a null or non-null pointer: a load builds its
         // own value, so the address cannot be compared, and the number 8 is not looked at.
         plot_screen_own().isolated_eqn = val_new_real(real_from_int(8));
         plot_screen_own().label_width = 4;
     },
     [] {
         return plot_screen().active && plot_screen().repeat_key == 5 && plot_screen().saved_depth == 3 &&
                plot_screen().isolated_eqn != nullptr && plot_screen().label_width == 4;
     },
     [] {
         return !plot_screen().active && plot_screen().repeat_key == 0 && plot_screen().saved_depth == 0 &&
                plot_screen().isolated_eqn == nullptr && plot_screen().label_width == 0;
     }},
};

// A program of two steps at the position, so that the saved offset is a line.
void two_step_program() {
    // Starts before the first step of the home directory's first program, so the first insertion
    // becomes step one.
    prog_set_position(ProgramPosition{dir_home_dir()->id, 0, -1});
    for (int i = 0; i < 2; i++) {
        // Each round starts from the current position and then moves it to the offset the
        // insertion leaves, so the second DUP lands behind the first and not in front of it.
        int offset = prog_state().pos.offset;
        CommandArg none;
        // On failure this returns from the helper only and the calling test runs on, so the test
        // checks the resulting offsets itself.
        ASSERT_TRUE(prog_insert_step_after(&offset, CMD_DUP, &none, nullptr));
        prog_set_offset(offset);
    }
    // Goes back before the first step, which keeps the program's position different from the saved
    // offset of 2 that the table sets.
    prog_set_offset(-1);
}

// Binary mode keeps the bytes from any newline translation. The empty braces are the end-of-stream
// iterator, so the whole file is read; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> fixture(const char *name) {
    std::ifstream in(std::string(VORNAK_TEST_DATA) + "/state/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The program comes first because the saved offset in the table has to point at one of its steps.
// After that the order is set, save, release, check the defaults, load, check the values, save
// again.
TEST_F(StateTest, OwnedFieldsSurviveASaveAndALoad) {
    two_step_program();
    // The offset is turned into a line and back: 2 returns as 2 only if a step begins there.
    // Otherwise the row for the saved offset would fail for a reason that has nothing to do with
    // the file.
    ASSERT_EQ(prog_line_to_offset(prog_offset_to_line(2)), 2) << "the test's saved offset is a step";
    for (const OwnedField &f : fields) f.set();
    const std::vector<uint8_t> first = save();
    ASSERT_FALSE(first.empty());
    release_all();
    // Without this check a field that the release left untouched would seem to survive even if the
    // load ignored it.
    for (const OwnedField &f : fields) ASSERT_TRUE(f.holds_default()) << f.name << " before the load";
    ASSERT_TRUE(load(first).ok);
    for (const OwnedField &f : fields) EXPECT_TRUE(f.holds_set()) << f.name;
    // Comparing whole files also catches saved state that has no row in the table but was changed
    // by the load.
    EXPECT_EQ(save(), first);
}

// No file takes part here: the fields are set in memory, cleared once and compared with their
// defaults. Fields without a row in the table are set and checked by hand, so a new one needs a
// line on both sides of the clear.
TEST_F(StateTest, MemoryClearPutsBackEveryFieldTheFileRestores) {
    for (const OwnedField &f : fields) f.set();
    number_entry_own().length = 3;
    number_entry_own().unit_pos = 1;
    exec_set_last_error(E_OUT_OF_RANGE);
    exec_state_own().custom_error_length = 4;
    // Only the write index moves, which makes the queue look as if it held keys.
    run_state_own().key_queue.write = 2;
    mat_index_own().index_target_mode = 2;
    mat_index_own().index_held_value = val_new_real(real_from_int(1));
    mat_index_own().index_row = 4;
    eqn_catalog_own().context = 5;
    solver_state_own().state = 2;
    varmenu_state_own().rows = 2;
    menu_set_varmenu_row(1);
    state_memory_clear(0);
    for (const OwnedField &f : fields) EXPECT_TRUE(f.holds_default()) << f.name;
    EXPECT_EQ(number_entry().length, 0);
    // The default is -1 and not 0, so a clear that merely zeroed the entry would fail here.
    EXPECT_EQ(number_entry().unit_pos, -1);
    EXPECT_EQ(exec_state().last_error, E_NONE);
    EXPECT_EQ(exec_state().custom_error_length, 0);
    // The queue is empty when both indexes agree, so they are compared with each other and not
    // with a fixed slot.
    EXPECT_EQ(run_state_own().key_queue.write, run_state().key_queue.read);
    EXPECT_EQ(mat_index().index_target_mode, 0);
    EXPECT_EQ(mat_index().index_held_value, nullptr);
    EXPECT_EQ(mat_index().index_row, 0);
    EXPECT_EQ(eqn_catalog_state().context, 0);
    EXPECT_EQ(solver_state().state, 0);
    EXPECT_EQ(varmenu_state().rows, 0);
    EXPECT_EQ(varmenu_state().row, 0);
}

// The label order's digits pick the amortization rows' labels: a file can
// only bring back an order of 1, 2 and 3 (or 0, the default).
TEST_F(StateTest, AmortLabelOrderFromTheFileIsChecked) {
    struct Case {
        // The first number is written to the file, the second is what the load must leave in
        // memory.
        int32_t saved, loaded;
    };
    // 132 and 321 use each digit once and are kept. 322 repeats the 2 and lacks the 1, 124 holds a
    // 4, 4 is too short, 1234 is too long and -321 has a sign, so each of them comes back as 0.
    // The last case is the largest 32-bit number.
    const Case cases[] = {{132, 132}, {321, 321}, {0, 0},    {4, 0},    {322, 0},
                          {124, 0},   {1234, 0},  {-321, 0}, {2147483647, 0}};
    for (const Case &c : cases) {
        // Set directly through the owner, so a bad order reaches the file and the load has to deal
        // with it.
        amort_state_own().label_order = c.saved;
        const std::vector<uint8_t> bytes = save();
        ASSERT_FALSE(bytes.empty());
        // Puts the order back to 0, so a kept 132 must have been read from the file.
        release_all();
        // A bad order is replaced by the default and does not make the load fail, unlike a field
        // whose bounds refuse the value.
        ASSERT_TRUE(load(bytes).ok) << c.saved << ": the rest of the file still loads";
        EXPECT_EQ(amort_state().label_order, c.loaded) << c.saved;
    }
}

// Old files re-parse their equations: program mode on an equation's program
// must redraw rather than show the stored bitmap.
TEST_F(StateTest, OldFileInProgramModeOnAnEquationRedraws) {
    struct Case {
        const char *file;
        // Only one of the three files expects a redraw, so a load that raised the flag for every
        // file would fail on the other two.
        bool redraws;
    } cases[] = {{"v40_eqn_prgm.vnx", true}, {"v40_eqn_home.vnx", false}, {"v47_empty.vnx", false}};
    for (const Case &c : cases) {
        // Lowered before each load, so a raised flag can only come from the file just read.
        eng_lifecycle_own().redisplay_needed = false;
        const LoadResult r = load(fixture(c.file));
        ASSERT_TRUE(r.ok) << c.file;
        EXPECT_EQ(eng_lifecycle().redisplay_needed, c.redraws) << c.file;
        release_all();
    }
    // Leaves no redraw pending for the tests that run after this one in the same process.
    eng_lifecycle_own().redisplay_needed = false;
}
