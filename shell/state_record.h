// The front end's own settings record ("state" in the support folder): the
// print files, the window geometry, the current skin and state names and
// four engine settings as the file holds them (the engine keeps the live
// ones).  Read once at start-up, written once at
// termination; both programs share the file and its layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int SHELL_STATE_MAGIC = 0x72566e6b;   // "knVr"
constexpr int SHELL_STATE_LENGTH = 1072;
constexpr int SHELL_STATE_VERSION = 5;
constexpr int SHELL_STATE_NAME_SIZE = 256;

// The height of one GIF print file, in printer rows, as the Preferences
// window bounds it.
constexpr int32_t GIF_MAX_HEIGHT_MIN = 16, GIF_MAX_HEIGHT_MAX = 32767;
int32_t prefs_clamp_gif_max_height(int32_t rows);

struct ShellState {
    int32_t print_to_text;
    int32_t print_to_gif;
    char text_file_name[SHELL_STATE_NAME_SIZE];
    char gif_file_name[SHELL_STATE_NAME_SIZE];
    int32_t gif_max_height;
    bool main_origin_known;
    bool print_geometry_known;
    bool print_window_open;
    int32_t main_x, main_y;
    int32_t print_x, print_y, print_height;
    char skin_name[SHELL_STATE_NAME_SIZE];
    char state_name[SHELL_STATE_NAME_SIZE];
    // The engine's settings as last read or stored; while the program
    // runs the engine's own are the ones that count.
    bool singular_matrix_error;
    bool matrix_out_of_range_error;
    bool auto_repeat;
    bool localized_copy_paste;
    int32_t main_width, main_height;
};

extern ShellState shell_state;

// The four settings the engine owns, as values.  The record carries them
// between sessions: prefs_load gives the engine what was read (or the
// defaults), prefs_save stores what the engine has at that moment.
struct ShellEngineSettings {
    bool singular_matrix_error;
    bool matrix_out_of_range_error;
    bool auto_repeat;
    bool localized_copy_paste;
};
ShellEngineSettings prefs_engine_settings();                 // read from the engine
void prefs_set_engine_settings(const ShellEngineSettings &settings);   // into the engine

// The record as the 16-byte header and the 1072 little-endian bytes at
// their fixed offsets, and back.
void prefs_encode(const ShellState &state, uint8_t out[16 + SHELL_STATE_LENGTH]);

// Reads header and record from an open file into shell_state (the engine
// is not touched); true on success.  A short record keeps what shell_state held in the bytes not
// read; text fields are always left NUL-terminated.
bool prefs_read_state_file(FILE *file);
// Fills what a record of `version` lacks (-1: no usable record) in shell_state.
void prefs_apply_defaults(int version);
// Takes the engine's settings into shell_state, then writes header and
// record; true when every byte was written.
bool prefs_write_state_file(FILE *file);

enum PrefsOutcome { PREFS_NONE = 0, PREFS_READ = 1, PREFS_BAD = 2 };
// Start-up: reads the record at path (empty: no file) or applies the
// defaults, and gives the engine the settings that gives.
PrefsOutcome prefs_load(const std::string &path);
// Termination: writes the record through a temporary file renamed over the
// old one, so a failed write never leaves a half record.  Silent on failure
// (returns false).
bool prefs_save(const std::string &path);

// The engine's start code from the record outcome and whether the current
// state's file exists: 1 read or a state file exists, 0 none, 2 bad.
int prefs_start_code(PrefsOutcome outcome, bool state_file_exists);

// The support folder's fixed files; all empty when the folder is unusable.
struct AppSupportPaths {
    std::string folder;
    std::string state;      // "state"
    std::string print;      // "print"
    std::string keymap;     // "keymap.txt"
};
AppSupportPaths app_support_paths();
// Whether a state name (from the record) can name its ".vnx" file, and the
// engine's crash name of it, in the support folder (app_file_name_is_safe).
bool app_state_name_is_safe(const char *name);
// The engine state file of `name`: folder/name.vnx, or the existing file
// whose name equals that without regard to case (empty when folder is, or
// when the name is not safe).
std::string app_state_file_path(const std::string &folder, const char *name);
