/*
 * Holds the menu id of each level, with -1 for an empty one, along with a few menu settings;
 * setting a level empties those numbered below it, which would otherwise hide it.
 */
#include "display/menu_levels.h"

int menu_levels[MENU_LEVELS] = {-1, -1, -1, -1, -1, -1};
int varmenu_role = 0;

int menu_set(int level, int id) {
    menu_levels[level] = id;
    for (int i = 0; i < level; i++) menu_levels[i] = -1;
    return 0;
}

int menu_top_id() {
    for (int i = 0; i < MENU_LEVELS - 1; i++) {
        if (menu_levels[i] != -1) return menu_levels[i];
    }
    // The last level is returned unchecked, so -1 means no menu at any level.
    return menu_levels[MENU_LEVELS - 1];
}

int menu_exit_kind = 0;
void menu_set_exit_kind(int kind) { menu_exit_kind = kind; }

int catalog_refresh_count = 0;
bool catalog_parents_answer = false;
void catalog_refresh() { catalog_refresh_count++; }
bool catalog_includes_parents(int) { return catalog_parents_answer; }
