// The menu levels: stacking, the application menu's exit callbacks, main-menu
// stickiness, rows, the up/down annunciator and the menu commands.
#include <gtest/gtest.h>

#include "equations/eqn_list.h"

#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/eng.h"
#include "core/exec.h"
#include "display/catalog.h"
#include "display/menus.h"
#include "host/host_double.h"
#include "memory/flags.h"
#include "display/menus_own.h"

namespace {

// One recorded call of an exit callback: the kind that ran, the menu about to replace the old one
// and whether everything is being closed.
struct ExitCall {
    int kind, next;
    bool exit_all;
};
// The callbacks and hooks write to these file-level records, the tests read them, and reset_all
// empties them.
std::vector<ExitCall> exit_calls;
std::vector<ErrorCode> shown_errors;
int redisplays = 0;
// The last line printed, without the blanks that right-align it.
std::string traced() {
    // back() on an empty vector is undefined, so the case where nothing was printed is answered
    // first.
    if (host_double_printed.empty()) return "";
    const std::string &line = host_double_printed.back();
    const size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? "" : line.substr(first);
}
// Set once base_exit sees the BASE family being left. It stands in for the change back to decimal.
bool base_decimal = false;

// Also called between the cases of a table, so it has to restore everything a case can touch. The
// annunciator records and the logs are cleared after the levels and annunciators, so that calls
// made by the clearing itself are not counted. A -1 in host_double_annunciators means that nothing
// was reported for that annunciator since the reset.
void reset_all() {
    menu_clear_levels();
    for (auto &cb : menu_exit_callbacks) cb = nullptr;
    menu_show_error_hook = [](ErrorCode e) { shown_errors.push_back(e); };
    menu_redisplay_hook = [] { redisplays++; };
    for (int &s : catalog_state_own().section) s = 0;
    catalog_state_own().section_chosen = false;
    catalog_state_own().return_section = -1;
    exec_set_running_flag(false);
    eng_reset_annunciators();
    host_double_annunciator_calls = 0;
    for (int &a : host_double_annunciators) a = -1;
    exit_calls.clear();
    shown_errors.clear();
    redisplays = 0;
    host_double_printed.clear();
    base_decimal = false;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { reset_all(); }
    void TearDown() override {
        // reset_all installs the recording hooks again, so they can be removed only after it.
        reset_all();
        menu_show_error_hook = nullptr;
        menu_redisplay_hook = nullptr;
        // Undoes the binding done by the tests that fill the command table.
        command_reset_handlers();
    }
    // The caller has to pass a value for every level, front to back, because the vector is indexed
    // without a check. -1 is an empty level.
    static void expect_levels(std::vector<int> want) {
        for (int i = 0; i < MENU_LEVELS; i++) EXPECT_EQ(menu_state().levels[i], want[i]) << "level " << i;
    }
};

// Callbacks that behave as their owners are meant to.

// BASE: leaving the family returns to decimal; moving inside it re-arms.
ErrorCode base_exit(int next, bool exit_all) {
    exit_calls.push_back({MENU_EXIT_BASE, next, exit_all});
    // Relies on the ids of the BASE family being contiguous. For example, MENUID_BASE_HEX is
    // inside, while MENUID_NONE (-1) lies below the range and counts as leaving.
    bool inside = next >= MENUID_BASE && next <= MENUID_BASE_LOGIC;
    // The callback stores the menu itself by calling menu_set again. The kind therefore has to be
    // disarmed before a callback runs, or this call would enter base_exit again without end. It is
    // also why staying in the family needs a new arming afterwards.
    menu_set(MENU_LEVEL_APP, next);
    if (exit_all || !inside)
        base_decimal = true;
    else
        menu_set_exit_kind(MENU_EXIT_BASE);
    return E_NONE;
}

// The plot: a plain EXIT goes back to the plot menu.
ErrorCode plot_exit(int next, bool exit_all) {
    exit_calls.push_back({MENU_EXIT_PLOT, next, exit_all});
    // Only a plain EXIT is redirected: next = NONE with exit_all false stores the plot menu, while
    // NONE with exit_all true stays NONE. Any other menu is stored as asked.
    menu_set(MENU_LEVEL_APP, next == MENUID_NONE && !exit_all ? MENUID_PLOT : next);
    return E_NONE;
}

// The matrix editor when an element cannot be stored back.
ErrorCode failing_exit(int next, bool exit_all) {
    exit_calls.push_back({MENU_EXIT_MATRIX_EDITOR, next, exit_all});
    // Returns without storing a menu, so the application level is still as it was when the caller
    // sees the error.
    return E_INSUFFICIENT_MEMORY;
}

} // namespace

