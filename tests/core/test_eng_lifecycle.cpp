// Start-up, memory clear, saving and the key events around a held key.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/eng.h"
#include "core/key_state_own.h"
#include "core/program.h"
#include "core/run_loop.h"
#include "core/state.h"
#include "key_fixture.h"
#include "memory/alpha.h"
#include "numbers/base.h"
#include "memory/directory.h"
#include "numbers/mem.h"
#include "memory/variables.h"
#include "host/test_files.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder for the state files of one test.
struct TempDir {
    fs::path path;
    TempDir() {
        // The process id keeps test programs running side by side apart. Within one process the
        // path is the same for each instance, so two of them must not be alive at once: the second
        // would delete the first one's files. Removing the folder first clears what an interrupted
        // run with the same id left.
        path = fs::temp_directory_path() / ("vornak_state_" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
        // A directory iterator gives no particular order. Sorting lets tests index the result:
        // "calc.vnx" comes before any longer name that starts with it.
        std::sort(out.begin(), out.end());
        return out;
    }
};


TEST_F(KeyTest, FirstStartClearsMemoryToTheDefaults) {
    EXPECT_EQ(screen_row_text(0), "Memory Clear");
    EXPECT_EQ(depth(), 4);
    for (int n = 0; n < 4; n++) EXPECT_DOUBLE_EQ(level(n), 0);
    EXPECT_EQ(alpha_register().length, 0);
    ASSERT_NE(dir_home_dir(), nullptr);
    EXPECT_EQ(dir_current(), dir_home_dir());
    EXPECT_EQ(dir_home_dir()->program_count, 1);
    EXPECT_EQ(dir_home_dir()->programs[0].code_length, 2) << "one empty program: END only";
    ASSERT_EQ(dir_home_dir()->variable_count, 1);
    EXPECT_EQ(std::string(dir_home_dir()->variables[0].name, dir_home_dir()->variables[0].length), "REGS");
    // The value is checked for null with a fatal assertion because the rows and columns are read
    // through the pointer next.
    RealMatrixValue *regs = val_as_real_matrix(dir_home_dir()->variables[0].value);
    ASSERT_NE(regs, nullptr);
    EXPECT_EQ(regs->rows, 25);
    EXPECT_EQ(regs->columns, 1);
    for (int f : {26, 28, 29, 32, 37, 40, 56, 60, 78}) EXPECT_TRUE(flag_is_set(f)) << f;
    for (int f : {30, 31, 52, 67, 80}) EXPECT_FALSE(flag_is_set(f)) << f;
    EXPECT_EQ(base_state().word_size, 36);
    EXPECT_EQ(bottom_row(), "x{128}0.0000") << "FIX 4";
}

struct LocaleCase {
    const char *format;
    int date_order;
    bool flag28, flag31, flag67;
};

class MemoryClearLocale : public ::testing::TestWithParam<LocaleCase> {};

// The locale values are set after the reset of the host double and before eng_init, which clears
// memory and derives the flags from them. In the three cases flag 28 is set when the format starts
// with a point, flag 31 goes with date order 1 and flag 67 with date order 2.
TEST_P(MemoryClearLocale, FlagsFollowTheLocale) {
    const LocaleCase &c = GetParam();
    host_double_reset();
    host_double_locale_format = c.format;
    host_double_date_order = c.date_order;
    int rows, cols;
    eng_init(&rows, &cols, 0, nullptr);
    EXPECT_EQ(flag_is_set(28), c.flag28);
    EXPECT_EQ(flag_is_set(31), c.flag31);
    EXPECT_EQ(flag_is_set(67), c.flag67);
    eng_quit();
}

INSTANTIATE_TEST_SUITE_P(Locales, MemoryClearLocale,
                         ::testing::Values(LocaleCase{".", 0, true, false, false},
                                           LocaleCase{",.33", 1, false, true, false},
                                           LocaleCase{".,33", 2, true, false, true}));

TEST(MemoryClear, KeepsTheComputedFlags) {
    host_double_reset();
    int rows, cols;
    eng_init(&rows, &cols, 0, nullptr);
    for (int f : {27, 44, 45, 46, 47, 48, 49, 50, 51, 53, 65, 75}) flag_set(f);
    // Flag 12 is the control: it is set like the others but must be 0 afterwards, which proves
    // that the clear did reach the flags and the listed ones were spared.
    flag_set(12);
    state_memory_clear(0);
    for (int f : {27, 44, 45, 46, 47, 48, 49, 50, 51, 53, 65, 75}) EXPECT_EQ(flag_byte(f), 1) << f;
    EXPECT_EQ(flag_byte(12), 0);
    eng_quit();
}

struct ReasonCase {
    int load_code;
    const char *message;
};

class StartReason : public ::testing::TestWithParam<ReasonCase> {};

// The path names a file that does not exist, inside an existing folder, so the message comes from
// the load code alone. The folder must still be empty after the start.
TEST_P(StartReason, ShowsWhyMemoryWasCleared) {
    TempDir dir;
    std::string path = (dir.path / "missing.vnx").string();
    drv_start(GetParam().load_code, path.c_str());
    EXPECT_EQ(screen_row_text(0), GetParam().message);
    EXPECT_TRUE(dir.names().empty()) << "no file is made";
    drv_stop();
}

INSTANTIATE_TEST_SUITE_P(Codes, StartReason,
                         ::testing::Values(ReasonCase{0, "Memory Clear"},
                                           ReasonCase{1, "Memory Clear"},   // expected, but missing
                                           ReasonCase{2, "State File Corrupt"}));

// What start-up does with the file it finds: loaded and given its name back,
// or memory cleared with the reason and the file kept under another name.
TEST(StartUp, ABadFileIsKeptAsCorruptAndMemoryIsCleared) {
    TempDir dir;
    fs::path path = dir.path / "calc.vnx";
    test_write_file(path, "state bytes");
    host_double_date = 20250317;
    drv_start(1, path.string().c_str());
    EXPECT_EQ(screen_row_text(0), "State File Corrupt");
    ASSERT_EQ(dir.names().size(), 1u);
    const std::string kept = dir.names()[0];
    // rfind with start position 0 can match only at the beginning, so this is a prefix test: the
    // original name stays in front and the suffix is added after it.
    EXPECT_EQ(kept.rfind("calc.vnx.", 0), 0u) << kept;
    EXPECT_EQ(kept.substr(kept.size() - 8), ".corrupt") << kept;
    EXPECT_EQ(test_read_file(dir.path / kept), "state bytes") << "the user's file is never overwritten";
    drv_stop();
}

// The file holds the four magic bytes and nothing after them. That counts as a state never saved,
// so there is no corruption message and no renaming, unlike a file with even one byte more.
TEST(StartUp, AFileHoldingOnlyTheMagicClearsMemoryAndKeepsItsName) {
    TempDir dir;
    fs::path path = dir.path / "calc.vnx";
    test_write_file(path, "knVr");
    drv_start(1, path.string().c_str());
    EXPECT_EQ(screen_row_text(0), "Memory Clear");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"calc.vnx"});
    drv_stop();
}

