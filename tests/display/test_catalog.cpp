/*
 * Checks the catalogue's fixed lists, its top rows and unit rows, and the moves between sections,
 * mostly by drawing a section and reading the key labels back. The engine's menu, catalogue and
 * mode state is global and is written directly through the _own() accessors. A test therefore sets
 * the level, section and row first, draws, and then looks at both the labels and the state that
 * the draw left behind.
 */
#include <cstring>

#include "core/command_table.h"
#include "display/catalog.h"
#include "display/disp_toggles.h"
#include "display/display_fixture.h"
#include "display/menu_key_reader.h"
#include "display/disp_own.h"
#include "display/menus_own.h"

namespace {

class CatalogTest : public DisplayTest {
protected:
    // The base fixture runs first, then the menu levels and the flags that would carry over from
    // another test are reset.
    void SetUp() override {
        DisplayTest::SetUp();
        menu_clear_levels();
        catalog_state_own().section_chosen = false;
        disp_modes_own().skin_flags = 0;
    }
    void TearDown() override { disp_modes_own().skin_flags = 0; DisplayTest::TearDown(); }
    static std::string row(int hollow = 0) { return menu_row_labels(hollow); }
    // The section and row are written after menu_set and before the draw, so catalog_draw works
    // from exactly these values, even a row that does not exist.
    static void show(int level, int section, int r = 0) {
        menu_set(level, MENUID_CATALOG);
        catalog_state_own().section[level] = section;
        menu_state_own().row[level] = r;
        catalog_draw();
    }
};

// The row counts are of six keys each: section 1 has 43 rows, hence 258 entries, the last three of
// which are fillers at 255 to 257.
TEST_F(CatalogTest, FunctionListsFillWholeRows) {
    struct Case {
        int section, rows;
    } cases[] = {{1, 43}, {19, 3}, {20, 1}, {21, 1}, {22, 4}, {23, 4}, {24, 3}, {26, 3},
                 {27, 2}, {28, 3}, {29, 2}, {30, 3}, {31, 4}, {32, 1}, {33, 1}};
    for (const Case &c : cases) {
        int rows;
        ASSERT_NE(catalog_function_list(c.section, &rows), nullptr) << c.section;
        EXPECT_EQ(rows, c.rows) << c.section;
    }
    int rows;
    const int16_t *fcn = catalog_function_list(1, &rows);
    EXPECT_EQ(fcn[0], key_find_command_by_name("ABS", 3));
    EXPECT_EQ(fcn[255], 43);  // three NULL at the end
    // Four rows of six make 24 entries, so 21 and 22 are the fourth and fifth keys of the last
    // row. Both hold negative values that must survive in the list.
    const int16_t *prgm = catalog_function_list(22, &rows);
    EXPECT_EQ(prgm[21], -2);
    EXPECT_EQ(prgm[22], -3);
}

// Rows count from 0, so 42 is the last of 43. more_rows is still true there: it does not mean that
// further rows follow the one shown.
TEST_F(CatalogTest, LastFcnRowAndRowBeyond) {
    show(MENU_LEVEL_MAIN, 1, 42);
    EXPECT_EQ(row(), "[FND] [MAX] [MIN]   ");
    EXPECT_EQ(menu_state().row_count[MENU_LEVEL_MAIN], 43);
    EXPECT_TRUE(menu_state().more_rows);
    show(MENU_LEVEL_MAIN, 1, 50);  // shown as row 0, the stored row kept
    EXPECT_EQ(row().substr(0, 3), "ABS");
    EXPECT_EQ(menu_state().row[MENU_LEVEL_MAIN], 50);
}

// With both flag bits set, FCN and DIRS change places between the two top rows, and so do MEM and
// UNITS. The mask 1 << 2 goes with the third key, the one read as (h).
TEST_F(CatalogTest, TopRowsFollowTheSkinFlags) {
    show(MENU_LEVEL_MAIN, 0);
    EXPECT_EQ(row(), "DIRS PGM REAL CPX MAT UNITS");
    show(MENU_LEVEL_MAIN, 6);
    EXPECT_EQ(row(1 << 2), "LIST EQN (h) OTHER FCN MEM");
    disp_modes_own().skin_flags = 3;
    show(MENU_LEVEL_MAIN, 0);
    EXPECT_EQ(row(), "FCN PGM REAL CPX MAT MEM");
    show(MENU_LEVEL_MAIN, 6);
    EXPECT_EQ(row(1 << 2), "LIST EQN (h) OTHER DIRS UNITS");
}

// The row is passed by pointer because the call corrects it: asking for row 4 of a 4-row section
// shows row 0 and writes 0 back.
TEST_F(CatalogTest, UnitRowsWrapToZero) {
    char labels[6][8];
    int lengths[6], r = 3, rows;
    catalog_get_unit_row(37, labels, lengths, &r, &rows);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(std::string(labels[3], lengths[3]), "fermi");
    EXPECT_EQ(lengths[4], 0);
    r = 4;
    catalog_get_unit_row(37, labels, lengths, &r, &rows);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(std::string(labels[0], lengths[0]), "m");
    r = 0;
    catalog_get_unit_row(38, labels, lengths, &r, &rows);
    // An octal escape takes at most three digits, so this is "m", the character with code 30, then
    // "2".
    EXPECT_EQ(std::string(labels[0], lengths[0]), "m\0362");
    int total = 0;
    for (int s = 37; s <= 52; s++) {
        int n = 0;
        for (int rr = 0; rr == 0 || rr != 0;) {
            // The call may overwrite rr, so the requested row is kept to step from. The row count
            // is known only after the first call, which is why the end test stands at the bottom.
            int before = rr;
            catalog_get_unit_row(s, labels, lengths, &rr, &rows);
            for (int k = 0; k < 6; k++) n += lengths[k] > 0;
            rr = before + 1;
            if (rr >= rows) break;
        }
        total += n;
    }
    EXPECT_EQ(total, 148);
}

TEST_F(CatalogTest, LeavingTheUnitsChosenByUnits) {
    menu_set(MENU_LEVEL_LISTS, MENUID_CATALOG);
    catalog_choose_section(34);
    catalog_set_section(40);
    EXPECT_TRUE(catalog_state().section_chosen);
    catalog_set_section(34);  // EXIT from a unit list goes to its category row
    EXPECT_EQ(catalog_get_section(), 34);
    catalog_set_section(0);   // EXIT again closes the catalogue
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_LISTS], MENUID_NONE);
    EXPECT_FALSE(catalog_state().section_chosen);
}

