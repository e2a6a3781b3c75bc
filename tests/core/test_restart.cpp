// Restarts: what a save leaves on the disk and what the next start makes of
// it — folders that cannot be written, loads cut short, partial saves, the
// display size, and equations that only program steps hold.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/clipboard.h"
#include "core/command_numbers.h"
#include "core/eng.h"
#include "core/fresh_process.h"
#include "core/program.h"
#include "core/program_code.h"
#include "core/rawprog.h"
#include "core/state.h"
#include "display/disp_geometry_commands.h"
#include "equations/eqn_data.h"
#include "host/test_files.h"
#include "key_fixture.h"
#include "display/menu_key_reader.h"
#include "display/menu_levels.h"
#include "display/menus.h"
#include "memory/directory.h"
#include "memory/variables.h"
#include "display/disp_own.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path path;
    Folder() {
        static int made = 0;
        path = fs::temp_directory_path() / ("vornak_restart_" + std::to_string(::getpid()) + "_" + std::to_string(made++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(path);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};


double x_value() { return real_to_double(val_as_real(stack_x())->x); }

// A calculator with 42 in X saved at path.
void save_42(const fs::path &path) {
    drv_start();
    drv_keys("42");
    eng_save_state(path.string().c_str());
    drv_stop();
}

// ---- reading the state file -----------------------------------------------------------
// A state whose crash name cannot be made (the folder is read-only, or the
// name would be too long) is read where it is.
TEST(Restart, AStateThatCannotBeRenamedIsLoadedInPlace) {
    Folder dir;
    const std::string name = std::string(240, 's') + ".vnx";   // + ".<stamp>.crash" exceeds a file name
    save_42(dir.path / "short.vnx");
    fs::rename(dir.path / "short.vnx", dir.path / name);
    const std::string bytes = test_read_file(dir.path / name);
    drv_start(1, (dir.path / name).string().c_str());
    EXPECT_NE(screen_row_text(0), "Memory Clear");
    ASSERT_GE(stack_top_index(), 0);
    EXPECT_DOUBLE_EQ(x_value(), 42);
    EXPECT_EQ(dir.names(), std::vector<std::string>{name});
    EXPECT_EQ(test_read_file(dir.path / name), bytes);
    drv_stop();

    // A read-only folder.  Permissions do not hold back the superuser (and CI
    // runs as root): the start runs in a child that leaves root first.
    save_42(dir.path / "calc.vnx");
    const fs::perms read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir.path / "calc.vnx", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.path, read_only);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        if (::access(dir.path.c_str(), W_OK) == 0) ::_exit(4);
        drv_start(1, (dir.path / "calc.vnx").string().c_str());
        ::_exit(stack_top_index() >= 0 && x_value() == 42 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "a read-only folder (3: could not leave root, 4: the folder was writable, 1: 42 was not loaded)";
    fs::permissions(dir.path, fs::perms::owner_all);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"calc.vnx", name}));
}

// A calculator with an equation in Y and 42 in X saved at path: its load
// parses the equation, where a test can cut it short.
void save_42_with_equation(const fs::path &path) {
    drv_start();
    int error_pos;
    ASSERT_EQ(stack_push(val_new_equation("A+B", 3, false, &error_pos)), E_NONE);
    drv_keys("42");
    eng_save_state(path.string().c_str());
    drv_stop();
}

// A start killed in the middle of loading the state at path, in a child
// process: what it leaves on the disk is what a kill during start-up leaves.
void start_killed_while_loading(const fs::path &path) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        eqn_parse_hook = [] { _exit(9); };
        drv_start(1, path.string().c_str());
        _exit(0);   // the load never got to the equation
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9) << "the child was to die while loading";
}

// A load that was cut short leaves the state under its crash name; the next
// start loads it once more, and a sound state comes back whole.
TEST(Restart, AStateWhoseLoadWasCutShortIsLoadedOnceMore) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    save_42_with_equation(path);
    const std::string bytes = test_read_file(path);
    start_killed_while_loading(path);
    ASSERT_EQ(dir.names().size(), 1u);
    EXPECT_EQ(dir.names()[0].substr(dir.names()[0].size() - 6), ".crash");
    drv_start(1, path.string().c_str());
    EXPECT_NE(screen_row_text(0), "Memory Clear");
    ASSERT_GE(stack_top_index(), 1);
    EXPECT_DOUBLE_EQ(x_value(), 42);
    EXPECT_TRUE(host_double_messages.empty());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"calc.vnx"});
    EXPECT_EQ(test_read_file(path), bytes);
    drv_stop();
}

