// The keyboard: the pending command of a held key, the key state every mode
// handler shares, and the mode handlers the dispatcher hands a key to.
//
// Map of this header:
//   the pending command
//   repeat and shared key state
//   dispatch and the keypad table
//   number entry
//   the other mode handlers and the command-key helpers
#pragma once

#include "core/command_numbers.h"
#include <cstdint>

#include "core/command_arg.h"
#include "vornak_engine.h"

// ---- the pending command -------------------------------------------------------------
// pending_command holds a command number (run on key up with pending_arg) or
// one of these.
constexpr int PENDING_NONE = -1;
constexpr int PENDING_CANCELLED = -2;   // key up only redraws
constexpr int PENDING_MSG_HELD = -3;    // a timed message while the key is held
constexpr int PENDING_MSG_TIMED = -4;   // a timed message until timeout3

extern int pending_command;
extern CommandArg pending_arg;
extern int pending_saved_offset;   // program position and row when argument entry began
extern int pending_saved_row;

// ---- repeat and shared key state -------------------------------------------------------
extern RepeatKind repeat_kind;
extern bool repeat_shift;
extern int repeat_key;
void key_arm_repeat(RepeatKind kind, bool shift, int key);

extern bool confirm_clear_all;      // "Clear All Memory?" is shown
extern bool getkey1_mode;           // the waiting GETKEY is GETKEY1
extern bool arg_entry_active;
extern bool alpha_entry_active;
extern bool var_menu_last_key;
extern bool catalog_close_on_keyup;
extern bool trace_number_pending;
extern bool base_keys_active;

// ---- dispatch and the keypad table -----------------------------------------------------
struct KeyCommandPair {
    int16_t key;       // shifted keys as key_shifted(k)
    int16_t command;
};
extern const KeyCommandPair key_command_table[];   // ended by {0, -1}
int key_command_to_key(int command);               // 0 when no key runs it
// The command a key of the table carries, -1 when none (shift looks up key_shifted(key)).
int key_table_command(bool shift, int key);
// Hands one key to the handler of the current mode; *repeat gets the repeat
// kind the key armed.
void key_dispatch_keydown(int key, bool shift, int *repeat);
// Tests that study the run loop alone take the keys here instead.
extern void (*key_dispatch_test_hook)(int key, bool shift);

// ---- number entry ------------------------------------------------------------------------
// An entry key: *disabled says it does nothing in the current base.
bool key_base_digit_ok(bool shift, int key, bool *disabled);
// Starts an entry with this key (normal mode); false when the start failed.
bool key_entry_start(bool shift, int key);
// True when the key goes on editing the entry in progress.
bool key_entry_continues(bool shift, int key);
// Ends the entry; true when that consumed the key.
bool key_entry_complete(bool shift, int key);
void key_entry_keydown(bool shift, int key);   // key -1 opens the A..F menu
// Regroups the digits of number text in place; false (text unchanged) when
// the grouped text would not fit capacity.
bool key_group_digits(char *text, int *length, int capacity);

// ---- the other mode handlers and the command-key helpers ---------------------------------
void key_normal_keydown(bool shift, int key);
void key_arg_entry_keydown(bool shift, int key);
void key_alpha_keydown(bool shift, int key);
void key_invoke_command(int command);
bool key_base_arith_active();
int key_keypad_digit(int key); // the digit key's value, -1 for other keys
void key_sst();
void key_bst();
// A text line typed in program mode: begin (false when the program is locked
// or lies in another directory), the characters, and end (stores the line).
bool key_prgm_text_begin();
void key_prgm_text_end();
void key_set_alpha_entry(bool on);   // ARCL and CLA use it
// Opens the argument prompt of a command.
void key_start_arg_entry(int command);
// Completes XEQ whose typed name is in pending_arg: a program label first,
// then a command of that name, else XEQ reports the missing label.
void key_xeq_by_name();
// A text line being typed in program mode.
constexpr int PRGM_TEXT_CAPACITY = 15;
extern int prgm_text_length;
extern char prgm_text[PRGM_TEXT_CAPACITY];

// ---- argument entry ---------------------------------------------------------------------
// The prompt of a command's argument (saved in the state file).
constexpr int ARG_ENTRY_TEXT_SIZE = 52;
constexpr int ARG_ENTRY_NAME_MAX = 7;        // 50 for ARG_LONG_TEXT
constexpr int ARG_ENTRY_LONG_TEXT_MAX = 50;
extern int arg_entry_command;     // STO may become STO+ and the like, GTO GTO .
extern int arg_entry_type;        // the ArgType being entered
extern bool arg_entry_ind;
extern bool arg_entry_name_mode;  // typed as a name through the ALPHA menus
extern int arg_entry_length;      // digits or characters typed
extern int arg_entry_max_digits;  // digits that complete a number
extern int arg_entry_number;
extern char arg_entry_text[ARG_ENTRY_TEXT_SIZE];
// Set when the pending XEQ came from a program's key in the catalogue (the
// pending-command display then shows the program's name alone), cleared
// when an XEQ prompt completes with a label chosen from its list.  Saved
// in the state file.
extern bool xeq_from_catalog;
// Completes the pending command whose argument entry just finished.
void exec_finish_pending(bool redisplay);
// Stores the number being typed as a number-literal line (program mode).
void key_store_typed_number();

// Redraws with the pending command's name (or NULL) on the bottom row.
void key_redraw_pending_name();