TEST_F(MenuTest, FrontLevelsCoverAndUncoverBackLevels) {
    menu_set(MENU_LEVEL_APP, MENUID_MATRIX1);
    menu_set(MENU_LEVEL_LISTS, MENUID_CATALOG);
    menu_set(MENU_LEVEL_MAIN, MENUID_MODES1);
    // Level 0 is the front and level 5 the back. Opened from back to front, the three menus
    // coexist: matrix 63, catalogue 52 and modes 24.
    expect_levels({-1, -1, -1, 24, 52, 63});
    EXPECT_EQ(menu_top_id(), MENUID_MODES1);
    // Closing level 4 clears everything in front of it, not behind.
    menu_set(MENU_LEVEL_LISTS, MENUID_NONE);
    expect_levels({-1, -1, -1, -1, -1, 63});
    EXPECT_EQ(menu_top_id(), MENUID_MATRIX1);
    EXPECT_EQ(menu_top_level(), MENU_LEVEL_APP);
    // Setting a front level leaves the ones behind it alone.
    menu_set(MENU_LEVEL_ALPHA, MENUID_ALPHA1);
    menu_set(MENU_LEVEL_ARG, MENUID_ST);
    // Menu id 0 is a real menu, here the first ALPHA page, so an empty level has to be tested
    // against -1 and not against 0.
    expect_levels({21, 0, -1, -1, -1, 63});
    // Replacing a menu, and not only closing one, clears the levels in front: ST at level 0 goes.
    menu_set(MENU_LEVEL_ALPHA, 4);
    expect_levels({-1, 4, -1, -1, -1, 63});
}

TEST_F(MenuTest, TopLevelIsTheLowestNonEmpty) {
    EXPECT_EQ(menu_top_level(), -1);
    EXPECT_EQ(menu_top_id(), MENUID_NONE);
    EXPECT_EQ(menu_get_row(), 0);
    // Written straight into the state, so the lookup is tested apart from the clearing that
    // menu_set does.
    menu_state_own().levels[2] = MENUID_CATALOG;
    menu_state_own().levels[5] = MENUID_BASE;
    EXPECT_EQ(menu_top_level(), 2);
    EXPECT_EQ(menu_top_id(), MENUID_CATALOG);
}