// When that second load is cut short too, the start after it clears memory
// and says where the state went; the next save keeps the set-aside state.
TEST(Restart, AStateWhoseSecondLoadIsCutShortIsSetAsideAndReported) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    save_42_with_equation(path);
    const std::string bytes = test_read_file(path);
    start_killed_while_loading(path);
    start_killed_while_loading(path);
    const std::vector<std::string> left = dir.names();
    ASSERT_EQ(left.size(), 1u);
    const fs::path aside = dir.path / left[0];
    EXPECT_EQ(left[0].substr(left[0].size() - 10), ".set_aside");
    drv_start(1, path.string().c_str());
    EXPECT_EQ(screen_row_text(0), "Memory Clear");
    ASSERT_EQ(host_double_messages.size(), 1u);
    EXPECT_EQ(host_double_messages[0],
              "The previous state could not be loaded and was set aside as \"" + aside.string() + "\".");
    EXPECT_EQ(test_read_file(aside), bytes) << "the user's state is kept whole";
    // The next save cleans up partial saves but leaves the set-aside state.
    eng_save_state(path.string().c_str());
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"calc.vnx", left[0]}));
    drv_stop();
    drv_start(1, path.string().c_str());
    EXPECT_TRUE(host_double_messages.empty()) << "told once";
    drv_stop();
}

// A crash file that cannot be given its set-aside name (a folder the user
// may not write) is not retried at every start: it is reported where it is.
// The start runs in a child, as an unprivileged user when the test runs as
// the superuser, whom permissions do not hold back.
TEST(Restart, ACrashFileThatCannotBeRenamedIsReportedNotRetried) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    save_42(path);
    const fs::path crash = dir.path / "calc.vnx.2025031709050123.crash";
    fs::rename(path, crash);
    const bool root = ::geteuid() == 0;
    if (!root) fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string expected = "The previous state could not be loaded and was set aside as \"" + crash.string() + "\".";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        drv_start(1, path.string().c_str());
        const bool cleared = screen_row_text(0) == "Memory Clear";
        const bool told = host_double_messages.size() == 1 && host_double_messages[0] == expected;
        drv_stop();
        _exit(cleared && told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(dir.path, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "cleared and told once (126: no unprivileged user)";
    EXPECT_EQ(dir.names(), std::vector<std::string>{crash.filename().string()});
}

TEST(Restart, ASuccessfulSaveRemovesPartialSavesOfThatState) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    save_42(path);
    for (const char *name : {"calc.vnx.2025010100000000.crash", "calc.vnx.2025010200000000.crash",
                             "other.vnx.2025010100000000.crash", "calc.vnx.notes.crash",
                             "calc.vnx.2025010100000000.corrupt"})
        test_write_file(dir.path / name, "partial");
    drv_start(1, path.string().c_str());
    EXPECT_TRUE(host_double_messages.empty()) << "the state file is there: nothing was set aside";
    eng_save_state(path.string().c_str());
    drv_stop();
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"calc.vnx", "calc.vnx.2025010100000000.corrupt",
                                                     "calc.vnx.notes.crash", "other.vnx.2025010100000000.crash"}));
}

TEST(Restart, AFailedSaveKeepsThePartialFiles) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    fs::create_directories(path / "inside");   // cannot be replaced by a file
    test_write_file(dir.path / "calc.vnx.2025010100000000.crash", "partial");
    drv_start();
    eng_save_state(path.string().c_str());
    drv_stop();
    EXPECT_TRUE(fs::exists(dir.path / "calc.vnx.2025010100000000.crash"));
}

// ---- a save that lasts a power cut ---------------------------------------------------------
struct SyncCall {
    bool regular;   // the file (true) or its folder
    bool renamed;   // the state file already has its name
};
std::vector<SyncCall> sync_calls;
std::string sync_watched;

int record_sync(int fd) {
    struct stat st{};
    ::fstat(fd, &st);
    sync_calls.push_back(SyncCall{S_ISREG(st.st_mode), fs::exists(sync_watched)});
    return 0;
}

