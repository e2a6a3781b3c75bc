#include "display/catalog.h"

int catalog_section[MENU_LEVELS] = {0, 0, 0, 0, 0, 0};
bool catalog_section_chosen = false;
int catalog_return_section = -1;

void catalog_set_section(int section) {
    int level = menu_top_level();
    if (level < 0) return;
    catalog_section[level] = section;
}

void catalog_choose_section(int section) {
    catalog_set_section(section);
    catalog_section_chosen = true;
}

int catalog_refresh_count = 0;
bool catalog_parents_answer = false;
void catalog_refresh() { catalog_refresh_count++; }
bool catalog_includes_parents(int) { return catalog_parents_answer; }