TEST_F(MenuTest, MoreRowsFollowsTheFrontmostMenu) {
    struct Case {
        // row_count matters for the catalogue, whose rows vary: 43 rows can be stepped through, 1
        // cannot. Menus with fixed pages are judged by their ring instead.
        int level, id, row_count;
        bool more;
    } cases[] = {
        {MENU_LEVEL_MAIN, MENUID_MODES1, 0, true},   // a page ring
        {MENU_LEVEL_MAIN, MENUID_FLAGS, 0, false},   // one page
        {MENU_LEVEL_MAIN, MENUID_PGM_XCOMP0, 0, false},
        {MENU_LEVEL_MAIN, MENUID_CATALOG, 43, true},
        {MENU_LEVEL_MAIN, MENUID_CATALOG, 1, false},
        {MENU_LEVEL_MAIN, MENUID_PROGRAMMABLE, 0, false},  // no KEY 7 or 8 yet
        {MENU_LEVEL_APP, MENUID_VARMENU, 0, false},        // one row
        {MENU_LEVEL_APP, MENUID_NONE, 0, false},
    };
    for (const Case &c : cases) {
        reset_all();
        // The count has to be in place before menu_set, which works out more_rows as it stores the
        // menu.
        menu_state_own().row_count[c.level] = c.row_count;
        menu_set(c.level, c.id);
        EXPECT_EQ(menu_state().more_rows, c.more) << "menu " << c.id;
        // After the reset the annunciator is off, so a menu without more rows causes no call at
        // all.
        EXPECT_EQ(host_double_annunciator_calls, c.more ? 1 : 0) << "menu " << c.id;
        if (c.more) {
            EXPECT_EQ(host_double_annunciators[0], 1);
            // Entry 0 is the up/down annunciator. The others must keep the -1 of the reset.
            for (int i = 1; i < 6; i++) EXPECT_EQ(host_double_annunciators[i], -1);
        }
    }
    // Only changes reach the front end.
    reset_all();
    menu_set(MENU_LEVEL_MAIN, MENUID_MODES1);
    menu_set(MENU_LEVEL_MAIN, MENUID_DISP1);
    // Both menus have more pages, so going from one to the other leaves the annunciator on and
    // sends nothing. Closing the second one below is the next real change.
    EXPECT_EQ(host_double_annunciator_calls, 1);
    menu_set(MENU_LEVEL_MAIN, MENUID_NONE);
    EXPECT_EQ(host_double_annunciator_calls, 2);
    EXPECT_EQ(host_double_annunciators[0], 0);
}

TEST_F(MenuTest, EveryLevelChangeForgetsTheCatalogueReturnSection) {
    catalog_state_own().return_section = 1;
    menu_set(MENU_LEVEL_ARG, MENUID_ST);
    EXPECT_EQ(catalog_state().return_section, -1);
}

TEST_F(MenuTest, LevelOutsideTheSixIsRefused) {
    menu_set(MENU_LEVEL_APP, MENUID_BASE);
    // 6 is the first value past the last level. The refusal has to come before anything is stored,
    // so BASE (69) stays.
    for (int level : {-1, 6, 1000}) EXPECT_EQ(menu_set_level(level, MENUID_MODES1, false), E_INTERNAL_ERROR);
    expect_levels({-1, -1, -1, -1, -1, 69});
}

TEST_F(MenuTest, BaseExitKeepsTheBaseInsideItsFamily) {
    menu_exit_callbacks[MENU_EXIT_BASE] = base_exit;
    menu_set(MENU_LEVEL_APP, MENUID_BASE);
    menu_set_exit_kind(MENU_EXIT_BASE);
    menu_set(MENU_LEVEL_APP, MENUID_BASE_HEX);  // the A...F submenu
    EXPECT_EQ(menu_state().levels[5], MENUID_BASE_HEX);
    // Still armed because base_exit saw a move within its family and set the kind again.
    EXPECT_EQ(menu_state().exit_kind, MENU_EXIT_BASE);
    EXPECT_FALSE(base_decimal);
    menu_set(MENU_LEVEL_APP, MENUID_NONE);      // EXIT at the top
    EXPECT_EQ(menu_state().levels[5], MENUID_NONE);
    EXPECT_EQ(menu_state().exit_kind, MENU_EXIT_NONE);
    EXPECT_TRUE(base_decimal);
    // Two menu changes gave exactly two calls, so the menu_set inside the callback did not run it
    // a second time.
    ASSERT_EQ(exit_calls.size(), 2u);
    EXPECT_EQ(exit_calls[0].next, MENUID_BASE_HEX);
    EXPECT_EQ(exit_calls[1].next, MENUID_NONE);
    EXPECT_FALSE(exit_calls[1].exit_all);
    // Disarmed: the next replacement runs nothing.
    menu_set(MENU_LEVEL_APP, MENUID_MATRIX1);
    EXPECT_EQ(exit_calls.size(), 2u);
}