TEST(Restart, TheFileIsSyncedBeforeItsRenameAndTheFolderAfter) {
    Folder dir;
    sync_watched = (dir.path / "calc.vnx").string();
    sync_calls.clear();
    drv_start();
    int (*saved)(int) = state_fsync;
    state_fsync = record_sync;
    eng_save_state(sync_watched.c_str());
    state_fsync = saved;
    drv_stop();
    ASSERT_EQ(sync_calls.size(), 2u);
    EXPECT_TRUE(sync_calls[0].regular);
    EXPECT_FALSE(sync_calls[0].renamed);
    EXPECT_FALSE(sync_calls[1].regular);
    EXPECT_TRUE(sync_calls[1].renamed);
}

int failing_sync(int) { return -1; }

TEST(Restart, AFailedSyncIsAFailedSave) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    test_write_file(path, "old state");
    drv_start();
    int (*saved)(int) = state_fsync;
    state_fsync = failing_sync;
    eng_save_state(path.string().c_str());
    state_fsync = saved;
    EXPECT_EQ(host_double_messages.size(), 1u);
    EXPECT_EQ(test_read_file(path), "old state");
    drv_stop();
}

// ---- the display size ---------------------------------------------------------------------
struct SizeCase {
    int rows, cols;
};

class RestartSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RestartSize, TheRequestedDisplaySizeComesBack) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    const SizeCase c = GetParam();
    drv_start();
    disp_screen_own().req_rows = c.rows;
    disp_screen_own().req_cols = c.cols;
    eng_repaint(c.rows, c.cols, -1);   // the front end's answer to the request
    eng_save_state(path.string().c_str());
    drv_stop();
    for (int start = 0; start < 2; start++) {   // and again after a second save
        host_double_reset();
        int rows = 0, cols = 0;
        eng_init(&rows, &cols, 1, path.string().c_str());
        EXPECT_EQ(rows, c.rows) << start;
        EXPECT_EQ(cols, c.cols) << start;
        eng_repaint(rows, cols, 0);
        eng_power_cycle();
        EXPECT_NE(screen_row_text(0), "State File Corrupt");
        EXPECT_EQ(disp_screen().rows, c.rows);
        EXPECT_EQ(disp_screen().cols, c.cols);
        eng_save_state(path.string().c_str());
        drv_stop();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RestartSize,
                         ::testing::Values(SizeCase{8, 22}, SizeCase{10, 40}, SizeCase{2, 257},
                                           SizeCase{99, 999}));

TEST(Restart, ARowAddedByTheKeyboardIsKeptAcrossARestart) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    drv_start();
    disp_step_req_rows(1);
    EXPECT_EQ(host_double_resize_rows, 9);
    eng_repaint(9, 22, -1);
    eng_save_state(path.string().c_str());
    drv_stop();
    host_double_reset();
    int rows = 0, cols = 0;
    eng_init(&rows, &cols, 1, path.string().c_str());
    EXPECT_EQ(rows, 9);
    EXPECT_EQ(cols, 22);
    eng_quit();
}

TEST(Restart, AMemoryClearAsksForTheDefaultSize) {
    drv_start();
    disp_screen_own().req_rows = 20;
    drv_stop();
    host_double_reset();
    int rows = 0, cols = 0;
    eng_init(&rows, &cols, 0, nullptr);
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(cols, 22);
    eng_quit();
}

// ---- an entry open across a restart -------------------------------------------------------------
// A number typed in program mode moved the insertion point behind the
// current line; backspacing its last digit after a restart goes back to the
// line before, as it does without one.
TEST(Restart, BackspacingANumberTypedBeforeARestartReturnsToItsLine) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    drv_start();
    drv_keys("S:R/S 1 ENTER 2 ENTER");
    const int line = prog_offset_to_line(prog_state().pos.offset);
    ASSERT_GT(line, 1);
    drv_keys("7");
    ASSERT_NE(number_entry().mode, 0);
    eng_save_state(path.string().c_str());
    drv_stop();
    drv_start();   // another session meanwhile: an entry at line 0
    drv_keys("S:R/S 5 BSP");
    drv_stop();
    drv_start(1, path.string().c_str());
    ASSERT_NE(number_entry().mode, 0) << "the entry survives the restart";
    drv_keys("BSP");
    EXPECT_EQ(number_entry().mode, 0);
    EXPECT_EQ(prog_offset_to_line(prog_state().pos.offset), line);
    drv_stop();
}

