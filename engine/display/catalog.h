// The catalogue's per-level state.  For now only what the menu levels and
// the DIRS and UNITS commands touch: the section of each level and the two
// flags that every level change resets.  The sections' contents, drawing
// and the rules for leaving the unit and directory lists join here.
#pragma once

#include "display/menus.h"

extern int catalog_section[MENU_LEVELS];  // the section shown when the level holds the catalogue
extern bool catalog_section_chosen;       // chosen by DIRS or UNITS
extern int catalog_return_section;        // where to go back after the units; -1 none

// Sets the frontmost level's section; nothing when no level is shown.
void catalog_set_section(int section);
// The same, chosen explicitly (DIRS, UNITS).
void catalog_choose_section(int section);

// Storage tells the catalogue that the variables changed, and asks whether a
// category's list includes the parents' variables.  Stand-ins until the
// catalogue's lists join: a refresh is counted, the rule is a settable answer.
void catalog_refresh();
bool catalog_includes_parents(int category);
extern int catalog_refresh_count;
extern bool catalog_parents_answer;
