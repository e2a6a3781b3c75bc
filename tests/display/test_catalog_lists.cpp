// The catalogue's lists of variables, programs and directories built from a
// real directory tree: order, duplicates, hollow keys, the refresh, and a
// list that runs out of memory.
#include "core/command_numbers.h"
#include "core/command_table.h"
#include "core/exec.h"
#include "core/keys.h"
#include "core/key_menus.h"
#include "display/catalog.h"
#include "display/menu_key_reader.h"
#include "display/menu_program_fixture.h"
#include "display/menus_own.h"

namespace {

class CatalogListTest : public MenuProgramTest {
protected:
    // These two fields steer where leaving a section leads, so a value from an earlier test must
    // not remain.
    void SetUp() override {
        MenuProgramTest::SetUp();
        catalog_state_own().section_chosen = false;
        catalog_state_own().return_section = -1;
    }
    static void show(int section, int row = 0, int level = MENU_LEVEL_MAIN) {
        menu_set(level, MENUID_CATALOG);
        catalog_state_own().section[level] = section;
        menu_state_own().row[level] = row;
        catalog_draw();
    }
    static int command(const char *name) {
        return key_find_command_by_name(name, static_cast<int>(std::strlen(name)));
    }
    // HOME with the subdirectories S and T, a program with the labels A
    // then B, an empty last program, and the variables V1, V2, V3.
    Directory *s = nullptr, *t = nullptr;
    // The order of creation matters, because programs and variables are listed newest first and
    // subdirectories oldest first. The empty program has to be added last to be the one shown as
    // .END.
    void build_home() {
        s = add_subdir(dir_home_dir(), "S");
        t = add_subdir(dir_home_dir(), "T");
        add_program(dir_home_dir(), {{CMD_LBL, "A"}, {CMD_CLX, nullptr}, {CMD_LBL, "B"}});
        add_program(dir_home_dir(), {});
        put(dir_home_dir(), "V1", val_new_real(R(1)));
        put(dir_home_dir(), "V2", val_new_real(R(2)));
        put(dir_home_dir(), "V3", val_new_real(R(3)));
    }
};

// Two subdirectories, three program entries and three variables make eight keys, hence two rows:
// six keys and then two.
TEST_F(CatalogListTest, DirsListsSubdirectoriesProgramsThenVariables) {
    build_home();
    show(CATSECT_DIRS);
    EXPECT_EQ(menu_row_mismatch({"S", "T", "(.END.)", "(B)", "(A)", "V3"}), "");
    EXPECT_EQ(menu_state().row_count[MENU_LEVEL_MAIN], 2);
    EXPECT_TRUE(menu_state().more_rows);
    show(CATSECT_DIRS, 1);
    EXPECT_EQ(menu_row_mismatch({"V2", "V1", "", "", "", ""}), "");
    show(CATSECT_DIRS, 2);  // past the end: row 0, stored
    EXPECT_EQ(menu_state().row[MENU_LEVEL_MAIN], 0);
    // The six labels are joined by single spaces, so the four empty keys leave four spaces at the
    // end.
    show(CATSECT_SUBDIRS);
    EXPECT_EQ(menu_row_labels(), "S T    ");
}

// A label and a variable may share a name: both are listed, and each key
// gives what it shows.
TEST_F(CatalogListTest, DirsKeysGiveWhatTheyShowWhenALabelAndAVariableShareAName) {
    // B is stored before A so that A, the newer, stands next to the label of the same name.
    add_program(dir_home_dir(), {{CMD_LBL, "A"}});
    put(dir_home_dir(), "B", val_new_real(R(2)));
    put(dir_home_dir(), "A", val_new_real(R(1)));
    show(CATSECT_DIRS);
    EXPECT_EQ(menu_row_mismatch({"(A)", "A", "B", "", "", ""}), "");
    // key_catalog_keydown counts keys from 1, so key 2 is the second label. catalog_get_key_item,
    // used further down, counts from 0.
    struct { int key; int command; int kind; const char *name; } cases[] = {
        {1, CMD_XEQ, AK_LABEL_REF, nullptr}, {2, CMD_RCL, AK_NAME, "A"}, {3, CMD_RCL, AK_NAME, "B"}};
    for (const auto &c : cases) {
        // Each press starts from a fresh draw and no pending command, so a result left by the key
        // before cannot satisfy the checks.
        show(CATSECT_DIRS);
        keys_set_pending(PENDING_NONE);
        key_catalog_keydown(MENU_LEVEL_MAIN, false, c.key);
        EXPECT_EQ(key_pending().command, c.command) << c.key;
        EXPECT_EQ(key_pending().arg.kind, c.kind) << c.key;
        if (c.name != nullptr) {
            EXPECT_EQ(std::string(key_pending().arg.payload.text, key_pending().arg.length), c.name) << c.key;
        }
    }
    show(CATSECT_DIRS);
    keys_set_pending(PENDING_NONE);
    key_catalog_keydown(MENU_LEVEL_MAIN, false, 4);
    EXPECT_EQ(key_pending().command, PENDING_NONE) << "an empty key";
}

TEST_F(CatalogListTest, DirsOfASubdirectoryStartWithUp) {
    build_home();
    // The programs go into S, whose list begins with a key for its parent; the list of HOME has no
    // such key.
    dir_set_current(s);
    add_program(s, {{CMD_CLX, nullptr}});
    add_program(s, {{CMD_LBL, "Z"}});
    show(CATSECT_DIRS);
    // The unnamed program is not the last one: "END".
    EXPECT_EQ(menu_row_mismatch({"..", "(Z)", "(END)", "", "", ""}), "");
}

// For a command that searches, the list runs through the current directory, then its parent HOME,
// then the directories named in PATH. Labels found outside the current directory are hollow, shown
// here in parentheses.
TEST_F(CatalogListTest, ProgramListsAndTheirSearch) {
    build_home();
    Directory *lib = add_subdir(dir_home_dir(), "LIB");
    add_program(lib, {{CMD_LBL, "L"}});
    ListValue *path = val_new_list(2);
    path->body->items[0] = val_new_dir_ref(lib->id);
    path->body->items[1] = val_new_dir_ref(dir_home_dir()->id);  // HOME again: visited once
    put(dir_home_dir(), "PATH", path);
    dir_set_current(s);
    add_program(s, {{CMD_LBL, "M"}});
    show(CATSECT_PGM);
    EXPECT_EQ(menu_row_mismatch({"M", "", "", "", "", ""}), "");
    catalog_state_own().arg_command = command("XEQ");
    show(CATSECT_PGM_ARG);
    EXPECT_EQ(menu_row_mismatch({"M", "(.END.)", "(B)", "(A)", "(L)", ""}), "");
    int dir, item;
    // Index 4 is the fifth key, (L). The call reports the directory's id and the item's place
    // within that directory, not its place in the list.
    ASSERT_TRUE(catalog_get_key_item(4, &dir, &item));
    EXPECT_EQ(dir, lib->id);
    EXPECT_EQ(item, 0);
    catalog_state_own().arg_command = command("CLP");  // not a search command: only the current directory
    show(CATSECT_PGM_ARG);
    EXPECT_EQ(menu_row_mismatch({"M", "", "", "", "", ""}), "");
}

// Only a label followed by command 110 is listed: F qualifies, while G, followed by CLX, does not.
// The leading (=) key stands for no label and is recognised by its item -2.
TEST_F(CatalogListTest, MvarLabelsForTheSolver) {
    add_program(dir_home_dir(), {{CMD_LBL, "F"}, {110, "X"}, {CMD_LBL, "G"}, {CMD_CLX, nullptr}});
    show(15);
    EXPECT_EQ(menu_row_mismatch({"(=)", "F", "", "", "", ""}), "");
    int item;
    ASSERT_TRUE(catalog_get_key_item(0, nullptr, &item));
    EXPECT_EQ(item, -2);
}

// D exists in both directories. The nearer one hides the parent's, so D appears once and is not
// hollow, and H is the only key taken from HOME.
TEST_F(CatalogListTest, ArgumentListsIncludeParentsUnlessTheCommandStores) {
    Directory *sub = add_subdir(dir_home_dir(), "SUB");
    put(dir_home_dir(), "H", val_new_real(R(1)));
    put(dir_home_dir(), "D", val_new_real(R(2)));
    put(sub, "D", val_new_real(R(3)));
    put(sub, "W", val_new_string("w", 1));
    dir_set_current(sub);
    catalog_state_own().arg_command = command("RCL");
    show(CATSECT_REAL_ARG);
    EXPECT_EQ(menu_row_mismatch({"W", "D", "(H)", "", "", ""}), "");  // D once, plain
    int dir, item;
    ASSERT_TRUE(catalog_get_key_item(2, &dir, &item));
    EXPECT_EQ(dir, dir_home_dir()->id);
    // STO leaves the parents out, which empties the third key; asking for its item then fails.
    catalog_state_own().arg_command = command("STO");
    show(CATSECT_REAL_ARG);
    EXPECT_EQ(menu_row_mismatch({"W", "D", "", "", "", ""}), "");
    EXPECT_FALSE(catalog_get_key_item(2, &dir, &item));
}

// A local variable belongs to no directory, so its key reports directory 0. G, in HOME, comes
// after both locals although it was stored first.
TEST_F(CatalogListTest, LocalsComeFirstNewestFirst) {
    put(dir_home_dir(), "G", val_new_real(R(1)));
    ASSERT_EQ(var_store("L1", 2, val_new_real(R(1)), true, false), E_NONE);
    ASSERT_EQ(var_store("L2", 2, val_new_real(R(2)), true, false), E_NONE);
    show(CATSECT_REAL);
    EXPECT_EQ(menu_row_labels(), "L2 L1 G   ");
    int dir, item;
    ASSERT_TRUE(catalog_get_key_item(0, &dir, &item));
    EXPECT_EQ(dir, 0);
}

// Seven variables fill one row and one key of a second, and newest first leaves A for the end. A
// row too far is moved to the last row, 1, and stored, unlike the DIRS list, which goes back to
// row 0.
TEST_F(CatalogListTest, RowsClampToTheLastOne) {
    const char *names[] = {"A", "B", "C", "D", "E", "F", "G"};
    for (const char *n : names) put(dir_home_dir(), n, val_new_real(R(1)));
    show(CATSECT_REAL, 9);
    EXPECT_EQ(menu_state().row[MENU_LEVEL_MAIN], 1);
    EXPECT_EQ(menu_row_labels(), "A     ");
}

TEST_F(CatalogListTest, RefreshFallsBackOrCloses) {
    put(dir_home_dir(), "Z", val_new_complex(R(1), R(2)));
    put(dir_home_dir(), "L", val_new_list(0));
    Directory *sub = add_subdir(dir_home_dir(), "SUB");
    // Static, so that the lambda below can count without capturing anything.
    static int redisplays;
    redisplays = 0;
    menu_redisplay_hook = [] { redisplays++; };
    struct Case {
        int section;
        const char *purge;    // the variable that goes
        int section_after;    // -1: both go and the level closes
    } cases[] = {{CATSECT_CPX, "Z", CATSECT_TOP}, {CATSECT_LIST, "L", CATSECT_TOP_2},
                 {14, "Z", -1}};
    // Each case stores both variables again, since the case before purged at least one. A section
    // that becomes empty falls back to its top row without a redisplay; section 14 closes its
    // level instead, with exactly one redisplay.
    for (const Case &c : cases) {
        put(dir_home_dir(), "Z", val_new_complex(R(1), R(2)));
        put(dir_home_dir(), "L", val_new_list(0));
        show(c.section);
        ASSERT_EQ(catalog_state().section[MENU_LEVEL_MAIN], c.section);
        // Reset after the draw, so only redisplays caused by the purges are counted.
        redisplays = 0;
        const char *others[] = {"Z", "L"};
        for (const char *n : others) {   // a purge refreshes the catalogue
            // In the closing case both variables go. The single redisplay expected below also
            // shows that the first purge alone did not close the level.
            if (c.section_after == -1 || std::strcmp(n, c.purge) == 0) {
                EXPECT_EQ(var_purge(n, 1, false, true, false), 1);
            }
        }
        if (c.section_after == -1) {
            EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENUID_NONE) << c.section;
            EXPECT_EQ(redisplays, 1) << c.section;
        } else {
            EXPECT_EQ(catalog_state().section[MENU_LEVEL_MAIN], c.section_after) << c.section;
            EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENUID_CATALOG) << c.section;
            EXPECT_EQ(redisplays, 0) << c.section;
        }
    }
    // The subdirectory list closes when the last subdirectory is gone.
    show(CATSECT_SUBDIRS);
    catalog_refresh();
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENUID_CATALOG);
    // Only the count is changed, which makes the list look empty while the subdirectory itself
    // stays allocated.
    dir_home_dir()->subdir_count = 0;
    catalog_refresh();
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_MAIN], MENUID_NONE);
    dir_home_dir()->subdir_count = 1;   // the tree gives it back
    (void)sub;
    // The hook is global and would otherwise outlive this test.
    menu_redisplay_hook = nullptr;
}