TEST_F(MenuTest, PlotExitReturnsToThePlotMenuButExitAllClosesEverything) {
    menu_exit_callbacks[MENU_EXIT_PLOT] = plot_exit;
    menu_set(MENU_LEVEL_APP, MENUID_VARMENU);
    menu_set_exit_kind(MENU_EXIT_PLOT);
    menu_set(MENU_LEVEL_APP, MENUID_NONE);
    EXPECT_EQ(menu_state().levels[5], MENUID_PLOT);
    // The callback put the plot menu in place without arming anything, so the next EXIT closes
    // that menu for good.
    EXPECT_EQ(menu_state().exit_kind, MENU_EXIT_NONE);

    menu_set(MENU_LEVEL_APP, MENUID_VARMENU);
    menu_set_exit_kind(MENU_EXIT_PLOT);
    // Two menus are opened in front, so EXITALL has to empty more than the application level.
    menu_set(MENU_LEVEL_MAIN, MENUID_MODES1);
    menu_set(MENU_LEVEL_ARG, MENUID_ST);
    CommandArg arg;
    EXPECT_EQ(cmd_exitall(&arg), E_NONE);
    expect_levels({-1, -1, -1, -1, -1, -1});
    ASSERT_EQ(exit_calls.size(), 2u);
    // exit_all is what tells plot_exit not to bring the plot menu back.
    EXPECT_TRUE(exit_calls[1].exit_all);
    EXPECT_FALSE(menu_state().more_rows);
}

TEST_F(MenuTest, FailingExitCallbackChangesNothingAndIsShown) {
    menu_exit_callbacks[MENU_EXIT_MATRIX_EDITOR] = failing_exit;
    menu_set(MENU_LEVEL_APP, MENUID_MATRIX_EDIT1);
    menu_set_exit_kind(MENU_EXIT_MATRIX_EDITOR);
    menu_set(MENU_LEVEL_MAIN, MENUID_MODES1);
    menu_set(MENU_LEVEL_ARG, MENUID_ST);
    EXPECT_EQ(menu_set_level(MENU_LEVEL_APP, MENUID_NONE, true), E_INSUFFICIENT_MEMORY);
    // The menus in front survive as well, although all levels were to be closed. The callback
    // therefore has to run before any level is cleared.
    expect_levels({21, -1, -1, 24, -1, 67});
    EXPECT_TRUE(shown_errors.empty());
    // menu_set shows the error itself and answers 0.
    menu_set_exit_kind(MENU_EXIT_MATRIX_EDITOR);
    EXPECT_EQ(menu_set(MENU_LEVEL_APP, MENUID_NONE), 0);
    EXPECT_EQ(shown_errors, std::vector<ErrorCode>{E_INSUFFICIENT_MEMORY});
    expect_levels({21, -1, -1, 24, -1, 67});
}

