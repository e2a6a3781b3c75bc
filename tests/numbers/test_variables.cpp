// Lookup, store and purge over one fixture tree, hidden locals, ->PAR and
// the object INDEX and the matrix editor work on.
#include "core/command_table.h"
#include "matrix/mat_index_own.h"
#include "core/program.h"
#include <gtest/gtest.h>

#include "numbers/unit_convert.h"
#include "numbers/unit_expr.h"
#include "memory/variables_own.h"
#include "tree_fixture.h"
#include "display/menus_own.h"

namespace {

// ---- lookups ---------------------------------------------------------------------
struct LookupCase {
    // The name is looked up as written, case included, with its length taken from name_len.
    const char *name;
    bool skip_locals, current_only;
    int dir;      // expected handle directory (a level as -level), or 1 for none
    int number;   // the value found; -1 for none, -2 for a value that is no real
};

// Each case starts from a fresh fixture tree, so the expected numbers are those the fixture gives
// the variables and do not depend on the order of the cases.
class Lookup : public TreeTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(Lookup, FollowsLocalsThenDirectoriesThenPath) {
    const LookupCase &c = GetParam();
    DirSlot h = var_resolve(c.name, name_len(c.name), c.skip_locals, c.current_only);
    // Directory ids are known only once the tree exists, while the case table is built before
    // that. The letters T, S and P therefore stand for the ids of the three directories and are
    // replaced here; any other number is taken as it is.
    int dir = c.dir == 'T' ? t->id : c.dir == 'S' ? s->id : c.dir == 'P' ? p->id : c.dir;
    EXPECT_EQ(h.dir, dir);
    // A name that is not found gives directory 1 together with index -1, so both parts of the
    // handle are checked.
    if (c.number == -1) {
        EXPECT_EQ(h.index, -1);
    } else if (c.number < -1) {
        EXPECT_NE(var_value_of_handle(h), nullptr);
    } else {
        EXPECT_TRUE(same_real(num_of(var_value_of_handle(h)), R(c.number)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tree, Lookup,
    ::testing::Values(LookupCase{"L", false, false, -1, 101},    // newest local first
                      LookupCase{"K", false, false, 0, 110},     // the caller's local is seen
                      LookupCase{"M", false, false, -1, 102},
                      LookupCase{"REF", false, false, 1, -1},    // hidden: never seen
                      LookupCase{"C", false, false, 'T', 4},     // current before PATH
                      LookupCase{"B", false, false, 'S', 3},     // parent
                      LookupCase{"A", false, false, 'S', 30},    // nearest parent wins
                      LookupCase{"E", false, false, 2, -2},      // HOME (equation value)
                      LookupCase{"Q", false, false, 'P', 5},     // only through PATH
                      LookupCase{"L", true, false, 1, -1},       // locals skipped
                      LookupCase{"B", false, true, 1, -1},       // current only
                      LookupCase{"C", false, true, 'T', 4},
                      LookupCase{"Z", false, false, 1, -1},
                      LookupCase{"l", false, false, 1, -1}));    // case matters

TEST_F(TreeTest, EquationVariableIsFoundInHome) {
    // in_scope starts with the opposite of the first expected answer, so that a call which did not
    // write it would be noticed. HOME is reached by going upward and gives false; a local and a
    // variable of the current directory give true.
    bool in_scope = true;
    Value *v = var_find("E", 1, &in_scope);
    ASSERT_NE(val_as_equation(v), nullptr);
    EXPECT_FALSE(in_scope);
    ASSERT_NE(var_find("M", 1, &in_scope), nullptr);
    EXPECT_TRUE(in_scope);
    ASSERT_NE(var_find("C", 1, &in_scope), nullptr);
    EXPECT_TRUE(in_scope);
    // M exists only as a local, so the search that leaves locals out finds nothing. The null shows
    // that the scope result is optional.
    EXPECT_EQ(var_find_nonlocal("M", 1, nullptr), nullptr);
}

TEST_F(TreeTest, PathThatIsNotAListIsIgnored) {
    int i = 0;
    while (!alpha_text_equal(home->variables[i].name, home->variables[i].length, "PATH", 4)) i++;
    val_free(home->variables[i].value);
    // The reference names the very directory in which Q lives, so Q would be found if a lone
    // reference were accepted as a path. It is not, and Q is not visible any more.
    home->variables[i].value = val_new_dir_ref(p->id);
    EXPECT_EQ(var_find_path_list(), nullptr);
    EXPECT_TRUE(real_isnan(visible("Q")));
}

TEST_F(TreeTest, PathSkipsStaleAndForeignItems) {
    ListValue *path = var_find_path_list();
    ASSERT_NE(path, nullptr);
    ListValue *longer = val_new_list(3);
    // Two unusable items come before the good one: a real, and a reference to a directory that
    // does not exist. Finding 5 through the third item shows that the search goes on after them
    // instead of stopping.
    longer->body->items[0] = val_new_real(R(5));
    longer->body->items[1] = val_new_dir_ref(40);   // no such directory
    longer->body->items[2] = val_new_dir_ref(p->id);
    int i = 0;
    while (home->variables[i].value != path) i++;
    // The old list is freed only after its entry has been found by its address. From here on path
    // points to freed memory and must not be used.
    val_free(home->variables[i].value);
    home->variables[i].value = longer;
    EXPECT_TRUE(same_real(visible("Q"), R(5)));
}

// ---- stores -------------------------------------------------------------------------
struct StoreCase {
    // name and as_local are the arguments of the store; where tells the one place that must hold
    // the new 9 afterwards.
    const char *name;
    bool as_local;
    const char *where;   // "T" "S" "HOME" or "local0" "local1": where 9 must land
};

class Store : public TreeTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(Store, ReplacesOrCreatesWhereThePartSays) {
    const StoreCase &c = GetParam();
    // On success the variable takes over the new value, so the test does not free it. On an error
    // it stays with the caller, as the failure tests below show by freeing it themselves.
    ASSERT_EQ(var_store(c.name, name_len(c.name), val_new_real(R(9)), c.as_local, false), E_NONE);
    std::string w = c.where;
    CalcReal got = w == "T" ? in_dir(t, c.name) : w == "S" ? in_dir(s, c.name)
                   : w == "local0"                          ? local_at(c.name, 0)
                                                            : local_at(c.name, 1);
    // Two checks are needed: the 9 must be in the expected place, and it must also be what a plain
    // lookup of the name now finds, so no other occupant may hide it.
    EXPECT_TRUE(same_real(got, R(9))) << c.name << " in " << c.where;
    EXPECT_TRUE(same_real(visible(c.name), R(9)));
}

INSTANTIATE_TEST_SUITE_P(
    Tree, Store,
    ::testing::Values(StoreCase{"C", false, "T"},       // replaces in the current directory
                      StoreCase{"B", false, "T"},       // a parent's B is not replaced from below
                      StoreCase{"Q", false, "T"},       // nor a PATH variable
                      StoreCase{"NEW", false, "T"},
                      StoreCase{"K", false, "local0"},  // replaces the caller's local
                      StoreCase{"K", true, "local1"},   // as local: a new one at this level
                      StoreCase{"M", true, "local1"},   // replaces this level's local
                      StoreCase{"C", true, "local1"},   // shadows the directory variable
                      StoreCase{"NEW", true, "local1"}));

TEST_F(TreeTest, StoreLeavesTheOtherOccupantsAlone) {
    ASSERT_EQ(var_store("B", 1, val_new_real(R(9)), false, false), E_NONE);
    EXPECT_TRUE(same_real(in_dir(s, "B"), R(3)));
    ASSERT_EQ(var_store("K", 1, val_new_real(R(8)), true, false), E_NONE);
    // The new local K goes to the current level, while the caller's K at level 0 keeps 110.
    EXPECT_TRUE(same_real(local_at("K", 0), R(110)));
    EXPECT_GT(catalog_state().refresh_count, 0);
}

TEST_F(TreeTest, StoringTheHeldValueAgainKeepsIt) {
    DirSlot h = var_resolve("C", 1, false, true);
    Value *v = var_value_of_handle(h);
    // The value handed in is the one the variable already holds. A store that freed the old value
    // before putting in the new one would leave a freed value behind.
    ASSERT_EQ(var_store("C", 1, v, false, false), E_NONE);
    EXPECT_TRUE(same_real(in_dir(t, "C"), R(4)));
}

TEST_F(TreeTest, GrowthFailureChangesNothing) {
    // T holds 1 of 25 entries: fill it so the next store must grow
    for (int i = t->variable_count; i < t->variable_capacity; i++) {
        // The filler names are single lower-case letters, which the fixture's upper-case names
        // cannot clash with.
        char name[2] = {static_cast<char>('a' + i), 0};
        put(t, name, val_new_real(R(i)));
    }
    int count = t->variable_count;
    // One value is used for both attempts: a refused store leaves it with the caller, so it can be
    // offered again as a local and is freed once at the end.
    Value *v = val_new_real(R(9));
    mem_fail_at(1);
    EXPECT_EQ(var_store("NEW", 3, v, false, false), E_INSUFFICIENT_MEMORY);
    EXPECT_EQ(t->variable_count, count);
    // The locals array is filled as well, so that the next local cannot be added without an
    // allocation.
    fill_locals();
    int locals = local_var_count();
    mem_fail_at(1);
    EXPECT_EQ(var_store("NEW", 3, v, true, false), E_INSUFFICIENT_MEMORY);
    EXPECT_EQ(local_var_count(), locals);
    val_free(v);
}

TEST_F(TreeTest, StoreIntoTheIndexedMatrix) {
    put(t, "MAT", val_new_real_matrix(2, 2));
    alpha_copy_counted(mat_index_own().index_target_name, &mat_index_own().index_target_length, "MAT", 3);
    mat_index_own().index_target_dir = t->id;
    mat_index_own().index_target_mode = 1;
    // Row and column are set to 1, a valid cell both before and after the store, so the 0 checked
    // below can only come from the store itself.
    mat_index_own().index_row = mat_index_own().index_column = 1;
    ASSERT_EQ(var_store("MAT", 3, val_new_real_matrix(3, 3), false, false), E_NONE);
    EXPECT_EQ(mat_index().index_row, 0);
    EXPECT_EQ(mat_index().index_column, 0);

    // With mode 1 the matrix may be replaced and the position goes back to the start. With mode 3
    // the store is refused, the held value keeps its address, and the new value must be freed
    // here.
    mat_index_own().index_target_mode = 3;
    Value *before = var_find("MAT", 3, nullptr);
    Value *v = val_new_real(R(1));
    EXPECT_EQ(var_store("MAT", 3, v, false, false), E_RESTRICTED_OPERATION);
    EXPECT_EQ(var_find("MAT", 3, nullptr), before);
    val_free(v);
    // the same name in another directory is not the edited one
    dir_set_current(s);
    EXPECT_EQ(var_store("MAT", 3, val_new_real(R(1)), false, false), E_NONE);
    // The mode is put back to 0 so that the target no longer restricts anything that runs after
    // this test.
    mat_index_own().index_target_mode = 0;
}

TEST_F(TreeTest, StoreVisibleOrHome) {
    ASSERT_EQ(var_store_visible_or_home("B", 1, val_new_real(R(9))), E_NONE);
    EXPECT_TRUE(same_real(in_dir(s, "B"), R(9)));   // the visible one, in the parent
    ASSERT_EQ(var_store_visible_or_home("NEW", 3, val_new_real(R(8))), E_NONE);
    EXPECT_TRUE(same_real(in_dir(home, "NEW"), R(8)));
    EXPECT_TRUE(real_isnan(in_dir(t, "NEW")));
    // The new variable was made in HOME while T was current; the current directory must be the
    // same as before the call.
    EXPECT_EQ(dir_current(), t);
}

// A name that does not fit the 7-byte field is refused wherever a variable
// is made (raw programs carry names of up to 15 bytes).
TEST_F(TreeTest, NamesOutsideOneToSevenBytesAreRefused) {
    struct { const char *name; int length; ErrorCode expected; } cases[] = {
        {"", 0, E_NAME_TOO_LONG},        {"ABCDEFGH", 8, E_NAME_TOO_LONG},
        {"ABCDEFGHIJKLMNO", 15, E_NAME_TOO_LONG}, {"A", 1, E_NONE}, {"ABCDEFG", 7, E_NONE}};
    for (const auto &c : cases) {
        // The four ways are a plain store, a store as local, a store to the visible variable or
        // HOME, and a store as hidden local. Each must refuse lengths 0, 8 and 15 and accept 1 and
        // 7.
        for (int way = 0; way < 4; way++) {
            const int vars = t->variable_count, home_vars = home->variable_count, locals = local_var_count();
            Value *v = val_new_real(R(5));
            ErrorCode e = way == 0   ? var_store(c.name, c.length, v, false, false)
                          : way == 1 ? var_store(c.name, c.length, v, true, false)
                          : way == 2 ? var_store_visible_or_home(c.name, c.length, v)
                                     : var_store_local(c.name, c.length, v);
            EXPECT_EQ(e, c.expected) << c.length << " way " << way;
            // A refused name must leave nothing behind: the value is still the caller's to free,
            // and neither directory nor the locals have gained an entry.
            if (e != E_NONE) {
                val_free(v);
                EXPECT_EQ(t->variable_count, vars);
                EXPECT_EQ(home->variable_count, home_vars);
                EXPECT_EQ(local_var_count(), locals);
            }
        }
    }
}

TEST_F(TreeTest, ReserveGrowsToExactly) {
    int count = t->variable_count;
    // The argument is the number of free entries wanted beyond those in use. With count variables,
    // 40 gives a capacity of count + 40; asking for 2 after that is already met and changes
    // nothing, and a failed request for 100 keeps the old capacity.
    ASSERT_TRUE(var_reserve(40));
    EXPECT_EQ(t->variable_capacity, count + 40);
    ASSERT_TRUE(var_reserve(2));
    EXPECT_EQ(t->variable_capacity, count + 40);
    mem_fail_at(1);
    EXPECT_FALSE(var_reserve(100));
    EXPECT_EQ(t->variable_capacity, count + 40);
}

// ---- purges ------------------------------------------------------------------------------
struct PurgeCase {
    // The three flags after the name are passed to var_purge in this order.
    const char *name;
    bool search_parents, allow_directory, allow_locals;
    int result;
    bool gone;   // the visible occupant before was removed
};

class Purge : public TreeTest, public ::testing::WithParamInterface<PurgeCase> {};

TEST_P(Purge, RemovesOnlyWhatItMay) {
    const PurgeCase &c = GetParam();
    int len = name_len(c.name);
    Value *before = var_find(c.name, len, nullptr);
    // A result of 0 means refused. Finding nothing that may be removed gives 1, the same as a
    // removal, so only the gone column tells the two apart.
    EXPECT_EQ(var_purge(c.name, len, c.search_parents, c.allow_directory, c.allow_locals), c.result);
    // The occupant is compared by address, not with null, because removing a local can uncover
    // another variable of that name. Purging the newest L brings the caller's L into view, which
    // still counts as gone for the first one.
    EXPECT_EQ(var_find(c.name, len, nullptr) != before, c.gone) << c.name;
}

// CLV: (directory, no locals); LCLV: (locals only); the TVM menus: (both).
INSTANTIATE_TEST_SUITE_P(
    Tree, Purge,
    ::testing::Values(PurgeCase{"C", false, true, false, 1, true},    // CLV in the current directory
                      PurgeCase{"M", false, true, false, 0, false},   // CLV on a local: refused (11)
                      PurgeCase{"B", false, true, false, 1, false},   // CLV: the parent's is not found
                      PurgeCase{"B", true, true, false, 1, true},     // with parents searched
                      PurgeCase{"C", false, false, true, 1, false},   // LCLV on a variable: silent
                      PurgeCase{"M", false, false, true, 1, true},    // LCLV on this level's local
                      PurgeCase{"K", false, false, true, 1, false},   // the caller's local stays
                      PurgeCase{"Z", false, true, true, 1, false},    // nothing to do
                      PurgeCase{"L", false, true, true, 1, true}));

TEST_F(TreeTest, LocalHidesVariableForRecallStoreAndPurge) {
    put(t, "M", val_new_real(R(40)));
    EXPECT_TRUE(same_real(visible("M"), R(102)));
    // With a local M of 102 in front of the directory's M of 40, the store changes the local. The
    // purge that may not touch locals is refused and does not go on to the hidden 40.
    ASSERT_EQ(var_store("M", 1, val_new_real(R(9)), false, false), E_NONE);
    EXPECT_TRUE(same_real(local_at("M", 1), R(9)));
    EXPECT_TRUE(same_real(in_dir(t, "M"), R(40)));
    EXPECT_EQ(var_purge("M", 1, false, true, false), 0);
    EXPECT_TRUE(same_real(in_dir(t, "M"), R(40)));
}

TEST_F(TreeTest, PurgeRefusesTheEditedMatrix) {
    alpha_copy_counted(mat_index_own().index_target_name, &mat_index_own().index_target_length, "C", 1);
    mat_index_own().index_target_dir = t->id;
    mat_index_own().index_target_mode = 3;
    // The refusal does not depend on the kind of the value: C is a real here, and its name and
    // directory matching the target in mode 3 are enough.
    EXPECT_EQ(var_purge("C", 1, false, true, false), 0);
    EXPECT_TRUE(same_real(in_dir(t, "C"), R(4)));
    mat_index_own().index_target_mode = 0;
}

// ---- hidden locals ----------------------------------------------------------------------
TEST_F(TreeTest, HiddenLocals) {
    EXPECT_TRUE(same_real(num_of(var_find_local("REF", 3, false)), R(7)));
    EXPECT_EQ(var_find("REF", 3, nullptr), nullptr);
    ASSERT_EQ(var_store_local("REF", 3, val_new_real(R(8))), E_NONE);
    // The store above replaced the 7 of this level with 8. The count is taken after it and serves
    // as the base for the later checks.
    int count = local_var_count();
    EXPECT_TRUE(same_real(num_of(var_find_local("REF", 3, false)), R(8)));
    // a deeper level sees the caller's only with all levels
    ASSERT_EQ(rtn_push(t->id, 0, 0), E_NONE);
    EXPECT_EQ(var_find_local("REF", 3, false), nullptr);
    EXPECT_TRUE(same_real(num_of(var_find_local("REF", 3, true)), R(8)));
    // Removal looks only at the current level. The caller's REF is visible from here with all
    // levels searched, but it is not taken away.
    EXPECT_EQ(var_remove_local("REF", 3), nullptr);
    Value *seven = val_new_real(R(7));
    ASSERT_EQ(var_store_ref_local(seven), E_NONE);   // a duplicate is stored
    EXPECT_EQ(local_var_count(), count + 1);
    mem_fail_at(1);
    EXPECT_EQ(var_store_ref_local(seven), E_INSUFFICIENT_MEMORY);
    // The call stores a duplicate, so seven stays with the test after a success as well as after
    // the failure, and is freed here once.
    val_free(seven);
    rtn_discard_frame();   // level 2's REF goes
    EXPECT_EQ(local_var_count(), count);
    // Removing a local hands its value to the caller instead of freeing it, so the test can read
    // the 8 and must free it.
    Value *taken = var_remove_local("REF", 3);
    EXPECT_TRUE(same_real(num_of(taken), R(8)));
    val_free(taken);
    EXPECT_EQ(var_find_local("REF", 3, true), nullptr);
}

TEST_F(TreeTest, ReturningDropsTheLevelsLocals) {
    rtn_discard_frame();
    // L exists at two levels: dropping the newer one uncovers the caller's 100. M and REF existed
    // only at the dropped level and are gone.
    EXPECT_TRUE(same_real(visible("L"), R(100)));
    EXPECT_TRUE(real_isnan(visible("M")));
    EXPECT_EQ(var_find_local("REF", 3, true), nullptr);
}

// ---- ->PAR ------------------------------------------------------------------------------------
class ParTest : public TreeTest {
protected:
    // values bottom first, then the count and the callee
    void stack_of(std::initializer_list<int> values, Value *count, Value *callee) {
        // The flag is set before the stack is initialised, so that the stack starts in the dynamic
        // form. With n values, a count and a callee, the top index afterwards is n + 1.
        flag_set(FLAG_DYNAMIC_STACK);
        ASSERT_EQ(stack_init(), E_NONE);
        for (int n : values) ASSERT_EQ(stack_push_quiet(val_new_real(R(n))), E_NONE);
        if (count) {
            // A null count or callee is left out, which lets a test call this merely to get an
            // empty stack.
            ASSERT_EQ(stack_push_quiet(count), E_NONE);
        }
        if (callee) {
            ASSERT_EQ(stack_push_quiet(callee), E_NONE);
        }
    }
    static Value *label(const char *name) { return val_new_string(name, name_len(name)); }
    // A program of the current directory: LBL "F", then MVAR lines for the
    // first n of X, Y, Z.  The last program defining F is the one found.
    static void define_f(int n) {
        Directory *d = dir_current();
        ASSERT_TRUE(dir_grow_programs(d, 1));
        const int index = d->program_count++;
        // The new entry gets a fresh state before the position is moved to it. The old position is
        // saved first, because defining a program must not change where the machine stands.
        d->programs[index] = dir_program_fresh();
        const ProgramPosition saved = prog_state().pos;
        prog_set_position(ProgramPosition{d->id, index, -1});
        // as a bulk load: the return stack and the printer stay out of it
        prog_set_loading(true);
        const uint8_t trace = flag_byte(FLAG_PRINT_TRACE);
        flag_clear(FLAG_PRINT_TRACE);
        CommandArg a;
        // END is stored first, and the other lines are inserted before it. at starts at -1, the
        // place before the first step, and is passed by address so that each insertion can follow
        // the previous one and the order stays LBL, X, Y, Z.
        ASSERT_TRUE(prog_store_step(0, CMD_END, &a, nullptr));
        int at = -1;
        a.kind = AK_NAME;
        a.length = 1;
        a.payload.text[0] = 'F';
        ASSERT_TRUE(prog_insert_step_after(&at, CMD_LBL, &a, nullptr));
        for (int i = 0; i < n; i++) {
            // The letters are counted on from 'X', so n may be at most 3 to stay within X, Y and
            // Z.
            a.payload.text[0] = static_cast<char>('X' + i);
            ASSERT_TRUE(prog_insert_step_after(&at, CMD_MVAR, &a, nullptr));
        }
        flag_put(FLAG_PRINT_TRACE, trace);
        prog_set_loading(false);
        // The position is restored after loading has been switched off, and the trace flag gets
        // back the value saved above, so the caller sees neither change.
        prog_set_position(saved);
    }
};

TEST_F(ParTest, FirstNameTakesTheDeepestValue) {
    define_f(2);
    // From the bottom the stack is 99, 10, 20, 2, "F". The count and the callee come off, the two
    // values below them go to X and Y in stack order, and 99 is not part of the call, so it
    // remains alone at index 0.
    stack_of({99, 10, 20}, val_new_real(R(2)), label("F"));
    flag_set(FLAG_PRINT_TRACE); flag_set(FLAG_PRINTER);
    ASSERT_EQ(var_bind_parameters(), E_NONE);
    EXPECT_TRUE(same_real(local_at("X", 1), R(10)));
    EXPECT_TRUE(same_real(local_at("Y", 1), R(20)));
    ASSERT_EQ(stack_top_index(), 0);
    EXPECT_TRUE(same_real(num_of(stack_item(0)), R(99)));
    // The last-X value is a string, which is the callee, since that was on top when the operation
    // began.
    EXPECT_NE(val_as_string(stack_lastx_value()), nullptr);
    ASSERT_EQ(host_double_printed.size(), 4u) << "the line, the two names, the trace of X";
    EXPECT_EQ(host_double_printed[0], "\x0fPAR: 2 VAR PARAMS");
    // All flags clear: SCI 0 with the comma as the radix mark.
    EXPECT_EQ(host_double_printed[1], "X=                  1,\x18" "1");
    EXPECT_EQ(host_double_printed[2], "Y=                  2,\x18" "1");
}

TEST_F(ParTest, ProgramWithoutMvarsKeepsTheValuesOnTheStack) {
    stack_of({10, 20}, val_new_real(R(2)), label("F"));
    flag_set(FLAG_PRINT_TRACE); flag_set(FLAG_PRINTER);
    ASSERT_EQ(var_bind_parameters(), E_NONE);
    // F is not defined here. The count and the callee are removed but 10 and 20 stay, so the top
    // index is 1.
    ASSERT_EQ(stack_top_index(), 1);
    EXPECT_TRUE(same_real(num_of(stack_item(1)), R(20)));
    ASSERT_EQ(host_double_printed.size(), 2u) << "the line and the trace of X";
    EXPECT_EQ(host_double_printed[0], "\x0fPAR: 2 STK PARAMS");
}

TEST_F(ParTest, TraceLineForOneAndNone) {
    flag_set(FLAG_PRINT_TRACE); flag_set(FLAG_PRINTER);
    define_f(1);
    stack_of({10}, val_new_real(R(1)), label("F"));
    ASSERT_EQ(var_bind_parameters(), E_NONE);
    EXPECT_EQ(host_double_printed[0], "\x0fPAR: 1 VAR PARAM");
    // A second program named F is added, now without parameters. It is the one found, as it was
    // defined last.
    define_f(0);
    stack_of({}, val_new_real(R(0)), label("F"));
    ASSERT_EQ(var_bind_parameters(), E_NONE);
    // The printed lines of the first call are still in the list, so the new ones are read from its
    // end: the line before the last is the parameter line.
    EXPECT_EQ(host_double_printed.end()[-2], "\x0fPAR: 0 PARAMS");
    EXPECT_EQ(host_double_printed.back(), "<Empty Stack>") << "the trace of an empty stack";
}

TEST_F(ParTest, ChecksInOrder) {
    int pos;
    struct Case {
        bool dynamic;
        int values;
        Value *count;
        Value *callee;
        int names;
        ErrorCode expected;
    } cases[] = {
        {false, 2, val_new_real(R(2)), label("F"), 2, E_INVALID_CONTEXT},
        {true, 2, val_new_real(R(2)), val_new_real(R(1)), 2, E_INVALID_TYPE},
        {true, 2, val_new_real(R(2)), label("ABCDEFGH"), 2, E_NAME_TOO_LONG},
        {true, 2, label("2"), label("F"), 2, E_INVALID_TYPE},
        {true, 2, val_new_real(R(-1)), label("F"), 2, E_INVALID_DATA},
        {true, 2, val_new_real(real_from_int64(INT64_C(1) << 31)), label("F"), 2, E_INVALID_DATA},
        {true, 1, val_new_real(R(2)), label("F"), 2, E_STACK_DEPTH_ERROR},
        {true, 2, val_new_real(R(2)), label("F"), 3, E_TOO_FEW_ARGUMENTS},
        {true, 3, val_new_real(R(3)), label("F"), 2, E_TOO_MANY_ARGUMENTS},
        {true, 2, val_new_real(R(2)), val_new_equation("X", 1, false, &pos), 0,
         E_TOO_MANY_ARGUMENTS},   // an equation has no STK form
    };
    // Each case adds one more F, and the newest is the one found, so the programs of earlier cases
    // do not matter. In some cases more than one thing is wrong, and the code returned shows which
    // check comes first.
    for (Case &c : cases) {
        define_f(c.names);
        stack_of({}, nullptr, nullptr);
        for (int i = 0; i < c.values; i++) ASSERT_EQ(stack_push_quiet(val_new_real(R(i))), E_NONE);
        ASSERT_EQ(stack_push_quiet(c.count), E_NONE);
        ASSERT_EQ(stack_push_quiet(c.callee), E_NONE);
        // The flag is set to the case's value only after the pushes, because stack_of() switches
        // the dynamic stack on to build the operands.
        flag_put(FLAG_DYNAMIC_STACK, c.dynamic);
        int top = stack_top_index(), locals = local_var_count();
        EXPECT_EQ(var_bind_parameters(), c.expected) << &c - cases;
        // No error may consume anything: the stack keeps its depth and no local is left, even
        // where the number of names was already known to be wrong.
        EXPECT_EQ(stack_top_index(), top);
        EXPECT_EQ(local_var_count(), locals);
    }
}

TEST_F(ParTest, MemoryFailureLosesNoValue) {
    define_f(3);
    // fill the locals array so the binding must grow it
    fill_locals();
    // Allocation 1, 2, 3 and so on is refused until the binding succeeds. The stack is rebuilt in
    // each round. On success fewer than n calls were made, which shows that the refused one was
    // never reached.
    for (long n = 1;; n++) {
        stack_of({10, 20, 30}, val_new_real(R(3)), label("F"));
        int locals = local_var_count();
        mem_fail_at(n);
        ErrorCode e = var_bind_parameters();
        long calls = mem_alloc_calls();
        mem_fail_at(0);
        if (e == E_NONE) {
            EXPECT_TRUE(same_real(local_at("X", 1), R(10)));
            EXPECT_TRUE(same_real(local_at("Z", 1), R(30)));
            EXPECT_LT(calls, n);
            break;
        }
        EXPECT_EQ(e, E_INSUFFICIENT_MEMORY);
        EXPECT_EQ(local_var_count(), locals);
        // Three values, the count and the callee are still there, so the top index is 4, with 10
        // at the bottom and 30 at index 2. A failure halfway through must not leave a value in a
        // local or lose it.
        ASSERT_EQ(stack_top_index(), 4);
        EXPECT_TRUE(same_real(num_of(stack_item(0)), R(10)));
        EXPECT_TRUE(same_real(num_of(stack_item(2)), R(30)));
    }
}

TEST_F(ParTest, RefusesBeforeMovingWhenAParameterIsTheEditedMatrix) {
    define_f(2);
    put_local("Y", 5);
    alpha_copy_counted(mat_index_own().index_target_name, &mat_index_own().index_target_length, "Y", 1);
    // A level is written as its negative, so -1 is the local Y of level 1.
    mat_index_own().index_target_dir = -1;
    mat_index_own().index_target_mode = 3;
    stack_of({10, 20}, val_new_real(R(2)), label("F"));
    EXPECT_EQ(var_bind_parameters(), E_RESTRICTED_OPERATION);
    EXPECT_EQ(stack_top_index(), 3);
    // X comes before Y and would be bound first, yet it was not made: all names are checked before
    // the first value moves.
    EXPECT_TRUE(real_isnan(local_at("X", 1)));
    mat_index_own().index_target_mode = 0;
}

// ---- categories ------------------------------------------------------------------------------
TEST(VarCategory, TableOfKinds) {
    struct {
        int kind;
        std::initializer_list<int> categories;
    } rows[] = {{VK_REAL, {3, 11}},          {VK_COMPLEX, {4}},
                {VK_REAL_MATRIX, {5, 12, 57, 58}}, {VK_COMPLEX_MATRIX, {5, 12, 57, 58}},
                {VK_STRING, {3, 11, 56}},   {VK_LIST, {7, 56, 57, 58, 59}},
                {VK_EQUATION, {8, 13}},     {VK_UNIT, {55}},
                {VK_DIR_REF, {55}},         {VK_PROGRAM_REF, {55}},
                {VK_VAR_REF, {55}}};
    for (auto &r : rows) {
        for (int cat = 0; cat < 70; cat++) {
            // Category 14 accepts every kind, so it is added here and not repeated in the rows.
            // The loop goes over all numbers below 70, so a kind that matches a category it does
            // not list fails as well.
            bool listed = cat == 14;
            for (int c : r.categories) listed = listed || c == cat;
            EXPECT_EQ(var_category_matches(cat, r.kind), listed) << r.kind << " " << cat;
        }
    }
}

TEST_F(TreeTest, AnyInCategoryLooksUpwardOnlyForArgumentSections) {
    var_drop_level_locals(0);
    EXPECT_TRUE(var_any_in_category(3));    // C, a real, in T
    EXPECT_FALSE(var_any_in_category(8));   // the equation is in HOME
    EXPECT_TRUE(var_any_in_category(13));   // an argument's list looks upward
    // The same category 13 changes its answer with the pending command: for STO the equation in
    // HOME no longer counts, while with -1, no command, the upward search applies.
    catalog_state_own().arg_command = key_find_command_by_name("STO", 3);
    EXPECT_FALSE(var_any_in_category(13));  // not for a command that stores
    catalog_state_own().arg_command = -1;
    put(p, "W", val_new_complex(R(1), R(2)));
    EXPECT_FALSE(var_any_in_category(4));   // in a PATH directory: plain lists stay here
    // W is in P, which is reached only through PATH. Category 4 stays in the current directory and
    // misses the complex value; category 14 looks further and finds something.
    EXPECT_TRUE(var_any_in_category(14));
    put_local("V", 1);
    // The hidden real must not disturb the answers: category 3 is still met by C, and category 4
    // still finds nothing.
    local_vars_own().vars[local_var_count() - 1].flags = VAR_FLAG_HIDDEN;
    EXPECT_TRUE(var_any_in_category(3));
    EXPECT_FALSE(var_any_in_category(4));
}

// ---- indexed object ------------------------------------------------------------------------------
TEST_F(TreeTest, IndexedObjectThroughListPath) {
    ListValue *outer = val_new_list(2);
    outer->body->items[0] = val_new_real(R(1));
    outer->body->items[1] = val_new_real_matrix(2, 3);
    put(t, "LST", outer);
    alpha_copy_counted(mat_index_own().index_target_name, &mat_index_own().index_target_length, "LST", 3);
    mat_index_own().index_target_dir = t->id;
    mat_index_own().index_target_mode = 1;
    Value *obj = nullptr;
    // the list itself: a row beyond the count goes back to 0
    mat_index_own().index_row = 5;
    mat_index_own().index_column = 2;
    ASSERT_EQ(val_get_indexed_matrix(&obj), E_NONE);
    EXPECT_EQ(obj, outer);
    EXPECT_EQ(mat_index().index_row, 0);
    EXPECT_EQ(mat_index().index_column, 0);

    IndexPathStep steps[2] = {{1, -1}, {0, -1}};
    // The path is allocated with mem_alloc because it is released with mem_free below. Both steps
    // are stored at once, and the count decides how many of them are followed.
    mat_index_own().index_list_path = static_cast<IndexPathStep *>(mem_alloc(sizeof steps));
    std::memcpy(mat_index_own().index_list_path, steps, sizeof steps);
    mat_index_own().index_list_path_count = 1;
    mat_index_own().index_row = 1;
    mat_index_own().index_column = 2;
    ASSERT_EQ(val_get_indexed_matrix(&obj), E_NONE);
    EXPECT_EQ(obj, outer->body->items[1]);
    EXPECT_EQ(mat_index().index_row, 1);
    // The matrix has three columns, numbered 0 to 2, so 3 is just outside and is set back to 0,
    // while the object is still found.
    mat_index_own().index_column = 3;
    ASSERT_EQ(val_get_indexed_matrix(&obj), E_NONE);
    EXPECT_EQ(mat_index().index_column, 0);

    mat_index_own().index_list_path_count = 2;   // into the matrix: not a list at depth 2
    EXPECT_EQ(val_get_indexed_matrix(&obj), E_INVALID_DATA);
    EXPECT_EQ(mat_index().index_target_mode, 1);   // INDEX stays
    // Position 2 is one past the last of two items. This and the real at position 0, which is no
    // matrix, give invalid data; a variable that is itself a real gives a type error below, with
    // or without a path.
    mat_index_own().index_list_path[0].position = 2;
    mat_index_own().index_list_path_count = 1;
    EXPECT_EQ(val_get_indexed_matrix(&obj), E_INVALID_DATA);
    mat_index_own().index_list_path[0].position = 0;   // the real item
    EXPECT_EQ(val_get_indexed_matrix(&obj), E_INVALID_DATA);
    mat_index_own().index_list_path_count = 0;
    alpha_copy_counted(mat_index_own().index_target_name, &mat_index_own().index_target_length, "C", 1);
    EXPECT_EQ(val_get_indexed_matrix(&obj), E_INVALID_TYPE);
    mat_index_own().index_list_path_count = 1;
    EXPECT_EQ(val_get_indexed_matrix(&obj), E_INVALID_TYPE);   // a real is no list at step 1
    mem_free(mat_index().index_list_path);
    mat_index_own().index_list_path = nullptr;
    mat_index_own().index_list_path_count = 0;
    mat_index_own().index_target_mode = 0;
    // With mode 0 there is no indexed object, which is reported as nonexistent although the
    // variable C is still there.
    EXPECT_EQ(val_get_indexed_matrix(&obj), E_NONEXISTENT);
}

TEST_F(TreeTest, IndexedLocalOfItsLevel) {
    put_local("N", 0);
    // put_local makes a real, but an indexed object must be a matrix. The comma first frees the
    // real and then yields the matrix to be stored in the same entry, so the name and the level
    // stay as they were.
    local_vars_own().vars[local_var_count() - 1].value = (val_free(local_var(local_var_count() - 1).value),
                                             static_cast<Value *>(val_new_real_matrix(1, 1)));
    alpha_copy_counted(mat_index_own().index_target_name, &mat_index_own().index_target_length, "N", 1);
    mat_index_own().index_target_mode = 1;
    mat_index_own().index_target_dir = -1;
    Value *obj = nullptr;
    EXPECT_EQ(val_get_indexed_matrix(&obj), E_NONE);
    mat_index_own().index_target_dir = 0;   // level 0 has no N
    EXPECT_EQ(val_get_indexed_matrix(&obj), E_NONEXISTENT);
    mat_index_own().index_target_mode = 0;
}

TEST_F(TreeTest, PurgedEditnTargetEndsEditing) {
    put(t, "MAT", val_new_real_matrix(2, 2));
    alpha_copy_counted(mat_index_own().index_target_name, &mat_index_own().index_target_length, "MAT", 3);
    mat_index_own().index_target_dir = t->id;
    mat_index_own().index_target_mode = 1;
    ASSERT_EQ(var_purge("MAT", 3, false, true, false), 1);
    Value *obj = nullptr;
    // After the purge the lookup fails but mode 1 stays set, so a matrix stored later under the
    // same name is found again.
    EXPECT_EQ(val_get_indexed_matrix(&obj), E_NONEXISTENT);
    EXPECT_EQ(mat_index().index_target_mode, 1);

    put(t, "MAT", val_new_real_matrix(2, 2));
    mat_index_own().index_target_mode = 3;
    // The menu fields get values they would not have by chance, so that the resets to -1 and 0
    // below can be seen. The successful call that follows leaves the mode alone.
    menu_state_own().levels[5] = 60;
    menu_state_own().exit_kind = 4;
    ASSERT_EQ(val_get_indexed_matrix(&obj), E_NONE);
    // remove the entry behind the editor's back, as a directory purge would
    DirSlot h = var_resolve("MAT", 3, false, true);
    val_free(var_value_of_handle(h));
    // The entry keeps its name and place but now holds a real. The old matrix is freed first, as
    // setting the value through the handle follows right after it. In mode 3 this ends the
    // editing: the mode becomes 0 and the menu is closed, unlike mode 1 above.
    var_set_handle_value(h, val_new_real(R(1)));
    EXPECT_EQ(val_get_indexed_matrix(&obj), E_INVALID_TYPE);
    EXPECT_EQ(mat_index().index_target_mode, 0);
    EXPECT_EQ(menu_state().levels[5], -1);
    EXPECT_EQ(menu_state().exit_kind, 0);
}

TEST(AlphaCaret, SwapsBothWays) {
    char text[] = {30, 'a', 94, 30, 'b'};
    // Codes 30 and 94 change places in the buffer itself and other bytes stay. As both are single
    // bytes, the length returned is the 5 given.
    EXPECT_EQ(alpha_swap_caret_chars(text, 5), 5);
    const char want[] = {94, 'a', 30, 94, 'b'};
    EXPECT_EQ(std::memcmp(text, want, 5), 0);
}

}  // namespace

// Unit texts see the same variables: a real or unit variable acts as a unit.
namespace {
TEST_F(TreeTest, VariablesActAsUnitsInUnitTexts) {
    // The three variables cover a unit value, a plain real and a string, of which only the first
    // two can act as units.
    ASSERT_EQ(var_store("furl", 4, val_new_unit(R(201), "m", 1), false, false), E_NONE);
    ASSERT_EQ(var_store("twice", 5, val_new_real(R(2)), false, false), E_NONE);
    ASSERT_EQ(var_store("word", 4, val_new_string("m", 1), false, false), E_NONE);
    CalcReal factor;
    std::string base;
    // The prefix k works on a variable too: 1000 times the 201 m of furl gives 201000 with the
    // base m.
    ASSERT_TRUE(unit_reduce_text("kfurl", 5, &factor, &base, nullptr));
    EXPECT_EQ(base, "m");
    EXPECT_TRUE(same_real(factor, R(201000)));
    // A real variable is a pure factor, so twice*m reduces to 2 and adds nothing to the base.
    ASSERT_TRUE(unit_reduce_text("twice*m", 7, &factor, &base, nullptr));
    EXPECT_TRUE(same_real(factor, R(2)));
    EXPECT_FALSE(unit_check_names("word", 4));  // a string is no unit
}
}  // namespace
