// The one engine header the front end includes: the host functions the
// engine calls back (defined by the front end, or by the test host in tests)
// and, as they are built, the engine's entry points.
#pragma once

#include <cstdint>

#include "vornak_chars.h"
#include "vornak_keys.h"

// ---- host functions: the front end's services to the engine -------------------
void host_display_blit(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height);
// Each annunciator 1 on, 0 off, or ANNUNCIATOR_UNCHANGED.
constexpr int ANNUNCIATOR_UNCHANGED = -1;
void host_set_annunciators(int updown, int shift, int print, int run, int g, int rad);
// text may be null (a graphic); the text and bitmap are lent for the call
void host_print(const char *text, int length, const uint8_t *bits, int bytes_per_row,
                int x, int y, int width, int height);
void host_play_tone(int n);          // 0-9 the tones, 10 the squeak; blocks 250 (125) ms
void host_sleep_ms(int ms);
int64_t host_time_ms();              // milliseconds since 1970
int64_t host_seed_time_ms();
// Each out-pointer may be null: HHMMSScc, YYYYMMDD, weekday 0 (Sunday) to 6.
void host_get_time_date(uint32_t *time, uint32_t *date, int *weekday);
const char *host_locale_number_format();  // UTF-8, valid until the next call
int host_locale_date_order();        // 1 day-month-year, 2 year-month-day, 0 otherwise
bool host_locale_24h_clock();
bool host_battery_low();
int64_t host_free_memory();          // bytes, 0 when unknown
const char *host_version_string();   // at most 15 characters
void host_show_message(const char *text);  // modal; returns when dismissed
void host_request_timeout3(int ms);
void host_resize_display(int rows, int columns);
void host_set_skin_mode(int mode);
void host_request_quit();
bool host_wants_cpu();
// Calculator characters to UTF-8; the destination needs 5 bytes a character.
int host_chars_to_utf8(char *dest, const char *text, int length);

// ---- engine entry points ----------------------------------------------------------
// Start-up: load_code 1 a state is expected, 0 first start, 2 the front end's
// record was damaged and no state file exists.  rows and columns get the
// display size the state asks for.
void eng_init(int *rows, int *columns, int load_code, const char *path);
void eng_save_state(const char *path);   // a failure is reported through host_show_message
void eng_quit();
void eng_repaint(int rows, int columns, int skin_flags);   // skin_flags -1: unchanged
bool eng_power_cycle();   // true: a program runs (start the runner)

// How a held key repeats: eng_keydown's *repeat and eng_repeat's answer.
// The front end paces each kind.
enum RepeatKind : int {
    REPEAT_NONE = 0,
    REPEAT_MOVE = 1,        // up and down: a long first wait, then 200 ms
    REPEAT_TYPE = 2,        // entry characters and backspace: 100 ms
    REPEAT_SLOW_MOVE = 3,   // the equation list's up and down on two rows: 500 ms
};
// Keys (vornak_keys.h): KEY_TICK, the keypad, KEY_CHAR_BASE + a typed
// character, KEY_COMMAND_BASE + a command.  Each returns keep-running: the
// runner goes on calling eng_keydown(KEY_TICK) while it is true.
bool eng_keydown(int key, bool *enqueued, int *repeat);   // *repeat: a RepeatKind
bool eng_keydown_macro(const char *text, bool is_character, bool *enqueued, int *repeat);
bool eng_keyup();
RepeatKind eng_repeat();   // the kind to continue with, REPEAT_NONE to stop
void eng_timeout1();     // the key held 250 ms
void eng_timeout2();     // held 1.75 s more
bool eng_timeout3(int fired);

bool eng_menu_keys_active();
bool eng_alpha_menu_active();
int eng_keyboard_mode();
bool eng_hex_menu_active();
// The menu key (1-6, 0 none) whose label stands for a MenuKeyKind role
// (MENU_KEY_LEFT ... MENU_KEY_DELETE): the computer keyboard's arrow and
// Delete keys press it.
int eng_menu_key_for_role(int role);
bool eng_program_running();   // a program runs (or is stopped inside one step)

// ---- engine settings and services the front end also reaches ----------------------
// Four preferences the engine owns (the front end's record stores them
// between sessions and sets them at start-up); defaults in brackets.
bool eng_get_localized_copy_paste();            // copy and paste in the locale's format [false]
void eng_set_localized_copy_paste(bool on);
bool eng_get_singular_matrix_error();           // a zero pivot is an error [false]
void eng_set_singular_matrix_error(bool on);
bool eng_get_matrix_out_of_range_error();       // an overflowing matrix element is an error [false]
void eng_set_matrix_out_of_range_error(bool on);
bool eng_get_auto_repeat();                     // keys auto-repeat [true]
void eng_set_auto_repeat(bool on);
void eng_beep_error();              // the error squeak (an empty key list)
void eng_redisplay(int mode);       // redraws the display (mode 0: all of it)

// ---- raw program files ---------------------------------------------------------------
// Reads a file's programs into program memory (count 0: all of them);
// failures are shown through host_show_message.
void eng_import_programs(int count, const char *path);
// Writes the programs with these indexes (in eng_program_names' order);
// failures are shown; false when anything was not written.
bool eng_export_programs(int count, const int *indexes, const char *path);
// The programs for a chooser: a 4-byte count (high byte first), then one
// NUL-terminated UTF-8 entry each (its labels in double quotes, or "END");
// free with eng_free_program_names.
char *eng_program_names();
void eng_free_program_names(char *names);

// ---- clipboard -----------------------------------------------------------------------
// X (or the program, the ALPHA register, the editor's element) as a new
// NUL-terminated UTF-8 text, freed with eng_free_text; none when nothing can
// be copied.
char *eng_copy();
void eng_free_text(char *text);
// Pastes a UTF-8 text as the current mode takes it (a value, ALPHA text or
// program lines) and redraws.
void eng_paste(const char *utf8);