// With flag 11 set, power-on runs the program: a prompt left open by the
// saved session is ended first, so digits typed afterwards are a number.
TEST(Restart, AnOpenPromptDoesNotOutliveTheAutomaticRunAtPowerOn) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    for (bool program_mode : {false, true}) {
        drv_start();
        if (program_mode) drv_keys("S:R/S");
        drv_keys("K7");
        ASSERT_TRUE(arg_entry().active);
        flag_set(11);
        eng_save_state(path.string().c_str());
        drv_stop();
        drv_start(1, path.string().c_str());
        EXPECT_FALSE(arg_entry().active) << program_mode;
        EXPECT_FALSE(flag_is_set(11));
        EXPECT_FALSE(flag_is_set(FLAG_PROGRAM_MODE));
        drv_keys("5");
        EXPECT_NE(number_entry().mode, 0) << program_mode;
        EXPECT_DOUBLE_EQ(x_value(), 5) << program_mode;
        drv_stop();
    }
}

// ---- equations held by program steps ---------------------------------------------------------
// The slot named by the first embedded-equation step of a HOME program, or -1.
int embedded_slot(const Directory *d = dir_home_dir()) {
    for (int i = 0; i < d->program_count; i++) {
        const ProgramEntry &e = d->programs[i];
        for (int at = 0; e.code != nullptr && at + 2 <= e.code_length && !prog_code_is_end(e.code + at);
             at += prog_code_line_length(e.code + at))
            if (prog_code_command(e.code + at) == CMD_EMBEDDED_EQN) return prog_code_number(e.code + at);
    }
    return -1;
}

TEST(Restart, AnEquationStepOfAnImportedProgramSurvivesRestarts) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    const fs::path raw = dir.path / "eq.raw";
    // One step, then an embedded equation "A+B" announced by the raw file, END.
    std::string bytes = "\x59";
    bytes += std::string("\xF6\xA7\x76\xFF\xFF\xFF\xFF\xF5\xA7" "AA+B", 13);
    bytes += std::string("\xC0\x00\x0D", 3);
    test_write_file(raw, bytes);
    drv_start();
    rawprog_import(0, raw.string().c_str());
    ASSERT_GE(embedded_slot(), 0) << "imported";
    eng_save_state(path.string().c_str());
    drv_stop();
    for (int start = 0; start < 2; start++) {
        drv_start(1, path.string().c_str());
        const int slot = embedded_slot();
        ASSERT_GE(slot, 0) << start;
        ASSERT_LT(slot, dir_equations_dir()->program_capacity);
        const EqnRecord *r = dir_equations_dir()->programs[slot].equation;
        ASSERT_NE(r, nullptr) << "the step still has its equation after start " << start;
        EXPECT_EQ(std::string(r->text, r->text_length), "A+B");
        EXPECT_EQ(r->refcount, 1) << "held by the one step";
        eng_save_state(path.string().c_str());
        drv_stop();
    }
}

void held_equation_survives_restarts(bool inner_first);

// An equation that only a step of another equation's program holds is
// still there after a restart, and still held once: made before the other
// one (its record comes first in the file) and after it.
TEST(Restart, AnEquationHeldByAnotherEquationsProgramSurvivesRestarts) {
    for (bool inner_first : {true, false}) {
        SCOPED_TRACE(inner_first ? "the held equation made first" : "the holder made first");
        held_equation_survives_restarts(inner_first);
    }
}

