// Menus: the 90 fixed menus, the six menu levels and the rules for changing
// them.  The bottom row of the display shows the frontmost non-empty level;
// each level has a fixed use, so an argument menu can cover the main menu,
// which covers an application menu.
//
// Map of this header:
//   keys and menus (MenuItem, MenuDef, menu_table), menu ids
//   levels, rows and the exit kinds of the application menu
//   changing levels, main menus, rows
//   services of other modules the menus call (hooks until those exist)
#pragma once

#include <cstdint>

#include "core/command_arg.h"
#include "core/command_handlers.h"
#include "core/command_table.h"
#include "numbers/errors.h"

// ---- keys and menus ----------------------------------------------------------

// One soft key.  The id says what the key is:
//   MENU_ITEM_CHAR          a character key; the title is what it types and shows
//   bit MENU_ITEM_COMMAND   a command key: command id & 0xFFF, labelled with its name
//   bit MENU_ITEM_MARKABLE  a command key whose label can show the selection mark
//   2 to 89, with a title   a submenu key: opens that menu on the same level
//   0 or 1, with a title    a key the keyboard gives a meaning of its own (1 is hollow)
//   0, no title             a key whose label comes from other state
struct MenuItem {
    int16_t id;
    int16_t title_length;  // bytes of title; 0 = none
    const char *title;     // calculator character set, never null
};

constexpr int16_t MENU_ITEM_CHAR = -1;
constexpr int16_t MENU_ITEM_COMMAND = 0x1000;
constexpr int16_t MENU_ITEM_MARKABLE = 0x2000;
constexpr int MENU_KEYS = 6;

inline bool menu_item_is_command(const MenuItem &item) {
    return item.id >= 0 && (item.id & (MENU_ITEM_COMMAND | MENU_ITEM_MARKABLE)) != 0;
}
inline int menu_item_command(const MenuItem &item) { return item.id & 0xFFF; }

// A menu.  Next and previous chain the pages of one menu into a ring; EXIT
// goes to the parent.  -1 = none.
struct MenuDef {
    int16_t parent;
    int16_t next;
    int16_t prev;
    MenuItem items[MENU_KEYS];
};

constexpr int MENU_COUNT = 90;
extern const MenuDef menu_table[MENU_COUNT];

// The menu of an id, or null for -1 and anything outside the table (menu ids
// also come back from state files).
inline const MenuDef *menu_def(int id) {
    return id >= 0 && id < MENU_COUNT ? &menu_table[id] : nullptr;
}

