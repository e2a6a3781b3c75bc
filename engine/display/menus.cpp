// Map of this file: the table; level state; changing levels; the application
// menu; main menus; rows; commands.
#include "display/menus.h"
#include "core/command_handlers.h"

#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/redisplay.h"

#include "core/command_numbers.h"
#include "core/eng.h"
#include "core/exec.h"
#include "display/catalog.h"
#include "display/menu_user.h"
#include "display/print_trace.h"
#include "display/menus_own.h"

// ---- the table -----------------------------------------------------------------

const MenuDef menu_table[MENU_COUNT] = {
#include "display/menus_data.inc"
};

// ---- level state ------------------------------------------------------------------

namespace menu_detail { MenuState state; }

// Indexed by exit kind. A null entry is legal: menu_set_app_menu then stores the new menu without
// calling anything. Slot 0 stands for "no exit kind" and is never filled by menu_set_exit_handler.
MenuExitCallback menu_exit_callbacks[MENU_EXIT_KINDS] = {};

void menu_set_exit_handler(int kind, MenuExitCallback fn) {
    // Both ends are exclusive, so kinds 1 to 8 are accepted. Passing a null fn uninstalls a
    // handler, which brings back the plain store.
    if (kind > MENU_EXIT_NONE && kind < MENU_EXIT_KINDS) menu_exit_callbacks[kind] = fn;
}

static void show_error_and_flush(ErrorCode err) {
    disp_show_error(err);
    disp_flush();
}
static void redisplay_plain() { disp_redisplay(); }

// Both hooks start out with working defaults, so nothing has to be registered before menus can
// report errors or redraw.
void (*menu_show_error_hook)(ErrorCode) = show_error_and_flush;
void (*menu_redisplay_hook)() = redisplay_plain;

static void redisplay() {
    if (menu_redisplay_hook) menu_redisplay_hook();
}

// Resets the record directly instead of going through menu_set_level, so an armed exit callback is
// dropped without being run. The annunciator is not updated here.
void menu_clear_levels() {
    for (int i = 0; i < MENU_LEVELS; i++) {
        menu_state_own().levels[i] = MENUID_NONE;
        menu_state_own().row[i] = 0;
        menu_state_own().row_count[i] = 0;
    }
    menu_state_own().exit_kind = MENU_EXIT_NONE;
    menu_state_own().keep_row = false;
    menu_state_own().more_rows = false;
}

// The lowest index wins: with levels {-1, -1, -1, 24, -1, 55} the result is 3, and menu 55 on
// level 5 stays covered until level 3 is emptied.
int menu_top_level() {
    for (int i = 0; i < MENU_LEVELS; i++)
        if (menu_state_own().levels[i] != MENUID_NONE) return i;
    return -1;
}

int menu_top_id() {
    int level = menu_top_level();
    return level < 0 ? MENUID_NONE : menu_state_own().levels[level];
}

static bool has_next_page(int id) {
    const MenuDef *def = menu_def(id);
    return def && def->next != MENUID_NONE;
}

// ---- changing levels -------------------------------------------------------------

// Whether the frontmost menu has more rows or pages than the one shown.
static bool frontmost_has_more_rows() {
    int level = menu_top_level();
    if (level < 0) return false;
    // The source of the answer depends on the menu: the catalogue uses the row count kept for its
    // level, menus 54 and 55 are asked through their own functions, and the fixed menus have more
    // when the table links them to a next page.
    switch (menu_state_own().levels[level]) {
        case MENUID_CATALOG: return menu_state_own().row_count[level] > 1;
        case MENUID_PROGRAMMABLE: return menu_prog_has_more_keys();
        case MENUID_VARMENU: return menu_varmenu_has_more_rows();
        default: return has_next_page(menu_state_own().levels[level]);
    }
}

ErrorCode menu_set_level(int level, int id, bool exit_all) {
    if (level < 0 || level >= MENU_LEVELS) return E_INTERNAL_ERROR;
    if (level == MENU_LEVEL_APP) {
        // The id is not stored here, because an exit callback may put a different menu on level 5.
        // An error returns before the levels in front are cleared.
        ErrorCode err = menu_set_app_menu(id, exit_all);
        if (err != E_NONE) return err;
    } else {
        menu_state_own().levels[level] = id;
    }
    for (int i = 0; i < level; i++) menu_state_own().levels[i] = MENUID_NONE;
    // Has to follow the clearing above, since it looks at whichever level is now frontmost. When
    // id is -1 that is a level further back, or none.
    menu_state_own().more_rows = frontmost_has_more_rows();
    eng_update_annunciators({.updown = menu_state_own().more_rows});
    catalog_state_own().return_section = -1;
    return E_NONE;
}

