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

// The command a held key runs on key up, with what it carries.  Written by
// the keys module; the run loop cancels it through keys_cancel_pending().
struct PendingCommand {
    int command = PENDING_NONE;  // a command number, or one of PENDING_*
    CommandArg arg;              // its argument, complete when argument entry ends
    int saved_offset = -1;       // program position when argument entry began, -1 none
    int saved_row = 0;           // program-line row of the display then
    // The XEQ came from a program's key in the catalogue (the pending-command
    // display then shows the program's name alone); cleared when an XEQ
    // prompt completes with a label chosen from its list.  Saved.
    bool xeq_from_catalog = false;
    bool catalog_close_on_keyup = false;  // key up closes the catalogue menu
};
namespace keys_detail { extern PendingCommand pending; }   // written by the keys module only
inline const PendingCommand &key_pending() { return keys_detail::pending; }
// Forgets the pending command: key up then does nothing (PENDING_NONE) or
// only redraws (PENDING_CANCELLED).
void keys_cancel_pending(int how = PENDING_NONE);
// A key's command to run on key up (its argument as it is, or arg).
void keys_set_pending(int command);
void keys_set_pending(int command, const CommandArg &arg);
// A command on a program's label, picked from a catalogue of directory dir
// (item: the label's index there); from_catalog as the XEQ prompt shows it.
void keys_set_pending_label(int command, int dir, int item, bool from_catalog);
// Runs fn with no command pending and puts the pending command back after.
void keys_without_pending(void (*fn)());

// ---- repeat and shared key state -------------------------------------------------------
// The key auto-repeat repeats while it is held.
struct RepeatRecord {
    RepeatKind kind = REPEAT_NONE;
    bool shift = false;  // the key was shifted
    int key = 0;         // key code; 1024 + c repeats typing character c
};
namespace keys_detail { extern RepeatRecord repeat; }   // written by the keys module only
inline const RepeatRecord &key_repeat() { return keys_detail::repeat; }
void key_arm_repeat(RepeatKind kind, bool shift, int key);

// The modes of the keyboard every handler consults.
struct KeyFlags {
    bool shift = false;               // SHIFT was pressed for the next key (eng_set_shift)
    bool confirm_clear_all = false;   // "Clear All Memory?" is shown
    bool getkey1_mode = false;        // the waiting GETKEY is GETKEY1
    bool alpha_entry_active = false;  // ALPHA text (or a program text line) is being typed
    bool var_menu_last_key = false;   // the last key was a variable menu's key
    bool trace_number_pending = false;  // TRACE prints the number being typed when it ends
    bool base_keys_active = false;    // the BASE menu's A..F keys type digits
};
namespace keys_detail { extern KeyFlags flags; }   // written by the keys module only
inline const KeyFlags &key_flags() { return keys_detail::flags; }
// Settings of the flags by the commands and paths outside the keys module.
void keys_set_getkey1_mode(bool on);        // GETKEY1 waits
void keys_set_var_menu_last_key(bool on);   // a variable menu's key ran (or not)
void keys_set_base_keys_active(bool on);    // the BASE menu's digit keys
void keys_set_trace_number_pending(bool on);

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
struct PrgmTextLine {
    int length = 0;                      // characters typed, 0..PRGM_TEXT_CAPACITY
    char text[PRGM_TEXT_CAPACITY] = {};  // calculator characters, no NUL
};
namespace keys_detail { extern PrgmTextLine prgm_text; }   // written by the keys module only
inline const PrgmTextLine &prgm_text_line() { return keys_detail::prgm_text; }

// ---- argument entry ---------------------------------------------------------------------
// The prompt of a command's argument (saved in the state file).
constexpr int ARG_ENTRY_TEXT_SIZE = 52;
constexpr int ARG_ENTRY_NAME_MAX = 7;        // 50 for ARG_LONG_TEXT
constexpr int ARG_ENTRY_LONG_TEXT_MAX = 50;
struct ArgEntryState {
    bool active = false;     // the prompt is shown and takes the keys
    int command = -1;        // STO may become STO+ and the like, GTO GTO .; -1 none
    int type = 0;            // the ArgType being entered
    bool ind = false;        // IND was pressed
    bool name_mode = false;  // typed as a name through the ALPHA menus
    int length = 0;          // digits or characters typed
    int max_digits = 2;      // digits that complete a number
    int number = 0;          // the digits' value so far
    char text[ARG_ENTRY_TEXT_SIZE] = {};  // the characters typed, no NUL
};
namespace keys_detail { extern ArgEntryState arg_entry; }   // written by the keys module only
inline const ArgEntryState &arg_entry() { return keys_detail::arg_entry; }
// Appends pasted calculator characters to a name being typed: 50 for XSTR,
// 7 for any other name, what does not fit is dropped.  False when nothing
// was taken or the argument is not a name.
bool keys_arg_entry_append(const char *chars, int length);
// Completes the pending command whose argument entry just finished.
void exec_finish_pending(bool redisplay);
// Stores the number being typed as a number-literal line (program mode).
void key_store_typed_number();

// Redraws with the pending command's name (or NULL) on the bottom row.
void key_redraw_pending_name();

// Clear All Memory: no entry, command or prompt of a fresh calculator
// survives (the entry text and the program text line keep their bytes).
void keys_clear_entry_state();
// ... and the keyboard's modes (no shift, no prompt or entry showing).
void keys_clear_modes();
// Power on with an auto-run program: the entry ends, text or number.
void keys_end_entry_modes();
// A number being typed ends as it stands: the next digit starts anew.
void keys_end_number_entry();