// One to three bytes after the magic are a damaged version, not a state
// that was never saved.
TEST(StartUp, AFileCutShortInItsVersionIsKeptAsCorrupt) {
    for (int extra = 1; extra <= 3; extra++) {
        TempDir dir;
        fs::path path = dir.path / "calc.vnx";
        // The length is passed explicitly because the bytes include zeros, at which a plain C
        // string would end. With extra equal to 3 the file is seven bytes long, one short of the
        // magic and a four-byte version.
        const std::string bytes = std::string("knVr") + std::string("\x2f\0\0", static_cast<size_t>(extra));
        test_write_file(path, bytes);
        drv_start(1, path.string().c_str());
        EXPECT_EQ(screen_row_text(0), "State File Corrupt") << extra;
        ASSERT_EQ(dir.names().size(), 1u) << extra;
        const std::string kept = dir.names()[0];
        EXPECT_EQ(kept.substr(kept.size() - 8), ".corrupt") << kept;
        EXPECT_EQ(test_read_file(dir.path / kept), bytes);
        drv_stop();
    }
}

// A sound state that cannot be loaded for want of memory (each allocation
// of the start failing in turn) is never called corrupt: it stays at its
// path, whole, and the next save keeps it under its set-aside name instead
// of writing over it.
TEST(StartUp, AStateTooLargeForTheMemoryStaysWhereItIs) {
    TempDir dir;
    fs::path path = dir.path / "calc.vnx";
    drv_start();
    drv_keys("42");
    eng_save_state(path.string().c_str());
    drv_stop();
    const std::string bytes = test_read_file(path);
    int refused = 0;
    // Each pass starts the engine with the n-th allocation refused. If a start makes 10
    // allocations, passes 1 to 10 each refuse one and pass 11 counts 10 calls, fewer than n, so
    // nothing was refused and the sweep is complete.
    for (long n = 1;; n++) {
        mem_fail_at(n);
        drv_start(1, path.string().c_str());
        // The count is read straight after the start, before the failure is switched off, so that
        // it covers the start only and can be compared with n.
        const long calls = mem_alloc_calls();
        mem_fail_at(0);
        const std::string shown = screen_row_text(0);
        EXPECT_NE(shown, "State File Corrupt") << "allocation " << n;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"calc.vnx"}) << "allocation " << n;
        EXPECT_EQ(test_read_file(path), bytes) << "allocation " << n;
        // Not every refused allocation has to end in this message, so the host message is required
        // only when the screen reports it. The checks above, that the file keeps its name and
        // bytes, hold for every pass.
        if (shown == "Insufficient Memory") {
            refused++;
            ASSERT_EQ(host_double_messages.size(), 1u);
            EXPECT_NE(host_double_messages[0].find("\"" + path.string() + "\""), std::string::npos)
                << host_double_messages[0];
        }
        drv_stop();
        // The engine is stopped before this test, so neither leaving the loop nor the limit below
        // leaves a started engine behind.
        if (calls < n) break;
        ASSERT_LT(n, 5000);
    }
    // Without this the sweep could pass although no refusal had ever led to the message, and the
    // checks inside the branch would never have run.
    EXPECT_GT(refused, 0);

    // Refused once more, then saved: the refused file is kept beside the new one.
    for (long n = 1; n < 5000; n++) {
        mem_fail_at(n);
        drv_start(1, path.string().c_str());
        mem_fail_at(0);
        // Leaving here skips drv_stop on purpose: the save below must happen in the same session
        // that refused the file, since that session is the one that has to set it aside.
        if (screen_row_text(0) == "Insufficient Memory") break;
        drv_stop();
    }
    ASSERT_EQ(screen_row_text(0), "Insufficient Memory");
    // The text is copied before the save so that the set-aside name it announced can be compared
    // with the name the save really used.
    const std::string message = host_double_messages.at(0);
    eng_save_state(path.string().c_str());
    drv_stop();
    const std::vector<std::string> names = dir.names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "calc.vnx");
    EXPECT_EQ(names[1].substr(names[1].size() - 10), ".set_aside");
    // The old state must survive byte for byte under the new name, while the original path
    // receives the state of the cleared calculator.
    EXPECT_EQ(test_read_file(dir.path / names[1]), bytes);
    EXPECT_NE(message.find("\"" + (dir.path / names[1]).string() + "\""), std::string::npos) << message;
    EXPECT_NE(test_read_file(path), bytes) << "the new state";
}