TEST_F(MenuTest, ExitKindsWithoutOrOutsideCallbacks) {
    // An armed kind whose owner installed nothing stores the new menu.
    const MenuExitCallback installed = menu_exit_callbacks[MENU_EXIT_AMORT];
    menu_exit_callbacks[MENU_EXIT_AMORT] = nullptr;
    menu_set(MENU_LEVEL_APP, MENUID_TVM_AMORT);
    menu_set_exit_kind(MENU_EXIT_AMORT);
    // With no callback to store the menu, the level code has to do it itself and still disarm the
    // kind.
    menu_set(MENU_LEVEL_APP, MENUID_TVM_TABLE);
    menu_exit_callbacks[MENU_EXIT_AMORT] = installed;
    EXPECT_EQ(menu_state().levels[5], MENUID_TVM_TABLE);
    EXPECT_EQ(menu_state().exit_kind, MENU_EXIT_NONE);
    // A kind outside 1..8 is an internal error; it is disarmed, so it cannot stick.
    for (int kind : {9, -3}) {
        menu_set_exit_kind(kind);
        EXPECT_EQ(menu_set_app_menu(MENUID_BASE, false), E_INTERNAL_ERROR);
        EXPECT_EQ(menu_state().levels[5], MENUID_TVM_TABLE);
        EXPECT_EQ(menu_state().exit_kind, MENU_EXIT_NONE);
    }
    // The same request now succeeds, because the bad kind was dropped when it was refused.
    EXPECT_EQ(menu_set_app_menu(MENUID_BASE, false), E_NONE);
    EXPECT_EQ(menu_state().levels[5], MENUID_BASE);
    // A kind left armed with no application menu is dropped, not run.
    menu_exit_callbacks[MENU_EXIT_MATRIX_EDITOR] = failing_exit;
    // The level is emptied directly, because closing it through menu_set could run a callback and
    // spoil the count of calls.
    menu_state_own().levels[5] = MENUID_NONE;
    menu_set_exit_kind(MENU_EXIT_MATRIX_EDITOR);
    EXPECT_EQ(menu_set_app_menu(MENUID_STAT1, false), E_NONE);
    EXPECT_TRUE(exit_calls.empty());
    EXPECT_EQ(menu_state().exit_kind, MENU_EXIT_NONE);
}

TEST_F(MenuTest, MainMenuOfTheFamilyShownIsKeptAndSticky) {
    struct Case {
        // shown is the id at the main level beforehand, -1 for none. sticky is the keep_row
        // expected after opened has been asked for.
        int shown, opened, level3_after;
        bool sticky;
    } cases[] = {
        {26, MENUID_MODES1, 26, true},       // a page of the same ring
        {26, MENUID_DISP1, 29, false},       // another menu
        {MENUID_PGM_XCOMPY, MENUID_PGM_FCN1, 47, true},  // a submenu of the family
        {44, MENUID_PGM_FCN1, 44, true},     // the ring passes the root
        {61, MENUID_STAT1, 61, true},        // the sums: parent 57, page of 56
        {MENUID_FLAGS, MENUID_PROB, 38, false},  // single pages
        {-1, MENUID_FLAGS, 37, false},
        {MENUID_FLAGS, MENUID_NONE, -1, false},  // closing
    };
    for (const Case &c : cases) {
        reset_all();
        menu_state_own().levels[3] = c.shown;
        // A menu in front has to close in every case, even when the main menu itself stays as it
        // is.
        menu_state_own().levels[0] = MENUID_ST;
        menu_show_main(c.opened, nullptr, 0);
        EXPECT_EQ(menu_state().levels[3], c.level3_after) << c.shown << " then " << c.opened;
        EXPECT_EQ(menu_state().keep_row, c.sticky) << c.shown << " then " << c.opened;
        EXPECT_EQ(menu_state().levels[0], MENUID_NONE);
        // A sticky menu is already on the screen, so only a real change asks for a redisplay.
        EXPECT_EQ(redisplays, c.sticky ? 0 : 1);
        // A menu whose next is -1 has a single page. The pointer is tested first because closing
        // leaves the id -1, which has no definition to read.
        EXPECT_EQ(menu_state().more_rows, menu_def(c.level3_after) && menu_def(c.level3_after)->next != -1);
    }
}