// Here the units were entered from section 25, so leaving them goes back to 25 instead of closing
// the catalogue, and the remembered section is used up (-1).
TEST_F(CatalogTest, UnitsFromTheFunctionsReturnThere) {
    show(MENU_LEVEL_MAIN, 25);
    catalog_enter_units();
    EXPECT_EQ(catalog_get_section(), 34);
    catalog_set_section(40);
    catalog_set_section(0);
    EXPECT_EQ(catalog_get_section(), 25);
    EXPECT_EQ(catalog_state().return_section, -1);
}

// The level holds another menu, 21, while sections are rendered through it, and must hold it again
// afterwards. The result is the section's row count.
TEST_F(CatalogTest, RenderSectionRestoresState) {
    menu_set(MENU_LEVEL_ARG, 21);
    int items[6];
    EXPECT_EQ(catalog_render_section(0, 0, items), 2);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ARG], 21);
    EXPECT_EQ(catalog_render_section(1, 0, items), 43);
    EXPECT_EQ(items[0], key_find_command_by_name("ABS", 3));
}

// Section 11 includes parents for RCL and for an indirect argument but not for STO. Section 14
// leaves them out even when the argument is indirect.
TEST_F(CatalogTest, ParentsOnlyForArgumentsThatDoNotStore) {
    EXPECT_FALSE(catalog_includes_parents(3));
    EXPECT_TRUE(catalog_includes_parents(11));
    catalog_state_own().arg_command = key_find_command_by_name("RCL", 3);
    EXPECT_TRUE(catalog_includes_parents(11));
    catalog_state_own().arg_command = key_find_command_by_name("STO", 3);
    EXPECT_FALSE(catalog_includes_parents(11));
    catalog_state_own().arg_command = -1;
    catalog_state_own().arg_indirect = true;
    EXPECT_TRUE(catalog_includes_parents(11));
    EXPECT_FALSE(catalog_includes_parents(14));
    catalog_state_own().arg_indirect = false;
}

// Section 15 has no entries here, so the level stays without a menu; section 1 is a fixed list and
// always has something to show.
TEST_F(CatalogTest, OpenForAnArgumentWithNothingToShow) {
    catalog_open(15);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ARG], MENUID_NONE);
    catalog_open(1);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ARG], MENUID_CATALOG);
    EXPECT_EQ(catalog_get_section(), 1);
}

}  // namespace
