// The equation catalogue: the full-screen list of the equations held by the
// variable "EQNS".  While it is active it owns the display and the keyboard;
// the equation editor (equations/eqn_editor.h) edits one of its entries and
// shares its record (EqnCatalogState, equations/eqn_state.h).  The print and
// mode menus the catalogue handles itself are declared at the end; the
// mode menus' rows are drawn by the editor's eqn_draw_menu_keys.
#pragma once

#include <cstdint>

#include "numbers/errors.h"
#include "equations/eqn_state.h"

struct Value;

// The context the list was in when it opened the solver's variable menu (0
// none): leaving that menu reopens the list in it.
inline int32_t eqn_list_context() { return eqn_detail::list_context; }
// Memory clear and a state file without it: no context.
void eqn_forget_list_context();

// ---- prompts (EqnCatalogState::prompt) -------------------------------------------------------
enum : int32_t {
    EQN_PROMPT_NONE = 0,
    EQN_PROMPT_SAVE = 1,          // "Save this equation?"
    EQN_PROMPT_DELETE = 2,        // "Delete the equation?"
    EQN_PROMPT_DELETE_VARS = 3,   // "Delete eqn and vars?"
    EQN_PROMPT_RECALL = 4,        // "Recall equation from:"
    EQN_PROMPT_STORE = 5,         // "Store equation to:"
    EQN_PROMPT_STORE_X = 6,       // "Insert or overwrite?" (X)
    EQN_PROMPT_STORE_PRGM = 7,    // "Insert or overwrite?" (program)
    EQN_PROMPT_STORE_ALPHA = 8,   // "Insert or overwrite?" (ALPHA)
    EQN_PROMPT_PLAIN_INSERT = 9,  // "Plain eqn or EVAL?" (insert a line)
    EQN_PROMPT_PLAIN_OVER = 10,   // "Plain eqn or EVAL?" (overwrite a line)
    EQN_PROMPT_NUMBER = 11,       // the numeric entry of the mode menus
};

// What the next timeout does (EqnCatalogState::timer_action).
enum : int32_t {
    EQN_TIMER_NONE = 0,
    EQN_TIMER_REDRAW = 1,
    EQN_TIMER_BLINK = 2,
    EQN_TIMER_EDIT_AT = 3,   // open the editor at timer_argument
};

// Menus the list handles itself (EqnCatalogState::menu).
constexpr int32_t EQN_MENU_NONE = -1;
constexpr int32_t EQN_MENU_MODES = 24;   // MODES rows 24-28
constexpr int32_t EQN_MENU_DISP = 29;    // DISP rows 29-32
constexpr int32_t EQN_MENU_PRINT1 = 48;
constexpr int32_t EQN_MENU_PRINT2 = 49;

// ---- opening, closing, queries -----------------------------------------------------------------
// Opens the list in a context (0 the EQN command; 9, 15, 16, 17 the menus
// and catalogue sections; -1 reopens with the remembered one).  0, or
// "Insufficient Memory" / "Invalid Type" with the catalogue left closed.
ErrorCode eqn_open_list(int context);
// Leaves the catalogue (an equation chosen in it is about to run).
void eqn_stop();
// Memory clear: the catalogue forgets everything.
void eqn_reset();
bool eqn_is_active();
bool eqn_is_editing();        // active and the editor open
bool eqn_is_editing_idle();   // editing with no prompt open

// ---- keys, timers, drawing ---------------------------------------------------------------------
// What the catalogue did with a key.
enum EqnKeyAnswer : int {
    EQN_KEY_NOT_ACTIVE = 0,   // the catalogue is closed: the key goes to the normal handling
    EQN_KEY_HANDLED = 1,
    EQN_KEY_PENDING = 2,      // handled, and a pending command runs on key-up
    EQN_KEY_PRINTING = 3,     // handled while a print job still runs (the runner keeps calling)
};
// Keys 1-37 (keypad), 1024 + a character, 2048 + a command.  *repeat gets
// the RepeatKind.
EqnKeyAnswer eqn_keydown(int key, int *repeat);
// -1 not active, REPEAT_NONE nothing to repeat, else the RepeatKind after
// repeating.
int eqn_repeat_key();
// Runs the pending timer action; false when not active.
bool eqn_handle_timeout();
// A key cancelled the timer: its action is dropped.
void eqn_drop_timer();
// Draws the whole screen; false when not active.
bool eqn_redraw();
void eqn_show_message(int code);
void eqn_restart_cursor_blink();
void eqn_select_list_entry(int index);

// ---- evaluation and errors ---------------------------------------------------------------------
// The equation's program returned to the catalogue's marker frame.
ErrorCode eqn_return_from_evaluation();
// An error stopped the program of the equation in directory-1 slot program
// at this text position (R/S in the list opens the editor there).
void eqn_set_error_position(int program, int text_pos);
// The directory-1 slot program is released: an error remembered for it is
// forgotten.
void eqn_forget_error_of(int program);

// ---- list editing ------------------------------------------------------------------------------
// Saves the edit buffer as a new entry or over the selected one; false
// when it failed (the message is shown, the editor stays open).
bool eqn_save_edit();
// Deletes the selected entry; false when it failed.
bool eqn_delete_selected();
// Purges the variables of the selected equation.
void eqn_delete_variables();
// The text an entry is shown and copied by: a string's characters, an
// equation's text, else "<Invalid>".
void eqn_entry_text(const Value *entry, const char **text, int *length);

// ---- clipboard ---------------------------------------------------------------------------------
// A new NUL-terminated UTF-8 text (free with mem_free), or none.
char *eqn_copy_text();
void eqn_paste_text(const char *utf8);

// ---- print and mode menus ----------------------------------------------------------------------
// Each: EQN_KEY_HANDLED, or EQN_KEY_PRINTING while a print job runs.
EqnKeyAnswer eqn_key_mode_menus(int key, bool shifted, int *repeat);
EqnKeyAnswer eqn_key_numeric_entry(int key, bool shifted);
EqnKeyAnswer eqn_key_print_menu(int key, bool shifted);
EqnKeyAnswer eqn_key_print_menu_page2(int key, bool shifted);
void eqn_draw_print_menu1();
void eqn_draw_print_menu2();
// Starts the print job for the whole list or for one entry.
ErrorCode eqn_start_print(bool all);
ErrorCode eqn_print_step(bool interrupted);
