/*
 * Keeps pointers to the screens that may take the keyboard, in registration order, and answers
 * with the first whose active callback says yes, so each record must outlive its registration.
 */
#include "core/key_screens.h"

namespace {
const KeyScreen *screens[KEY_SCREEN_SLOTS] = {};
int screen_count = 0;
const EquationListDoor *equation_list = nullptr;
}  // namespace

bool key_screen_register(const KeyScreen *screen) {
    // Duplicates are looked for before the full test, so registering a known screen again succeeds
    // even with every slot taken.
    for (int i = 0; i < screen_count; i++)
        if (screens[i] == screen) return true;
    if (screen == nullptr || screen_count == KEY_SCREEN_SLOTS) return false;
    screens[screen_count++] = screen;
    return true;
}

const KeyScreen *key_screen_active() {
    for (int i = 0; i < screen_count; i++)
        if (screens[i]->active()) return screens[i];
    return nullptr;
}

int key_screen_count() { return screen_count; }

const KeyScreen *key_screen_at(int index) { return index >= 0 && index < screen_count ? screens[index] : nullptr; }

void key_screen_clear() {
    for (int i = 0; i < screen_count; i++) screens[i] = nullptr;
    screen_count = 0;
    equation_list = nullptr;
}

void key_set_equation_list(const EquationListDoor *door) { equation_list = door; }
const EquationListDoor *key_equation_list() { return equation_list; }