// All four version bytes are present here, in the machine's own byte order, so the file is not cut
// short. Version 48 must be told apart from damage: another message and another suffix, with the
// file kept just the same.
TEST(StartUp, AFileOfALaterVersionIsKeptAsTooNew) {
    TempDir dir;
    fs::path path = dir.path / "calc.vnx";
    std::string bytes = "knVr";
    const int32_t version = 48;
    bytes.append(reinterpret_cast<const char *>(&version), sizeof version);
    test_write_file(path, bytes);
    drv_start(1, path.string().c_str());
    EXPECT_EQ(screen_row_text(0), "State File Too New");
    ASSERT_EQ(dir.names().size(), 1u);
    const std::string kept = dir.names()[0];
    EXPECT_EQ(kept.substr(kept.size() - 8), ".too_new") << kept;
    drv_stop();
}

TEST(StartUp, WhatWasSavedIsThereAtTheNextStart) {
    TempDir dir;
    fs::path path = dir.path / "calc.vnx";
    drv_start();
    // No key follows the 2, so the save happens right after its last digit. The 2 must still come
    // back in X, with 1.5 above it in Y.
    drv_keys("1.5 ENTER 2");
    eng_save_state(path.string().c_str());
    drv_stop();
    ASSERT_TRUE(fs::exists(path));
    drv_start(1, path.string().c_str());
    // Fatal, because Y is read below and exists only when the top index is at least 1, that is,
    // with two levels on the stack.
    ASSERT_GE(stack_top_index(), 1);
    EXPECT_DOUBLE_EQ(real_to_double(val_as_real(stack_x())->x), 2);
    EXPECT_DOUBLE_EQ(real_to_double(val_as_real(stack_y())->x), 1.5);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"calc.vnx"}) << "renamed back after a good load";
    drv_stop();
}