int menu_set(int level, int id) {
    ErrorCode err = menu_set_level(level, id, false);
    if (err != E_NONE && menu_show_error_hook) menu_show_error_hook(err);
    return 0;
}

// ---- the application menu ---------------------------------------------------------

ErrorCode menu_set_app_menu(int id, bool exit_all) {
    // The callback needs both a menu on level 5 and an armed kind. If the level is empty, a
    // leftover kind is simply cleared below.
    if (menu_state_own().levels[MENU_LEVEL_APP] != MENUID_NONE && menu_state_own().exit_kind != MENU_EXIT_NONE) {
        // Disarmed before the call: a callback that stores its next menu
        // through menu_set(5, ...) must not run itself again.
        int kind = menu_state_own().exit_kind;
        menu_state_own().exit_kind = MENU_EXIT_NONE;
        if (kind < 1 || kind >= MENU_EXIT_KINDS) return E_INTERNAL_ERROR;
        MenuExitCallback callback = menu_exit_callbacks[kind];
        // From here the callback owns the change: it must store the next menu itself, and its
        // result becomes the result of this function.
        if (callback) return callback(id, exit_all);
        menu_state_own().levels[MENU_LEVEL_APP] = id;
        return E_NONE;
    }
    menu_state_own().levels[MENU_LEVEL_APP] = id;
    // Each plain replacement leaves the new menu without an exit kind, so a caller that wants one
    // must call menu_set_exit_kind after storing the menu, not before.
    menu_state_own().exit_kind = MENU_EXIT_NONE;
    return E_NONE;
}

void menu_set_exit_kind(int kind) { menu_state_own().exit_kind = kind; }

// Leaves exit_kind as it is, so a kind armed earlier stays armed for the menu stored here.
void menu_store_app_menu(int id) { menu_state_own().levels[MENU_LEVEL_APP] = id; }
void menu_set_level_row(int level, int row) { menu_state_own().row[level] = row; }
void menu_set_level_row_count(int level, int count) { menu_state_own().row_count[level] = count; }
void menu_set_keep_row(bool keep) { menu_state_own().keep_row = keep; }
void menu_set_more_rows(bool more) { menu_state_own().more_rows = more; }

// ---- main menus --------------------------------------------------------------------

// The first menu of a family: parents followed up to a menu without one.
// Bounded, so that a broken table cannot loop.
static int menu_root(int id) {
    // If menu C has parent B and B has parent A, which has none, the walk from C returns A. An id
    // outside the table is returned unchanged.
    for (int steps = 0; steps < MENU_COUNT; steps++) {
        const MenuDef *def = menu_def(id);
        if (!def || def->parent == MENUID_NONE) return id;
        id = def->parent;
    }
    return id;
}

// Whether opening id while the main menu shows `current` keeps what is shown:
// both belong to one family, or id's family is a page of current's ring.
static bool main_menu_is_sticky(int current, int id) {
    if (current == MENUID_NONE || id == MENUID_NONE) return false;
    // Comparing roots lets a submenu match the menu it was opened from. The ring walk below covers
    // families that are linked as sibling pages rather than by parent.
    int root = menu_root(current), target = menu_root(id);
    if (root == target) return true;
    const MenuDef *def = menu_def(root);
    if (!def || def->next == MENUID_NONE) return false;
    int page = def->next;
    // The walk ends once it is back at root; the step limit covers a ring that never returns
    // there.
    for (int steps = 0; steps < MENU_COUNT && page != root; steps++) {
        if (page == target) return true;
        const MenuDef *p = menu_def(page);
        if (!p) return false;
        page = p->next;
    }
    return false;
}