void held_equation_survives_restarts(bool inner_first) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    drv_start();
    int pos = -1;
    EquationValue *inner = inner_first ? val_new_equation("B*2", 3, false, &pos) : nullptr;
    EquationValue *outer = val_new_equation("A+1", 3, false, &pos);
    if (!inner_first) inner = val_new_equation("B*2", 3, false, &pos);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    const int outer_slot = outer->eqn->slot, inner_slot = inner->eqn->slot;
    ASSERT_EQ(var_store("EQ", 2, outer, false, false), E_NONE);
    // The outer equation's program gets a step naming the inner one; then
    // the step is all that holds it.
    prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, outer_slot, -1});
    CommandArg step;
    step.kind = AK_NUMBER;
    step.payload.num = inner_slot;
    int at = -1;
    ASSERT_TRUE(prog_insert_step_after(&at, CMD_EMBEDDED_EQN, &step, nullptr));
    prog_set_position(ProgramPosition{DIR_HOME_ID, 0, -1});
    val_free(inner);
    ASSERT_NE(dir_equations_dir()->programs[inner_slot].equation, nullptr);
    ASSERT_EQ(dir_equations_dir()->programs[inner_slot].equation->refcount, 1);
    eng_save_state(path.string().c_str());
    drv_stop();
    for (int start = 0; start < 2; start++) {
        SCOPED_TRACE(start);
        drv_start(1, path.string().c_str());
        ASSERT_NE(screen_row_text(0), "State File Corrupt");
        const int slot = embedded_slot(dir_equations_dir());
        ASSERT_GE(slot, 0) << "the step is gone";
        ASSERT_LT(slot, dir_equations_dir()->program_capacity);
        const EqnRecord *r = dir_equations_dir()->programs[slot].equation;
        ASSERT_NE(r, nullptr) << "the equation the step names is gone";
        EXPECT_EQ(std::string(r->text, static_cast<size_t>(r->text_length)), "B*2");
        EXPECT_EQ(r->refcount, 1) << "held by the one step";
        ASSERT_NE(dir_equations_dir()->programs[outer_slot].equation, nullptr);
        EXPECT_EQ(dir_equations_dir()->programs[outer_slot].equation->refcount, 1) << "held by EQ";
        eng_save_state(path.string().c_str());
        drv_stop();
    }
}

// A step of an equation's program naming a slot the file holds no equation
// for loads as the text of a missing equation, not as a step into nothing.
TEST(Restart, AnEquationStepNamingNoEquationLoadsAsText) {
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    drv_start();
    int pos = -1;
    EquationValue *outer = val_new_equation("A+1", 3, false, &pos);
    ASSERT_NE(outer, nullptr);
    const int outer_slot = outer->eqn->slot;
    ASSERT_EQ(var_store("EQ", 2, outer, false, false), E_NONE);
    prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, outer_slot, -1});
    CommandArg step;
    step.kind = AK_NUMBER;
    step.payload.num = outer_slot + 40;
    int at = -1;
    ASSERT_TRUE(prog_insert_step_after(&at, CMD_EMBEDDED_EQN, &step, nullptr));
    prog_set_position(ProgramPosition{DIR_HOME_ID, 0, -1});
    eng_save_state(path.string().c_str());
    drv_stop();
    drv_start(1, path.string().c_str());
    EXPECT_EQ(embedded_slot(dir_equations_dir()), -1);
    const ProgramEntry &e = dir_equations_dir()->programs[outer_slot];
    ASSERT_NE(e.code, nullptr);
    EXPECT_EQ(prog_code_command(e.code), CMD_XSTR);
    const std::string code(reinterpret_cast<const char *>(e.code), static_cast<size_t>(e.code_length));
    EXPECT_NE(code.find("<Missing Equation>"), std::string::npos);
    drv_stop();
}

// ---- menus across a restart ---------------------------------------------------------
// A programmable menu open at the save is open after the restart, in a new
// process: the key runs its target, not the key's own command (SIGMA+).
TEST(Restart, AProgrammableMenuStaysOpen) {
    if (const char *path = fresh_process_state()) {
        drv_start(1, path);
        EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENU_PROGRAMMABLE);
        EXPECT_EQ(menu_key_label(0), "HI");
        drv_keys("F1");
        drv_run();
        ASSERT_GE(stack_top_index(), 0);
        EXPECT_DOUBLE_EQ(x_value(), 7) << "the menu key's program ran, SIGMA+ would give its count 1";
        drv_stop();
        return;
    }
    Folder dir;
    const fs::path path = dir.path / "calc.vnx";
    drv_start();
    flag_set(FLAG_PROGRAM_MODE);
    clip_paste("LBL \"M\"\n\"HI\"\nKEY 1 XEQ \"B\"\nMENU\nSTOP\nLBL \"B\"\n7\nEND\n");
    flag_clear(FLAG_PROGRAM_MODE);
    prog_set_position(ProgramPosition{DIR_HOME_ID, 0, -1});
    drv_keys("R/S");
    drv_run();
    ASSERT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENU_PROGRAMMABLE);
    eng_save_state(path.string().c_str());
    drv_stop();
    fresh_process_load(path.string());
}

}  // namespace