// Menu ids.  They are stored in the state file and in programs' menu state:
// the numbers never change.
constexpr int MENUID_NONE = -1;
constexpr int MENUID_ALPHA1 = 0;        // ALPHA rows 0 and 1; 2 to 20 their submenus
constexpr int MENUID_ALPHA2 = 1;
constexpr int MENUID_ALPHA_LAST = 20;
constexpr int MENUID_ST = 21;           // stack registers for an argument
constexpr int MENUID_IND_ST = 22;       // IND and the stack registers
constexpr int MENUID_IND = 23;
constexpr int MENUID_MODES1 = 24;       // pages 24 to 28
constexpr int MENUID_DISP1 = 29;        // pages 29 to 32
constexpr int MENUID_CLEAR1 = 33;       // pages 33 and 34
constexpr int MENUID_CONVERT1 = 35;     // pages 35 and 36
constexpr int MENUID_FLAGS = 37;
constexpr int MENUID_PROB = 38;
constexpr int MENUID_CUSTOM1 = 39;      // the custom menu's rows 39 to 41
constexpr int MENUID_CUSTOM2 = 40;
constexpr int MENUID_CUSTOM3 = 41;
constexpr int MENUID_PGM_FCN1 = 42;     // pages 42 to 45
constexpr int MENUID_PGM_XCOMP0 = 46;   // the X?0 tests
constexpr int MENUID_PGM_XCOMPY = 47;   // the X?Y tests
constexpr int MENUID_PRINT1 = 48;       // pages 48 to 50
constexpr int MENUID_TOP_FCN = 51;
constexpr int MENUID_CATALOG = 52;
constexpr int MENUID_BLANK = 53;        // six empty keys while KEYG or KEYX waits
constexpr int MENUID_PROGRAMMABLE = 54;
constexpr int MENUID_VARMENU = 55;
constexpr int MENUID_STAT1 = 56;        // pages 56 and 57
constexpr int MENUID_STAT_CFIT = 58;
constexpr int MENUID_STAT_MODL = 59;
constexpr int MENUID_SUMS1 = 60;        // the summation registers, 60 to 62
constexpr int MENUID_MATRIX1 = 63;      // pages 63 to 65
constexpr int MENUID_MATRIX_SIMQ = 66;
constexpr int MENUID_MATRIX_EDIT1 = 67; // the editor's rows 67 and 68
constexpr int MENUID_MATRIX_EDIT2 = 68;
constexpr int MENUID_BASE = 69;
constexpr int MENUID_BASE_HEX = 70;     // the A...F digits
constexpr int MENUID_BASE_LOGIC = 71;
constexpr int MENUID_SOLVE = 72;
constexpr int MENUID_INTEG = 73;
constexpr int MENUID_INTEG_PARAMS = 74; // the integration limits
constexpr int MENUID_DIR_FCN1 = 75;     // pages 75 and 76
constexpr int MENUID_UNIT_FCN1 = 77;    // pages 77 and 78
constexpr int MENUID_TVM_APP1 = 79;     // pages 79 and 80
constexpr int MENUID_TVM_APP2 = 80;
constexpr int MENUID_TVM_AMORT = 81;
constexpr int MENUID_TVM_TABLE = 82;
constexpr int MENUID_TVM_PARAMS = 83;   // the TVM variables for an argument
constexpr int MENUID_TVM_PRGM1 = 84;    // pages 84 and 85, in program mode
constexpr int MENUID_EQN_FCN = 86;
constexpr int MENUID_PLOT = 87;
constexpr int MENUID_PLOT_PARAM = 88;
constexpr int MENUID_PLOT_VIEW = 89;

// ---- levels, rows, exit kinds -----------------------------------------------------

constexpr int MENU_LEVELS = 6;
constexpr int MENU_LEVEL_ARG = 0;      // argument and command-line entry (frontmost)
constexpr int MENU_LEVEL_ALPHA = 1;    // the ALPHA menus
constexpr int MENU_LEVEL_CATALOG = 2;  // the catalogue after a program was chosen from it
constexpr int MENU_LEVEL_MAIN = 3;     // menus of the shifted keys (menu_show_main)
constexpr int MENU_LEVEL_LISTS = 4;    // the catalogue of DIRS and UNITS
constexpr int MENU_LEVEL_APP = 5;      // the application menu, with its exit callback

// The menu levels' record, written by the menu module only (menus.cpp,
// menu_keys.cpp, menu_user.cpp through display/menus_own.h); everyone else
// reads it here and changes it through the functions below.
struct MenuState {
    int levels[MENU_LEVELS] = {-1, -1, -1, -1, -1, -1};  // the menu id on each level; -1 none
    int row[MENU_LEVELS] = {};        // the row shown, of menus with several rows
    int row_count[MENU_LEVELS] = {};  // how many rows that menu has
    int exit_kind = 0;                // MenuExitKind of the application menu; 0 none
    bool keep_row = false;            // the main menu is sticky: it stays after a key
    bool more_rows = false;           // the frontmost menu has more rows (up/down annunciator)
    unsigned char key_kinds[6] = {};  // MenuKeyKind of each key as last drawn (menu_keys.h)
};
namespace menu_detail { extern MenuState state; }  // written by the menu module only
inline const MenuState &menu_state() { return menu_detail::state; }