TEST_F(MenuTest, MainMenuSequenceFromTheStickyPage) {
    menu_show_main(26, nullptr, 0);
    EXPECT_FALSE(menu_state().keep_row);
    menu_show_main(MENUID_MODES1, nullptr, 0);
    // Asking for the root while page 26 of its ring is shown keeps that page instead of returning
    // to the first one.
    EXPECT_EQ(menu_state().levels[3], 26);
    EXPECT_TRUE(menu_state().keep_row);
    menu_show_main(MENUID_DISP1, nullptr, 0);
    EXPECT_EQ(menu_state().levels[3], MENUID_DISP1);
    EXPECT_FALSE(menu_state().keep_row);
    // The same id again: sticky, annunciator left as it was.
    menu_state_own().more_rows = false;
    // Both flags are set just for this call, so the name given to menu_show_main is printed and
    // can be read back from the host.
    flag_set(FLAG_PRINT_TRACE); flag_set(FLAG_PRINTER);
    menu_show_main(MENUID_DISP1, "DISP", 4);
    flag_clear(FLAG_PRINT_TRACE); flag_clear(FLAG_PRINTER);
    EXPECT_TRUE(menu_state().keep_row);
    EXPECT_FALSE(menu_state().more_rows);
    EXPECT_EQ(traced(), "DISP");
}

TEST_F(MenuTest, MainMenuCatalogueAndCustomMenu) {
    // Leftovers of an earlier catalogue visit. Opening it from the main menu has to start again at
    // section 0 with no section to return to.
    catalog_state_own().return_section = 20;
    catalog_state_own().section[3] = 19;
    menu_show_main(MENUID_CATALOG, nullptr, 0);
    EXPECT_EQ(menu_state().levels[3], MENUID_CATALOG);
    EXPECT_EQ(catalog_state().section[3], 0);
    EXPECT_EQ(catalog_state().return_section, -1);
    // No row count has been set since the reset, yet the up/down annunciator comes on.
    EXPECT_TRUE(menu_state().more_rows);
    EXPECT_EQ(host_double_annunciators[0], 1);

    reset_all();
    menu_state_own().levels[3] = MENUID_MODES1;
    menu_show_main(MENUID_CUSTOM2, nullptr, 0);
    EXPECT_EQ(menu_state().levels[3], MENUID_CUSTOM2);
    // The custom menu sets keep_row even though another menu was shown before, and unlike the
    // sticky cases above it still asks for a redisplay.
    EXPECT_TRUE(menu_state().keep_row);
    EXPECT_TRUE(menu_state().more_rows);
    EXPECT_EQ(redisplays, 1);
}

TEST_F(MenuTest, StepRowWrapsAtBothEnds) {
    menu_step_row(1);  // nothing shown: nothing happens
    EXPECT_EQ(menu_state().row[0], 0);
    menu_set(MENU_LEVEL_APP, MENUID_BASE);
    menu_set(MENU_LEVEL_MAIN, MENUID_CATALOG);
    // With 43 rows the valid rows are 0 to 42, so stepping back from 0 gives 42 and stepping on
    // from 42 gives 0.
    menu_state_own().row_count[3] = 43;
    menu_step_row(-1);
    EXPECT_EQ(menu_get_row(), 42);
    menu_step_row(1);
    EXPECT_EQ(menu_get_row(), 0);
    menu_set_row(17);
    EXPECT_EQ(menu_state().row[3], 17);
    // A step of 0 is not a no-op: it goes from row 17 back to row 0.
    menu_step_row(0);
    EXPECT_EQ(menu_get_row(), 0);
    EXPECT_EQ(menu_state().row[5], 0);  // the level behind is not touched
}

TEST_F(MenuTest, MenuCommandOnlyWhileAProgramRuns) {
    CommandArg arg;
    // Without a running program the command is refused before it touches a level.
    EXPECT_EQ(cmd_menu(&arg), E_RESTRICTED_OPERATION);
    EXPECT_EQ(menu_state().levels[3], MENUID_NONE);
    exec_set_running_flag(true);
    // Gives the command a front menu to close, so the check below shows that opening menu 54
    // clears level 0.
    menu_state_own().levels[0] = MENUID_ST;
    EXPECT_EQ(cmd_menu(&arg), E_NONE);
    expect_levels({-1, -1, -1, 54, -1, -1});
    EXPECT_TRUE(menu_state().keep_row);
}