TEST(StartUp, FirstDisplaySendsEveryAnnunciator) {
    drv_start();
    EXPECT_GE(host_double_annunciator_calls, 1);
    // An entry still at -1 would be an annunciator that the first display never sent.
    for (int i = 0; i < 6; i++) EXPECT_NE(host_double_annunciators[i], -1) << i;
    EXPECT_EQ(host_double_skin_mode, 0);
    drv_stop();
}

// The lifecycle's record through a start, the first repaint, a redraw
// request, a save, a start that loads, and quit; no file operation leaves
// the state file's stream or its shared bodies behind.
TEST(StartUp, TheLifecycleRecordFollowsStartRepaintSaveAndQuit) {
    // The engine functions are called directly so that each stage can be seen: init_state is 1
    // after eng_init, 2 after the first repaint and 0 after eng_quit. The redisplay flag is raised
    // by a memory clear or a request and lowered by the repaint that serves it.
    TempDir dir;
    const fs::path path = dir.path / "calc.vnx";
    host_double_reset();
    int rows = 0, cols = 0;
    eng_init(&rows, &cols, 0, nullptr);
    EXPECT_EQ(eng_lifecycle().init_state, 1);
    EXPECT_TRUE(eng_lifecycle().redisplay_needed) << "a cleared memory is drawn whole";
    EXPECT_EQ(state_session().stream, nullptr);
    eng_repaint(rows, cols, 0);
    EXPECT_EQ(eng_lifecycle().init_state, 2);
    EXPECT_FALSE(eng_lifecycle().redisplay_needed);
    eng_request_redisplay();
    EXPECT_TRUE(eng_lifecycle().redisplay_needed);
    eng_repaint(rows, cols, -1);
    EXPECT_FALSE(eng_lifecycle().redisplay_needed);

    eng_save_state(path.string().c_str());
    EXPECT_TRUE(host_double_messages.empty());
    // The session record outlives the save, so a stream or a shared table left in it would still
    // be there for the next file operation.
    EXPECT_EQ(state_session().stream, nullptr);
    EXPECT_FALSE(state_session().saving);
    EXPECT_EQ(state_session().shared.entries, nullptr);
    EXPECT_EQ(state_session().shared.count, 0);
    eng_quit();
    EXPECT_EQ(eng_lifecycle().init_state, 0);

    eng_init(&rows, &cols, 1, path.string().c_str());
    EXPECT_EQ(eng_lifecycle().init_state, 1);
    EXPECT_FALSE(eng_lifecycle().redisplay_needed) << "a loaded state shows its own display";
    EXPECT_TRUE(eng_lifecycle().unloaded_path.empty());
    EXPECT_EQ(state_session().stream, nullptr);
    EXPECT_EQ(state_session().shared.entries, nullptr);
    EXPECT_EQ(state_session().version, STATE_VERSION_CURRENT);
    // The file was written by this same build, so the number format recorded on loading must be
    // the build's own.
    EXPECT_EQ(state_session().file_decimal, !VORNAK_BINARY);
    eng_quit();
    EXPECT_EQ(eng_lifecycle().init_state, 0);
}

TEST(Save, WritesUnderACrashNameAndReplacesTheOldFile) {
    TempDir dir;
    fs::path path = dir.path / "calc.vnx";
    test_write_file(path, "old state");
    drv_start();
    eng_save_state(path.string().c_str());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"calc.vnx"}) << "the crash file was renamed over it";
    EXPECT_NE(test_read_file(path), "old state");
    EXPECT_TRUE(host_double_messages.empty());
    drv_stop();
}

TEST(Save, AFileThatCannotBeCreatedIsReported) {
    TempDir dir;
    // The parent folder is missing, so no file can be opened there. The empty listing below also
    // shows that the save does not create the folder.
    fs::path path = dir.path / "no_such_folder" / "calc.vnx";
    drv_start();
    eng_save_state(path.string().c_str());
    EXPECT_EQ(host_double_messages.size(), 1u);
    EXPECT_TRUE(dir.names().empty());
    drv_stop();
}

TEST(Save, AFailedReplaceIsReportedAndLeavesTheOldStateInPlace) {
    TempDir dir;
    fs::path path = dir.path / "calc.vnx";
    fs::create_directories(path / "inside");   // a non-empty folder cannot be replaced by a file
    drv_start();
    eng_save_state(path.string().c_str());
    // Exactly one message is expected, and the folder standing at the path must keep its contents.
    EXPECT_EQ(host_double_messages.size(), 1u);
    EXPECT_TRUE(fs::is_directory(path / "inside"));
    drv_stop();
}

