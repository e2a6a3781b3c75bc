// The engine's life as the front end drives it: start-up with the state
// file, the first display and resizes, power-on, saving and teardown, and
// the small queries of the keyboard mapping.
//
// The state file is never overwritten in place: loading renames it to a
// crash name first, and saving writes under a crash name, syncs it, and
// renames over the old file only after a good write.  A folder that cannot
// be written to is read in place.
//
// A load cut short (a crash, or a kill during start-up) leaves the state
// under its crash name.  The next start tries it once more, under its
// set-aside name; only when that load is cut short too does the start after
// it clear memory instead of crashing again, telling the user where the
// state was set aside.  A sound state too large for the memory at hand stays
// where it is; the next save of that path keeps it under its set-aside name
// rather than writing over it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"

#include "commands/finance.h"
#include "core/command_table.h"
#include "core/eng.h"
#include "core/eng_register.h"
#include "core/entry.h"
#include "core/exec.h"
#include "core/keys.h"
#include "display/menu_user.h"
#include "display/plot.h"
#include "matrix/solve_state.h"
#include "core/program.h"
#include "core/run_loop.h"
#include "core/state.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/disp_geometry_commands.h"
#include "display/disp_toggles.h"
#include "display/menu_keys.h"
#include "display/menu_levels.h"
#include "display/redisplay.h"
#include "core/key_screens.h"
#include "matrix/mat_index.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "vornak_engine.h"

namespace fs = std::filesystem;

namespace eng_detail {
EngineLifecycle life;
}

void eng_request_redisplay() { eng_detail::life.redisplay_needed = true; }

static std::string crash_name(const char *path) {
    uint32_t time = 0, date = 0;
    host_get_time_date(&time, &date, nullptr);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, ".%08u%08u.crash", static_cast<unsigned>(date), static_cast<unsigned>(time));
    return std::string(path) + stamp;
}

int (*state_fsync)(int fd) = io_fsync;

