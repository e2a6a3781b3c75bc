// The catalogue (menu 52): one row of six keys out of a section (functions,
// units, variables by kind, programs, directories) paged with up and down.
// Each menu level keeps its own section and the items behind its keys.
//
// Map of this header:
//   sections
//   per-level and global state
//   drawing, sections, opening, refresh
//   what the argument entry tells the catalogue (until it exists)
#pragma once

#include "display/menus.h"
#include "memory/directory.h"

// ---- sections -------------------------------------------------------------------
enum CatalogSection : int {
    CATSECT_TOP = 0, CATSECT_FCN = 1, CATSECT_PGM = 2, CATSECT_REAL = 3, CATSECT_CPX = 4,
    CATSECT_MAT = 5, CATSECT_TOP_2 = 6, CATSECT_LIST = 7, CATSECT_EQN = 8, CATSECT_EQN_NAMED = 9,
    CATSECT_PGM_ARG = 10, CATSECT_REAL_ARG = 11, CATSECT_MAT_ARG = 12, CATSECT_EQN_ARG = 13,
    CATSECT_VARS = 14, CATSECT_PGM_SOLVE = 15, CATSECT_PGM_INTEG = 16, CATSECT_PGM_MENU = 17,
    CATSECT_EXT_1 = 18, CATSECT_EXT_TIME = 19, CATSECT_EXT_XFCN = 20, CATSECT_EXT_BASE = 21,
    CATSECT_EXT_PRGM = 22, CATSECT_EXT_STR = 23, CATSECT_EXT_STK = 24, CATSECT_EXT_2 = 25,
    CATSECT_EXT_EQN = 26, CATSECT_EXT_UNIT = 27, CATSECT_EXT_STAT = 28, CATSECT_EXT_DIR = 29,
    CATSECT_EXT_DISP = 30, CATSECT_EXT_MISC = 31, CATSECT_EXT_0_CMP = 32, CATSECT_EXT_X_CMP = 33,
    CATSECT_UNITS_1 = 34, CATSECT_UNITS_2 = 35, CATSECT_UNITS_3 = 36, CATSECT_UNIT_FIRST = 37,
    CATSECT_UNIT_LAST = 52,
    // The unit lists under each of the three units rows.
    CATSECT_UNITS_1_FIRST = 37, CATSECT_UNITS_1_LAST = 42, CATSECT_UNITS_2_FIRST = 43,
    CATSECT_UNITS_2_LAST = 48, CATSECT_UNITS_3_FIRST = 49, CATSECT_UNITS_3_LAST = 52,
    CATSECT_DIRS = 53, CATSECT_SUBDIRS = 54, CATSECT_OTHER = 55, CATSECT_STR_LIST_ARG = 56,
    CATSECT_MAT_LIST_ARG = 57, CATSECT_MAT_LIST_PATH = 58, CATSECT_LIST_ARG = 59,
};
constexpr int CATALOG_SECTIONS = 60;

// ---- state -------------------------------------------------------------------------
// Written by the menu module only (catalog.cpp and the menu files, through
// display/menus_own.h).
struct CatalogState {
    int section[MENU_LEVELS] = {};          // the section shown when the level holds the catalogue
    int key_dirs[MENU_LEVELS][6] = {};      // directory of each key's item (0 a local)
    int key_items[MENU_LEVELS][6] = {};     // command, variable or label index; -1 empty
    bool section_chosen = false;            // chosen by DIRS or UNITS
    int return_section = -1;                // where to go back after the units; -1 none
    // What the argument entry tells the catalogue: the command whose argument
    // is being entered (-1 none) and whether an IND argument is being entered.
    int arg_command = -1;
    bool arg_indirect = false;
    int refresh_count = 0;                  // refreshes storage asked for (tests watch it)
};
namespace catalog_detail { extern CatalogState state; }  // written by the menu module only
inline const CatalogState &catalog_state() { return catalog_detail::state; }

// ---- operations -----------------------------------------------------------------------
void catalog_draw();
int catalog_get_section();
// Sets the frontmost level's section with the rules for leaving the unit
// and directory lists; nothing when no level is shown.
void catalog_set_section(int section);
void catalog_choose_section(int section);  // the same, chosen by DIRS or UNITS
void catalog_enter_units();                // from the function lists; EXIT comes back
// Opens the catalogue on level 0 for an argument; leaves level 0 closed when
// the section has nothing to show.
void catalog_open(int section);
bool catalog_get_key_item(int key, int *dir, int *item);
// After variables, programs or directories changed.
void catalog_refresh();
// Draws a section as the frontmost catalogue would, gives its items and row
// count, and puts every catalogue state back.
int catalog_render_section(int section, int row, int items[6]);
bool catalog_includes_parents(int section);
// One row of unit list 37..52: labels of up to 7 bytes; a row past the end
// becomes row 0.
void catalog_get_unit_row(int section, char labels[6][8], int lengths[6], int *row, int *rows);

// The DIRS list of a directory, the one order both its keys and its drawing
// follow: ".." outside HOME, the subdirectories, the programs (global
// labels from the last, and the END of a program without one), then every
// variable, newest first.  A name may appear twice (a label and a variable).
enum CatalogDirsKind : int { CATDIRS_UP, CATDIRS_SUBDIR, CATDIRS_LABEL, CATDIRS_VARIABLE };
struct CatalogDirsEntry {
    int kind;    // CatalogDirsKind
    int index;   // subdirectory, label or variable index in the directory; -1 for ".."
};
// Calls visit for each entry in order until it returns false.
using CatalogDirsVisit = bool (*)(const CatalogDirsEntry &entry, void *context);
void catalog_visit_dirs(const Directory *dir, CatalogDirsVisit visit, void *context);
// The entry at position (row * 6 + key); false past the end.
bool catalog_dirs_entry_at(const Directory *dir, int position, CatalogDirsEntry *out);

// Function list of a section (1, 19-24, 26-33): its entries and row count;
// none for other sections.
const int16_t *catalog_function_list(int section, int *rows);

// ---- what the argument entry tells the catalogue ------------------------------------
// The command whose argument is being entered (-1 none) and whether an IND
// argument is being entered (CatalogState::arg_command, arg_indirect).
void catalog_set_arg_command(int command);
void catalog_set_arg_indirect(bool indirect);
// The section of one level and the items of its keys, stored as given (a
// caller moving a catalogue from one level to another).
void catalog_set_level_section(int level, int section);
void catalog_set_level_keys(int level, const int dirs[6], const int items[6]);