TEST_F(MenuTest, DirsAndUnitsOpenTheCatalogueBehindTheMainMenu) {
    struct Case {
        ErrorCode (*cmd)(CommandArg *);
        int section;
    } cases[] = {{cmd_dirs, 53}, {cmd_units, 34}};
    for (const Case &c : cases) {
        reset_all();
        menu_set(MENU_LEVEL_APP, MENUID_MATRIX1);
        menu_set(MENU_LEVEL_MAIN, MENUID_MODES1);
        // A row left from an earlier visit, which could lie beyond the end of the newly chosen
        // section, so opening has to set it to 0.
        menu_state_own().row[4] = 5;
        CommandArg arg;
        EXPECT_EQ(c.cmd(&arg), E_NONE);
        // The catalogue goes to level 4, behind the main level, so the modes menu in front of it
        // closes while the matrix menu at level 5 stays.
        expect_levels({-1, -1, -1, -1, 52, 63});
        EXPECT_EQ(catalog_state().section[4], c.section);
        EXPECT_TRUE(catalog_state().section_chosen);
        EXPECT_EQ(menu_state().row[4], 0);
    }
}

TEST_F(MenuTest, FunctionMenuCommandsAndEqn) {
    struct Case {
        ErrorCode (*cmd)(CommandArg *);
        int menu;
    } cases[] = {{cmd_dir_fcn, 75}, {cmd_unit_fcn, 77}, {cmd_eqn_fcn, 86}};
    for (const Case &c : cases) {
        reset_all();
        CommandArg arg;
        EXPECT_EQ(c.cmd(&arg), E_NONE);
        EXPECT_EQ(menu_state().levels[3], c.menu);
        // The trace flags are not set here, so opening the menu prints nothing.
        EXPECT_TRUE(traced().empty());
    }
    CommandArg arg;
    EXPECT_EQ(cmd_eqn(&arg), E_NONE);  // the equation list opens
    EXPECT_TRUE(eqn_is_active());
    // reset_all does not touch the equation list, so it has to be closed here or it would stay
    // active for later tests.
    eqn_reset();
}

TEST_F(MenuTest, CommandsAreBoundByNumber) {
    command_bind_all_handlers();
    struct Case {
        const char *name;
        CommandHandler handler;
    } cases[] = {
        {"EXITALL", cmd_exitall}, {"MENU", cmd_menu},         {"DIRS", cmd_dirs},
        {"UNITS", cmd_units},     {"DIR.FCN", cmd_dir_fcn},   {"UNIT.FCN", cmd_unit_fcn},
        {"EQN.FCN", cmd_eqn_fcn}, {"EQN", cmd_eqn},
    };
    for (const Case &c : cases) {
        int n = key_find_command_by_name(c.name, static_cast<int>(std::string(c.name).size()));
        // A name that is not found gives a negative number, which must not be used as an index
        // into command_table.
        ASSERT_GE(n, 0) << c.name;
        EXPECT_EQ(command_table[n].handler, c.handler) << c.name;
    }
}

TEST_F(MenuTest, MemoryClearEmptiesEverything) {
    menu_set(MENU_LEVEL_APP, MENUID_BASE);
    // Leaves an exit kind armed. Clearing has to drop it, or it would still be pending for the
    // next application menu.
    menu_set_exit_kind(MENU_EXIT_BASE);
    menu_set(MENU_LEVEL_MAIN, MENUID_MODES1);
    // Values other than the defaults are written directly, so the checks below cannot pass merely
    // because nothing was ever set.
    menu_state_own().row[3] = 2;
    menu_state_own().row_count[3] = 4;
    menu_state_own().keep_row = true;
    menu_clear_levels();
    expect_levels({-1, -1, -1, -1, -1, -1});
    EXPECT_EQ(menu_state().row[3], 0);
    EXPECT_EQ(menu_state().row_count[3], 0);
    EXPECT_EQ(menu_state().exit_kind, MENU_EXIT_NONE);
    EXPECT_FALSE(menu_state().keep_row);
    EXPECT_FALSE(menu_state().more_rows);
}