// "<path>.<16 digits>.crash": what an interrupted load or save left beside
// the state file, oldest first (the stamp sorts by time); with another
// suffix, the files of that name kept beside it.
static std::vector<std::string> crash_files_of(const char *path, const std::string &suffix = ".crash") {
    std::vector<std::string> out;
    const fs::path state(path);
    const std::string stem = state.filename().string() + ".";
    std::error_code ec;
    fs::path folder = state.parent_path();
    if (folder.empty()) folder = ".";
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != stem.size() + 16 + suffix.size() || name.compare(0, stem.size(), stem) != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        bool digits = true;
        for (size_t i = stem.size(); i < stem.size() + 16; i++) digits = digits && std::isdigit(static_cast<unsigned char>(name[i]));
        if (digits) out.push_back((folder / name).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

static std::string set_aside_name(const std::string &crash) { return crash.substr(0, crash.size() - 6) + ".set_aside"; }

// With no state file, the newest crash file is the state whose load was cut
// short.  It is renamed to its set-aside name (a name the clean-up after a
// save leaves alone) and returned, to be loaded once more from there.  With
// no crash file either, the newest set-aside file is a state whose second
// load was cut short too: it stays out of the way of the next load and the
// user is told where it is.  So is a crash file that cannot be renamed (a
// read-only folder), which could otherwise be retried at every start.
// Returns the file to load, or empty.
static std::string take_interrupted_state(const char *path) {
    std::error_code ec;
    if (fs::exists(path, ec) || ec) return std::string();
    std::vector<std::string> crashed = crash_files_of(path);
    std::string kept;
    if (!crashed.empty()) {
        const std::string &last = crashed.back();
        const std::string aside = set_aside_name(last);
        if (io_rename(last.c_str(), aside.c_str()) == 0) return aside;
        kept = last;
    } else {
        std::vector<std::string> aside = crash_files_of(path, ".set_aside");
        if (aside.empty()) return std::string();
        kept = aside.back();
    }
    const std::string text = "The previous state could not be loaded and was set aside as \"" + kept + "\".";
    host_show_message(text.c_str());
    return std::string();
}

// Makes a rename in the folder of path last across a power cut.
static void sync_folder_of(const char *path) {
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    const int fd = io_open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    state_fsync(fd);
    io_close(fd);
}

static void set_skin_mode() {
    host_set_skin_mode(0);
}

void eng_init(int *rows, int *columns, int load_code, const char *path) {
    real_init_constants();
    // Before the load: a state restored with a menu open finds its exit.
    eng_register_layers();
    // Binding is idempotent: every start binds, so a start after the table
    // was reset finds every handler again.
    command_bind_all_handlers();
    eng_detail::life.unloaded_path.clear();
    // The file being read under a guard name (a crash or set-aside name),
    // and the length of the suffix that the names after the load replace.
    std::string crash;
    size_t suffix = 6;
    const std::string retry = path != nullptr ? take_interrupted_state(path) : std::string();
    if (!retry.empty()) {
        crash = retry;
        suffix = retry.size() - retry.rfind('.');
        state_set_stream(io_fopen(crash.c_str(), "rb"));
        load_code = state_session().stream != nullptr ? 1 : 0;
        if (state_session().stream == nullptr) crash.clear();
    } else if (load_code == 1 && path != nullptr) {
        crash = crash_name(path);
        if (io_rename(path, crash.c_str()) == 0) {
            state_set_stream(io_fopen(crash.c_str(), "rb"));
            if (state_session().stream == nullptr) io_rename(crash.c_str(), path);
        } else {
            // A folder that cannot be written to (or a missing file): the
            // state is read in place, without the guard of the crash name.
            state_set_stream(io_fopen(path, "rb"));
        }
        if (state_session().stream == nullptr || fs::exists(path)) crash.clear();
        if (state_session().stream == nullptr) load_code = 0;
    }
    bool only_magic = false, too_new = false, no_memory = false, loaded = false;
    if (load_code == 1) loaded = state_load_file(&only_magic, &too_new, &no_memory);
    int reason = -1;
    if (!loaded) {
        reason = too_new ? 2 : no_memory ? 3 : (load_code != 0 && !only_magic) ? 1 : 0;
        disp_set_requested_size(DISP_DEFAULT_ROWS, DISP_DEFAULT_COLS);
        if (!disp_is_ready()) disp_set_size(disp_screen().req_rows, disp_screen().req_cols);
        state_memory_clear(reason);
        eng_detail::life.redisplay_needed = true;
    }
    if (state_session().stream != nullptr) {
        io_fclose(state_session().stream);
        state_set_stream(nullptr);
    }
    if (!crash.empty()) {
        if (reason == 1 || reason == 2) {
            std::string kept = crash.substr(0, crash.size() - suffix) + (reason == 1 ? ".corrupt" : ".too_new");
            io_rename(crash.c_str(), kept.c_str());
        } else {
            io_rename(crash.c_str(), path);
        }
    }
    if (reason == 3 && path != nullptr) {
        // The file is sound: it stays where it is for a later start with
        // more memory, and the next save keeps it beside the new state.
        eng_detail::life.unloaded_path = path;
        eng_detail::life.unloaded_aside = crash.empty() ? set_aside_name(crash_name(path)) : crash.substr(0, crash.size() - suffix) + ".set_aside";
        const std::string text = "The state could not be loaded: there is not enough memory for it. It stays in \"" +
                                 eng_detail::life.unloaded_path + "\" and is kept as \"" + eng_detail::life.unloaded_aside +
                                 "\" when this state is saved.";
        host_show_message(text.c_str());
    }
    *rows = disp_screen().req_rows;
    *columns = disp_screen().req_cols;
    set_skin_mode();
    eng_detail::life.init_state = 1;
}

void eng_save_state(const char *path) {
    if (continuation_job() != nullptr) eng_abort_interruptible();
    eng_set_running(false);
    std::string crash = crash_name(path);
    state_set_stream(io_fopen(crash.c_str(), "wb"));
    if (state_session().stream == nullptr) {
        host_show_message("The state could not be saved: the state file could not be created.");
        return;
    }
    bool ok = state_save_file();
    ok = !io_ferror(state_session().stream) && ok;
    // On the disk before the rename: a power cut must not leave a renamed
    // file whose blocks were never written.
    ok = io_fflush(state_session().stream) == 0 && ok;
    ok = ok && state_fsync(fileno(state_session().stream)) == 0;
    ok = io_fclose(state_session().stream) == 0 && ok;   // buffered write errors show here
    state_set_stream(nullptr);
    // A state this start could not load for want of memory is kept, not
    // written over.
    if (ok && eng_detail::life.unloaded_path == path && io_rename(path, eng_detail::life.unloaded_aside.c_str()) == 0)
        eng_detail::life.unloaded_path.clear();
    // rename replaces the old file in one step: there is always a state file.
    if (!ok || io_rename(crash.c_str(), path) != 0) {
        // An unfinished file is of no use beside the previous state.  A
        // whole one that could not be put in place is the newest state and
        // stays under its crash name: the next start takes it up if the
        // state file is gone.
        if (!ok) io_remove(crash.c_str());
        host_show_message("The state could not be saved: writing the state file failed.");
        return;
    }
    sync_folder_of(path);
    // Partial files of saves that were cut short are of no use now.
    for (const std::string &old : crash_files_of(path)) io_remove(old.c_str());
}

void eng_quit() {
    solve_clear_state();
    menu_clear_varmenu();
    state_held_reset();
    plot_reset();
    fin_amort_reset();
    mat_index_release();
    stack_free_all();
    dir_free_all();
    val_drain_pools();
    eng_detail::life.init_state = 0;
}

static void send_all_annunciators() {
    eng_send_all_annunciators(menu_state().more_rows, key_flags().shift, 0, exec_program_running(),
                              flag_is_set(FLAG_GRAD) && !flag_is_set(FLAG_RAD),
                              flag_is_set(FLAG_GRAD) || flag_is_set(FLAG_RAD));
}

void eng_repaint(int rows, int columns, int skin_flags) {
    if (eng_detail::life.init_state == 1) {
        eng_detail::life.init_state = 2;
        send_all_annunciators();
    }
    if (skin_flags != -1 && skin_flags != disp_modes().skin_flags) {
        disp_set_skin_flags(skin_flags);
        eng_detail::life.redisplay_needed = true;
    }
    const bool resized = disp_set_size(rows, columns);
    if (resized || eng_detail::life.redisplay_needed) disp_redisplay();
    else disp_repaint_all();
    // The editor's cursor blinks again on the new display (also after a
    // state was loaded with the editor open).
    if (resized || eng_detail::life.redisplay_needed) {
        const KeyScreen *screen = key_screen_active();
        if (screen && screen->typing && screen->restart_blink && screen->typing()) screen->restart_blink();
    }
    eng_detail::life.redisplay_needed = false;
}

bool eng_power_cycle() {
    if (continuation_job() != nullptr) eng_abort_interruptible();
    run_note_power_on();
    key_queue_clear();
    key_trace_reset();
    eng_set_shift(false);
    flag_access_44(0);
    keys_cancel_pending();
    bool redraw = false;
    if (run_state().getkey_waiting) {
        RealValue *v = val_new_real(real_from_int(70));
        if (v == nullptr || stack_push(v) != E_NONE) {
            disp_show_error(E_INSUFFICIENT_MEMORY);
            flag_clear(FLAG_AUTO_EXEC);
        } else {
            flag_clear(FLAG_LIFT_DISABLED);
        }
        run_end_getkey();
        if (!flag_is_set(FLAG_AUTO_EXEC)) redraw = true;
    }
    if (flag_is_set(FLAG_AUTO_EXEC)) {
        // A prompt of the saved session is completed with what it holds
        // (with no command pending that ends it, in program mode at the
        // position it started from): the next keys are not its argument.
        if (arg_entry().active) exec_finish_pending(false);
        // A text line or a number being typed in program mode ends here.
        if (flag_is_set(FLAG_PROGRAM_MODE)) {
            if (key_flags().alpha_entry_active) {
                prog_set_offset(key_pending().saved_offset);
                disp_set_prgm_row(key_pending().saved_row);
            } else if (number_entry().mode != 0) {
                key_store_typed_number();
            }
        }
        flag_clear(FLAG_PROGRAM_MODE);
        keys_end_entry_modes();
        menu_set(1, -1);
        if (prog_state().pos.offset == -1) prog_set_offset(0);
        eng_set_running(true);
        flag_clear(FLAG_AUTO_EXEC);
    } else if (exec_program_running()) {
        eng_set_running(false);
        redraw = true;
    }
    if (redraw) disp_redisplay();
    return exec_program_running();
}

bool eng_menu_keys_active() { return key_flags().confirm_clear_all || menu_top_id() >= 0; }
// The front end types characters while an ALPHA menu is up and while the
// equation editor waits for text (no prompt open).
int eng_keyboard_mode() {
    if (eng_alpha_menu_active() && !run_state().getkey_waiting) return 1;
    const KeyScreen *screen = key_screen_active();
    return screen && screen->typing && screen->typing() ? 2 : 0;
}
bool eng_hex_menu_active() { return menu_top_id() == MENUID_BASE_HEX; }

int eng_menu_key_for_role(int role) {
    if (role < MENU_KEY_LEFT || role > MENU_KEY_DELETE) return 0;
    return menu_find_key_kind(role);
}
