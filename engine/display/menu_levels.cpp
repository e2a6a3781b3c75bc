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
    return menu_levels[MENU_LEVELS - 1];
}