TEST(Save, TheCrashNameCarriesDateAndTime) {
    TempDir dir;
    fs::path path = dir.path / "calc.vnx";
    // The non-empty folder makes the final replace fail, which leaves the crash file on disk where
    // its name can be checked.
    fs::create_directories(path / "inside");
    drv_start();
    host_double_date = 20250317;
    // The time has only seven digits, and the name pads it to eight: 9050123 becomes 09050123 and
    // follows the date 20250317 directly. Unpadded, names would differ in length before and after
    // ten o'clock.
    host_double_time = 9050123;
    eng_save_state(path.string().c_str());
    EXPECT_TRUE(fs::exists(dir.path / "calc.vnx.2025031709050123.crash")) << "left behind after the failure";
    drv_stop();
}

// ---- holding a key -----------------------------------------------------------------------------------
TEST_F(KeyTest, HoldingAKeyShowsItsNameThenCancelsIt) {
    drv_press(drv_key_code("SIN"));
    drv_hold(250);
    EXPECT_EQ(screen_row_text(0), "SIN") << "the held command's name on top";
    // The holds add up: 250 ms and then 1750 ms make 2000 ms. The cancelled state stays pending
    // until the key is released, so that the release runs nothing.
    drv_hold(1750);
    EXPECT_EQ(screen_row_text(0), "NULL");
    EXPECT_EQ(key_pending().command, PENDING_CANCELLED);
    drv_release();
    EXPECT_EQ(sin_calls, 0) << "nothing is computed";
    EXPECT_EQ(bottom_row(), "x{128}0.0000");
}

TEST_F(KeyTest, AShortPressRunsTheCommandOnKeyUp) {
    drv_press(drv_key_code("SIN"));
    drv_hold(100);
    EXPECT_EQ(sin_calls, 0);
    drv_release();
    EXPECT_EQ(sin_calls, 1);
    EXPECT_EQ(key_pending().command, PENDING_NONE);
}

TEST_F(KeyTest, AMacroNamingACommandSendsItsKeyCode) {
    // Command 3 is bound to the counting double, so a rise in sin_calls shows that the name RDN
    // was resolved to that command and run.
    const CommandBinding rdn = {3, test_sin};
    ASSERT_TRUE(command_bind_handlers(&rdn, 1));
    drv_macro("RDN");
    EXPECT_EQ(sin_calls, 1);
    size_t tones = host_double_tones.size();
    drv_macro("NOSUCH");
    EXPECT_EQ(host_double_tones.size(), tones + 1) << "an unknown name beeps";
    EXPECT_EQ(sin_calls, 1);
}

TEST_F(KeyTest, ATypedCharacterOutsideAnAlphaMenuIsDroppedSilently) {
    size_t tones = host_double_tones.size();
    drv_type("a");
    EXPECT_EQ(host_double_tones.size(), tones);
    bool enqueued;
    int repeat;
    // Unicode ends at 0x10FFFF, so this is the first code past it. It beeps, whereas the valid
    // letter above was dropped without a tone.
    eng_keydown(1024 + 0x110000, &enqueued, &repeat);   // beyond Unicode
    EXPECT_EQ(host_double_tones.size(), tones + 1);
}

// The engine header's key codes: 2048 + n is command n (a skin macro), the
// codes past the command table are typed characters again.
TEST_F(KeyTest, CommandKeysPassThroughKeydown) {
    struct { int key; int calls; } cases[] = {
        {2048 + 12, 1},          // command 12, bound to the counting double
        {2048 + CMD_COUNT, 0},   // past the table: a typed character, dropped outside ALPHA
        {2048 + 0x10000, 0},
    };
    for (const auto &c : cases) {
        sin_calls = 0;
        bool enqueued;
        int repeat;
        eng_keydown(c.key, &enqueued, &repeat);
        // The release follows at once, so a command that waits for key-up has also run before the
        // calls are counted and nothing may remain pending.
        eng_keyup();
        EXPECT_EQ(sin_calls, c.calls) << c.key;
        EXPECT_EQ(key_pending().command, PENDING_NONE) << c.key;
    }
}

