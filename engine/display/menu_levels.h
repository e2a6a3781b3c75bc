// Menu levels: which menu each of the six levels shows.  Level 0 is the
// frontmost, 3 the main menu, 5 the application menu.  The menu definitions,
// drawing and exit callbacks join here.
#pragma once

constexpr int MENU_LEVELS = 6;
constexpr int MENU_CUSTOM1 = 39;       // CUSTOM rows 39 to 41
constexpr int MENU_CUSTOM3 = 41;
constexpr int MENU_PROGRAMMABLE = 54;
constexpr int MENU_VARMENU = 55;
constexpr int MENU_BASE = 69;
constexpr int MENU_BASE_HEX = 70;      // the A...F digits

extern int menu_levels[MENU_LEVELS];   // a menu id or -1 each
extern int varmenu_role;               // 0 plain, 3 opened by a running program, others by solvers

// Shows the menu on the level and clears the levels in front of it; 0.
int menu_set(int level, int id);
int menu_top_id();   // first of levels 0-4 that is not -1, else level 5

// Which exit callback runs when the application menu (level 5) is replaced:
// 0 none, 2 BASE, 5 integration limits, others of the menus.
extern int menu_exit_kind;
void menu_set_exit_kind(int kind);

// Catalogue hooks that storage calls.  Stand-ins until the catalogue joins:
// a refresh is counted, and the parents rule is a settable answer.
void catalog_refresh();
bool catalog_includes_parents(int category);
extern int catalog_refresh_count;
extern bool catalog_parents_answer;