void menu_show_main(int id, const char *name, int length) {
    if (name) print_trace_name(name, length);
    bool changed = false;
    // Levels 0 to 2 lie in front of the main menu and would hide it, so they are emptied even when
    // the main menu itself stays the same.
    for (int i = MENU_LEVEL_ARG; i < MENU_LEVEL_MAIN; i++) {
        changed = changed || menu_state_own().levels[i] != MENUID_NONE;
        menu_state_own().levels[i] = MENUID_NONE;
    }
    if (changed) catalog_state_own().return_section = -1;
    int &main_level = menu_state_own().levels[MENU_LEVEL_MAIN];
    if (id == main_level) {
        menu_state_own().keep_row = true;
        redisplay();
        return;
    }
    // Custom rows skip the family test, so asking for row 40 while 39 is shown really switches
    // rows. They are sticky from the start and always report more rows.
    if (id >= MENUID_CUSTOM1 && id <= MENUID_CUSTOM3) {
        main_level = id;
        catalog_state_own().return_section = -1;
        menu_state_own().keep_row = true;
        redisplay();
        menu_state_own().more_rows = true;
        eng_update_annunciators({.updown = 1});
        return;
    }
    bool sticky = main_menu_is_sticky(main_level, id);
    menu_state_own().keep_row = sticky;
    if (!sticky) {
        main_level = id;
        catalog_state_own().return_section = -1;
        // The section is chosen before the redraw so that the catalogue is drawn from section 0.
        if (id == MENUID_CATALOG) catalog_set_section(0);
        redisplay();
    }
    // Tests main_level rather than id: in the sticky case the page shown was kept and may differ
    // from the one asked for.
    menu_state_own().more_rows = main_level == MENUID_CATALOG || has_next_page(main_level);
    eng_update_annunciators({.updown = menu_state_own().more_rows});
}

// ---- rows ------------------------------------------------------------------------

void menu_step_row(int direction) {
    int level = menu_top_level();
    if (level < 0) return;
    int &row = menu_state_own().row[level];
    if (direction == 0) {
        row = 0;
    } else if (direction == -1) {
        // With three rows, stepping back from row 0 gives -1, which wraps to 2; stepping forward
        // from row 2 gives 3, which wraps to 0.
        if (--row < 0) row = menu_state_own().row_count[level] - 1;
    } else {
        if (++row >= menu_state_own().row_count[level]) row = 0;
    }
}

void menu_set_row(int row) {
    int level = menu_top_level();
    if (level >= 0) menu_state_own().row[level] = row;
}

int menu_get_row() {
    int level = menu_top_level();
    return level < 0 ? 0 : menu_state_own().row[level];
}

// ---- commands ----------------------------------------------------------------------

ErrorCode cmd_exitall(CommandArg *) { return menu_set_level(MENU_LEVEL_APP, MENUID_NONE, true); }

ErrorCode cmd_menu(CommandArg *) {
    // Opening the programmable menu is refused unless a program is running.
    if (!exec_program_running()) return E_RESTRICTED_OPERATION;
    menu_set(MENU_LEVEL_MAIN, MENUID_PROGRAMMABLE);
    // Set after the menu is opened; menu_set does not touch keep_row, so the order only matters
    // for reading.
    menu_state_own().keep_row = true;
    return E_NONE;
}

// The catalogue of DIRS and UNITS sits behind the main menu.
static ErrorCode open_list(int section) {
    menu_set(MENU_LEVEL_LISTS, MENUID_CATALOG);
    catalog_choose_section(section);
    // Acts on the frontmost level, which is the lists level only because menu_set has just emptied
    // levels 0 to 3.
    menu_set_row(0);
    return E_NONE;
}

ErrorCode cmd_dirs(CommandArg *) { return open_list(53); }
ErrorCode cmd_units(CommandArg *) { return open_list(34); }

// Goes through menu_show_main, so running it again while its family is shown keeps the current
// page and makes it sticky. The null name suppresses the trace print.
ErrorCode cmd_dir_fcn(CommandArg *) {
    menu_show_main(MENUID_DIR_FCN1, nullptr, 0);
    return E_NONE;
}

ErrorCode cmd_unit_fcn(CommandArg *) {
    menu_show_main(MENUID_UNIT_FCN1, nullptr, 0);
    return E_NONE;
}

ErrorCode cmd_eqn_fcn(CommandArg *) {
    menu_show_main(MENUID_EQN_FCN, nullptr, 0);
    return E_NONE;
}