// ---- display-size commands from the keyboard -----------------------------------------------------------
ErrorCode size_ok(CommandArg *) { return E_NONE; }
ErrorCode size_bad(CommandArg *) { return E_INVALID_DATA; }

// Success leaves the message pending under a timer of 2000 ms; advancing the clock by just that
// much fires it and clears the pending command.
TEST_F(KeyTest, ADisplaySizeCommandKeepsItsMessageUntilTimeout3) {
    const CommandBinding row_plus = {514, size_ok};
    ASSERT_TRUE(command_bind_handlers(&row_plus, 1));
    drv_command(514);
    EXPECT_EQ(key_pending().command, PENDING_MSG_TIMED);
    EXPECT_EQ(host_double_timeout3_ms, 2000);
    drv_advance(2000);
    EXPECT_EQ(key_pending().command, PENDING_NONE);
}

TEST_F(KeyTest, AFailingDisplaySizeCommandShowsItsError) {
    const CommandBinding row_plus = {514, size_bad};
    ASSERT_TRUE(command_bind_handlers(&row_plus, 1));
    drv_command(514);
    EXPECT_EQ(key_pending().command, PENDING_NONE);
    // -1 means that no timeout was asked for: on failure the error takes the top row and no timed
    // message is left pending.
    EXPECT_EQ(host_double_timeout3_ms, -1);
    EXPECT_EQ(screen_row_text(0), "Invalid Data");
}

// ---- Clear All and GETKEY ---------------------------------------------------------------------------------
TEST_F(KeyTest, OnlyTheFirstMenuKeyAnswersClearAll) {
    // Key 1 confirms only without shift. Shifted it gives CMD_NULL, as does key 10, while key 33
    // gives the cancelled state.
    struct { bool shift; int key; int pending; } answers[] = {
        {false, 1, CMD_CLALL}, {true, 1, CMD_NULL}, {false, 33, PENDING_CANCELLED}, {false, 10, CMD_NULL}};
    for (const auto &a : answers) {
        // Any answer ends the question, right or wrong, so the flag has to be raised again for
        // each row.
        key_flags_own().confirm_clear_all = true;
        int ignored;
        key_dispatch_keydown(a.key, a.shift, &ignored);
        EXPECT_EQ(key_pending().command, a.pending) << a.key << (a.shift ? " shifted" : "");
        EXPECT_FALSE(key_flags().confirm_clear_all);
        keys_set_pending(PENDING_NONE);
    }
}

TEST_F(KeyTest, GetkeyPushesTheKeyCode) {
    // A shifted key is pushed as its code plus 37, so 33 gives 70. Command 226 is pushed as 55,
    // the key it sits on. In getkey1 mode shifted 33 no longer stops the program, but key 36 still
    // does.
    struct { bool shift; int key; bool getkey1; double pushed; bool stops; } cases[] = {
        {true, 33, false, 70, true}, {true, 33, true, 70, false}, {false, 36, true, 36, true},
        {false, 12, false, 12, false}, {false, 2048 + 226, false, 55, false}};
    for (const auto &c : cases) {
        eng_set_running(true);
        run_start_getkey();
        key_flags_own().getkey1_mode = c.getkey1;
        int ignored;
        key_dispatch_keydown(c.key, c.shift, &ignored);
        EXPECT_DOUBLE_EQ(x(), c.pushed) << c.key;
        EXPECT_EQ(exec_program_running(), !c.stops) << c.key;
        EXPECT_FALSE(run_state().getkey_waiting);
        eng_set_running(false);
    }
}

TEST_F(KeyTest, AMacroCommandWithoutAKeyKeepsGetkeyWaiting) {
    eng_set_running(true);
    run_start_getkey();
    int ignored;
    // Command 300 has no key, so there is no code to push and the wait goes on. A wait left open
    // would reach later code, which is why the test ends it itself.
    key_dispatch_keydown(2048 + 300, false, &ignored);
    EXPECT_TRUE(run_state().getkey_waiting);
    eng_set_running(false);
    run_end_getkey();
}

TEST(KeyTable, CommandsMapBackToTheirKeys) {
    EXPECT_EQ(key_command_to_key(183), 70) << "OFF";
    EXPECT_EQ(key_command_to_key(226), 55) << "BST";
    EXPECT_EQ(key_command_to_key(1), 13) << "ENTER";
    // 0 is the answer for a command that is on no key, so it cannot be taken for a key code.
    EXPECT_EQ(key_command_to_key(300), 0);
}

}  // namespace
