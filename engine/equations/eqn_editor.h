// The equation editor: the text buffer of one catalogue entry (or a new one)
// edited on the calculator's own keyboard, its cursor and scrolling, the
// drawing of the text and cursor, its key map and its menus.  It shares the
// catalogue's record (eqn_catalog_state(), equations/eqn_state.h): the editor is open
// while the catalogue is active and eqn_catalog_state().cursor is not -1.  It uses the
// record's fields buffer, length, capacity, cursor, scroll, is_new,
// cursor_shown, menu, catalog_state().section, catalog_rows, catalog_row,
// units_entered, previous_*, sticky, catalog_items, inserted_count,
// inserted_char and repeat_key.
//
// Keys (vornak_keys.h): the keypad, KEY_CHAR_BASE + c types character c,
// KEY_COMMAND_BASE + n stands for command n (a skin macro's command).
#pragma once

#include <cstdint>

#include "display/menus.h"
#include "equations/eqn_list.h"
#include "vornak_keys.h"

// The editor's own menus have ids 1000-1024; their item ids with both
// MENU_ITEM_COMMAND and MENU_ITEM_MARKABLE name a submenu (id & 0xFFF, plus
// 1000), with MENU_ITEM_COMMAND alone a command or extra name (id & 0xFFF) to
// insert; an id without those bits is a command number shown by its title.
constexpr int EQN_MENU_FIRST = 1000;
constexpr int EQN_MENU_COUNT = 25;
constexpr int EQN_MENU_PROGRAMMING = 1000;
constexpr int EQN_MENU_LOGIC = 1003;
constexpr int EQN_MENU_MATRIX = 1006;
constexpr int EQN_MENU_BASE = 1008;
constexpr int EQN_MENU_CONVERSIONS = 1010;
constexpr int EQN_MENU_FUNCTIONS = 1014;
constexpr int EQN_MENU_STACK = 1018;
constexpr int EQN_MENU_STATISTICS = 1019;
constexpr int EQN_MENU_TVM = 1023;
extern const MenuDef eqn_editor_menus[EQN_MENU_COUNT];

// Functions of the equation language that are no commands: ids 1000-1028.
// Letters with bit 7 set may be dropped by a narrow label; the inserted text
// has bit 7 cleared.
constexpr int EQN_EXTRA_FIRST = 1000;
constexpr int EQN_EXTRA_COUNT = 29;
struct EqnExtraName {
    const char *text;
    int16_t length;
    bool no_parenthesis;  // no "(" follows it when inserted
};
extern const EqnExtraName eqn_extra_names[EQN_EXTRA_COUNT];

// The catalogue's FCN section: 26 rows of six item ids (commands below 1000,
// extra names from 1000; NULL is a blank).
constexpr int EQN_FUNCTION_ROWS = 26;
extern const int16_t eqn_function_table[EQN_FUNCTION_ROWS][6];

// Commands whose text in an equation differs from their name, searched first;
// ended by a NULL command.
struct EqnInsertion {
    int16_t command;
    int16_t length;
    const char *text;
};
extern const EqnInsertion eqn_insert_table[];

// ---- keys ---------------------------------------------------------------------
// The catalogue's dispatch hands a key here while the editor is open with no
// message, no prompt and no print or mode menu.  Clears inserted_count, runs
// eqn_edit_key, then arms auto-repeat: a key that inserted exactly one
// character repeats as that character (REPEAT_TYPE, repeat_key 1024 + c)
// when entry_prefs().auto_repeat_enabled; else a key that asked for a repeat sets
// repeat_key to itself.  Returns EQN_KEY_HANDLED.
EqnKeyAnswer eqn_key_editing(int key, bool shifted, int *repeat_kind);
// One key of the editor (the table of keys and menu keys); always
// EQN_KEY_HANDLED.
EqnKeyAnswer eqn_edit_key(int key, bool shifted, int *repeat_kind);

// ---- the text -----------------------------------------------------------------
// Inserts n bytes at the cursor (clear_high_bits: bit 7 of each byte cleared),
// growing the buffer to the needed length + 32; scrolls so the cursor stays
// shown, restarts the blink and redraws.  False after "Insufficient Memory"
// (shown as the catalogue's message; nothing inserted).
bool eqn_insert_text(const char *text, int length, bool clear_high_bits);
// Inserts what a command (below 1000) or extra name (1000-1028) stands for in
// an equation; false after the error beep.
bool eqn_insert_command_text(int id);
// Inserts a unit name as a unit literal at the cursor, merged into a literal
// that ends just before it (divide: as "/(" name ")").
bool eqn_insert_unit(const char *name, int length, bool divide);

// Opens the editor on the selected entry's text with the cursor at a text
// position (clamped to 0..length).
void eqn_edit_at_position(int position);
// Closes the editor: buffer freed and emptied, cursor -1, skin mode updated,
// menu -1.
void eqn_end_edit();

// ---- menus --------------------------------------------------------------------
void eqn_choose_menu(int menu);
void eqn_restore_menu();
void eqn_set_menu_state(int menu, int section, int rows, int row, bool units_entered);
void eqn_set_catalog_section(int section);
void eqn_enter_unit_catalog(int section);
bool eqn_menu_is_transient(int menu);
bool eqn_menus_in_same_ring(int a, int b);
// The record of a menu id: the fixed menus below 1000, the editor's own from
// 1000; null for -1 and ids of neither.
const MenuDef *eqn_menu_def(int menu);

// ---- drawing ------------------------------------------------------------------
// The editor's text rows, cursor and menu row, drawn by eqn_redraw after it
// cleared the display (below the header row when eqn_catalog_state().header_shown).
void eqn_draw_editor();
void eqn_draw_cursor(bool shown);
void eqn_draw_menu_keys(bool with_marks);
// host_set_skin_mode: 1 editing with flag 28 set, 2 editing with it clear,
// 0 in the list.
void eqn_update_skin_mode();