// Which callback runs when the application menu (level 5) is replaced.
enum MenuExitKind : int {
    MENU_EXIT_NONE = 0,
    MENU_EXIT_MATRIX_EDITOR = 1,  // mat_exit_editor
    MENU_EXIT_BASE = 2,           // base_menu_exit
    MENU_EXIT_SOLVER = 3,         // solve_exit_var_menu
    MENU_EXIT_INTEG = 4,          // integ_exit_var_menu
    MENU_EXIT_INTEG_LIMITS = 5,   // integ_exit_limits_menu
    MENU_EXIT_AMORT = 6,          // fin_amort_menu_exit
    MENU_EXIT_PLOT_PARAM = 7,     // plot_exit_to_param
    MENU_EXIT_PLOT = 8,           // plot_exit_to_plot_menu
};
constexpr int MENU_EXIT_KINDS = 9;

// An exit callback gets the menu about to replace its own (-1 when the level
// closes) and whether everything is being left (EXITALL).  It puts the next
// application menu in place itself (usually through menu_set(5, ...)) and
// re-arms its kind when that menu is still of its family.
using MenuExitCallback = ErrorCode (*)(int next_id, bool exit_all);

// Installed by each callback's owner (the matrix editor, BASE, the solver,
// the integrator, AMORT, the plot) through menu_set_exit_handler, from the
// engine's registration step.  An armed kind whose owner has installed
// nothing just stores the new menu, as every callback does at least.
extern MenuExitCallback menu_exit_callbacks[MENU_EXIT_KINDS];
// Installs fn as the exit of kind (1..MENU_EXIT_KINDS-1); other kinds are ignored.
void menu_set_exit_handler(int kind, MenuExitCallback fn);

// ---- changing levels ---------------------------------------------------------------

// Sets one level and clears those in front of it (lower numbers); level 5
// first runs the armed exit callback.  Recomputes menu_state().more_rows and the
// up/down annunciator.  Returns the callback's error, with nothing changed;
// E_INTERNAL_ERROR for a level outside 0..5 or an exit kind outside 1..8.
ErrorCode menu_set_level(int level, int id, bool exit_all);

// menu_set_level without exit-all; a failure is shown as an error at once.
// Always 0: the form handlers and the keyboard use.
int menu_set(int level, int id);

int menu_top_level();  // the frontmost level holding a menu; -1 when none
int menu_top_id();     // its menu; -1 when none

// Replaces the application menu, running the armed exit callback first.
ErrorCode menu_set_app_menu(int id, bool exit_all);
// Arms the exit callback of the application menu now shown.
void menu_set_exit_kind(int kind);

// Opens a main menu on level 3 (-1 closes it), trace-printing the name when
// given.  Pressing the key of the menu family already shown keeps the page
// or submenu shown and makes it sticky.
void menu_show_main(int id, const char *name, int length);

// Next row (+1, wrapping to 0), previous row (-1, wrapping to the last) or
// row 0, of the frontmost level.
void menu_step_row(int direction);
void menu_set_row(int row);  // of the frontmost level, unchecked
int menu_get_row();          // of the frontmost level; 0 when none

// Memory clear: every level empty, no rows, no exit kind.
void menu_clear_levels();

// ---- plain stores, for callers that manage the levels themselves --------------------------
// Stores the application menu as is: no exit callback runs, no level in
// front is cleared (an exit callback putting the next menu in place).
void menu_store_app_menu(int id);
void menu_set_level_row(int level, int row);        // unchecked
void menu_set_level_row_count(int level, int count);
void menu_set_keep_row(bool keep);
// The up/down annunciator is the caller's to update.
void menu_set_more_rows(bool more);

// ---- services of other modules -------------------------------------------------------
// Seams that tests may replace; a null hook does nothing.
extern void (*menu_show_error_hook)(ErrorCode err);  // the error line, then a flush
extern void (*menu_redisplay_hook)();                // the full redisplay (mode 0)