TEST_F(CatalogListTest, OutOfMemoryShowsOneRowOfEmptyHollowKeys) {
    // Every allocation of the draw fails in turn: each time the row is
    // either the whole list or six empty hollow keys, and nothing leaks.
    Directory *sub = add_subdir(dir_home_dir(), "SUB");
    // Gives 40 different names, VAA to VAZ and then VBA to VBN, 20 in each directory. With none
    // hidden by another, the full list needs 7 rows, as 40 / 6 is rounded up.
    for (int i = 0; i < 40; i++) {
        char name[4] = {'V', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), 0};
        put(i % 2 ? sub : dir_home_dir(), name, val_new_real(R(i)));
    }
    dir_set_current(sub);
    catalog_state_own().arg_command = command("RCL");
    int failures = 0;
    // Pass n makes the nth allocation fail. The loop ends at the first n that the draw never
    // reaches, so the number of allocations need not be known here.
    for (long n = 1;; n++) {
        long live = mem_live_blocks();
        mem_fail_at(n);
        show(CATSECT_REAL_ARG, 3);
        long calls = mem_alloc_calls();
        mem_fail_at(0);
        // Checked before the exit test, so the draw that succeeds must also give back everything
        // it allocated.
        EXPECT_EQ(mem_live_blocks(), live) << n;
        if (calls < n) break;   // nothing failed: the full list
        failures++;
        EXPECT_EQ(menu_row_mismatch({"()", "()", "()", "()", "()", "()"}), "") << n;
        EXPECT_EQ(menu_state().row[MENU_LEVEL_MAIN], 0) << n;
        EXPECT_EQ(menu_state().row_count[MENU_LEVEL_MAIN], 1) << n;
        EXPECT_FALSE(menu_state().more_rows) << n;
        int item;
        EXPECT_FALSE(catalog_get_key_item(0, nullptr, &item)) << n;
    }
    // Guards against a loop that ended without exercising the failures. The state checked after it
    // comes from the last, complete draw, which kept the requested row 3.
    EXPECT_GE(failures, 2);   // the list array and the directories visited
    EXPECT_EQ(menu_state().row_count[MENU_LEVEL_MAIN], 7);
    EXPECT_EQ(menu_state().row[MENU_LEVEL_MAIN], 3);
}

}  // namespace
