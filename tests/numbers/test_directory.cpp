// The id table, destruction and deep copy of directories, and clearing the
// return stack.
#include <gtest/gtest.h>

#include "tree_fixture.h"
#include "matrix/mat_index_own.h"
#include "display/menus_own.h"

namespace {

// The roots take ids 1 and 2 in a table of 12 slots, so 3 is the first free id. Ids outside the
// table, such as 12 or -1, give nullptr.
TEST_F(StorageTest, RootsAndIds) {
    ASSERT_TRUE(dir_make_roots());
    EXPECT_EQ(dir_state().size, 12);
    EXPECT_EQ(dir_by_id(1), dir_equations_dir());
    EXPECT_EQ(dir_by_id(2), dir_home_dir());
    EXPECT_EQ(dir_current(), dir_home_dir());
    EXPECT_EQ(dir_new_id(), 3);
    EXPECT_EQ(dir_by_id(12), nullptr);
    EXPECT_EQ(dir_by_id(-1), nullptr);

    // every id in use: the table size, and registering it grows to id + 11
    Directory dummy;
    dir_init(&dummy, 0);
    // One dummy directory can fill all the slots, because only whether an id is taken matters
    // here.
    for (int id = 3; id < 12; id++) ASSERT_TRUE(dir_register_id(id, &dummy));
    EXPECT_EQ(dir_new_id(), 12);
    ASSERT_TRUE(dir_register_id(12, &dummy));
    // Registering id 12 grows the table to 12 + 11 = 23 slots.
    EXPECT_EQ(dir_state().size, 23);
    mem_fail_at(1);
    // Id 30 lies beyond the 23 slots, so the table has to grow. When that allocation fails the
    // call returns false and the size stays the same.
    EXPECT_FALSE(dir_register_id(30, &dummy));
    EXPECT_EQ(dir_state().size, 23);
    // Frees the ids, so that the table does not keep pointers to the local dummy.
    for (int id = 3; id <= 12; id++) dir_unregister_id(id);
    EXPECT_EQ(dir_new_id(), 3);
}

TEST_F(StorageTest, MakeRootsFailsCleanly) {
    dir_free_id_table();   // the roots make the table themselves
    // Fails the first allocation and then the second. After either failure no root may be left
    // behind, neither as HOME nor under id 1.
    for (long n = 1; n <= 2; n++) {
        mem_fail_at(n);
        EXPECT_FALSE(dir_make_roots());
        mem_fail_at(0);
        EXPECT_EQ(dir_home_dir(), nullptr);
        EXPECT_EQ(dir_by_id(1), nullptr);
    }
}

TEST_F(TreeTest, IdIsReusedAfterDestruction) {
    int id = p->id;
    // The parent's entry is removed first. dir_destroy then releases the content and the id, and
    // the caller frees the Directory block itself; the tests below use the same order.
    home->subdir_count--;   // P was the last subdirectory of HOME
    dir_destroy(p);
    mem_free(p);
    EXPECT_EQ(dir_by_id(id), nullptr);
    EXPECT_EQ(dir_new_id(), id);
    EXPECT_TRUE(real_isnan(visible("Q")));   // the stale PATH item is passed over
}

TEST_F(TreeTest, DestroyingTheCurrentDirectoryMakesHomeCurrent) {
    s->subdir_count--;
    dir_destroy(t);
    mem_free(t);
    // T was the current directory, so another has to take its place once it is gone.
    EXPECT_EQ(dir_current(), home);
}

TEST_F(TreeTest, DestroyingTheRunningDirectoryStopsTheProgram) {
    eng_set_running(true);
    // Gives a programmable menu and the variable menu something to lose: both must be reset when
    // the running program disappears.
    menu_state_own().levels[3] = MENU_PROGRAMMABLE;
    varmenu_state_own().role = 3;
    // S is entry 0 and P is entry 1, so P is moved down over S before the count is lowered.
    home->subdirs[0] = home->subdirs[1];   // S, with T below it, leaves HOME
    home->subdir_count = 1;
    dir_destroy(s);           // the return stack names S
    mem_free(s);
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(rtn_depth(), 0);
    EXPECT_EQ(local_var_count(), 0);   // every level's locals, level 0 too
    // Id 2 is HOME. The position ends in its program 0 with offset -1.
    EXPECT_EQ(prog_state().pos.dir, 2);
    EXPECT_EQ(prog_state().pos.program, 0);
    EXPECT_EQ(prog_state().pos.offset, -1);
    EXPECT_EQ(menu_state().levels[3], -1);
    EXPECT_EQ(varmenu_state().role, 0);
    EXPECT_EQ(dir_current(), home);
    EXPECT_EQ(dir_by_id(4), nullptr);   // T went with S
}

TEST_F(TreeTest, DestroyingAnIdleDirectoryLeavesTheProgramRunning) {
    // Neither the position nor a return frame lies in P, so destroying it must leave the running
    // program and its one frame alone.
    prog_set_position(ProgramPosition{home->id, 0, 3});
    eng_set_running(true);
    home->subdir_count--;
    dir_destroy(p);
    mem_free(p);
    EXPECT_TRUE(exec_program_running());
    EXPECT_EQ(rtn_depth(), 1);
}

TEST_F(TreeTest, DestructionEndsIndexingOfItsVariables) {
    // INDEX (mode 1) as well as EDITN (mode 3): the id is reused at once
    for (int mode : {1, 3}) {
        Directory *d = add_subdir(home, "X");
        put(d, "MAT", val_new_real_matrix(2, 2));
        alpha_copy_counted(mat_index_own().index_target_name, &mat_index_own().index_target_length, "MAT", 3);
        // The second pass gets the same directory id again, so an index that outlived the first
        // directory would point into a new one.
        mat_index_own().index_target_dir = d->id;
        mat_index_own().index_target_mode = mode;
        // Allocated for real, because ending the index has to free the path as well as clear the
        // pointer and the count.
        mat_index_own().index_list_path = static_cast<IndexPathStep *>(mem_alloc(sizeof(IndexPathStep)));
        mat_index_own().index_list_path_count = 1;
        home->subdir_count--;
        dir_destroy(d);
        mem_free(d);
        EXPECT_EQ(mat_index().index_target_mode, 0) << mode;
        EXPECT_EQ(mat_index().index_list_path, nullptr);
        EXPECT_EQ(mat_index().index_list_path_count, 0);
    }
}

TEST_F(TreeTest, IndexingElsewhereSurvivesDestruction) {
    alpha_copy_counted(mat_index_own().index_target_name, &mat_index_own().index_target_length, "C", 1);
    // The index names C in T, while P is the directory destroyed.
    mat_index_own().index_target_dir = t->id;
    mat_index_own().index_target_mode = 1;
    home->subdir_count--;
    dir_destroy(p);
    mem_free(p);
    EXPECT_EQ(mat_index().index_target_mode, 1);
    mat_index_own().index_target_mode = 0;
}

TEST_F(TreeTest, CopyIsIndependentOfItsSource) {
    Directory *copy = dir_copy_tree(s);
    ASSERT_NE(copy, nullptr);
    // Ids 1 to 5 are in use, so the copy of S gets 6 and the copy of T below it gets 7.
    EXPECT_EQ(copy->id, 6);
    EXPECT_EQ(dir_by_id(6), copy);
    ASSERT_EQ(copy->subdir_count, 1);
    Directory *copy_t = copy->subdirs[0].child;
    EXPECT_EQ(copy_t->id, 7);
    EXPECT_EQ(copy_t->parent, copy);
    // The copy's variable array is sized to the variables present, with no spare room taken over
    // from the source.
    EXPECT_EQ(copy->variable_capacity, s->variable_count);
    EXPECT_TRUE(same_real(in_dir(copy, "B"), R(3)));
    EXPECT_TRUE(same_real(in_dir(copy_t, "C"), R(4)));
    EXPECT_NE(copy->variables[0].value, s->variables[0].value);
    // growing the copy leaves the source alone
    put(copy, "NEW", val_new_real(R(1)));
    // S has a program capacity of 0, and it must still be 0 after the copy's array has grown.
    ASSERT_TRUE(dir_grow_programs(copy, 1));
    EXPECT_EQ(s->program_capacity, 0);
    EXPECT_TRUE(real_isnan(in_dir(s, "NEW")));
    dir_destroy(copy);
    mem_free(copy);
    EXPECT_EQ(dir_by_id(6), nullptr);
    EXPECT_EQ(dir_by_id(7), nullptr);
    EXPECT_TRUE(same_real(in_dir(s, "B"), R(3)));
}

TEST_F(TreeTest, CopyOfHomeCarriesProgramsLabelsAndEquations) {
    // The label table is made by hand, with a single entry at offset 3 that the copy must
    // reproduce.
    home->labels = static_cast<LabelEntry *>(mem_alloc(sizeof(LabelEntry)));
    home->labels[0] = LabelEntry{0, {}, 0, 3};
    home->label_count = home->label_capacity = 1;
    home->programs[0].code[1] = 42;
    Value *eq = var_find("E", 1, nullptr);
    // An equation's body is shared and not duplicated: copying HOME adds one reference, and
    // destroying the copy takes it away again.
    int refs = val_as_equation(eq)->eqn->refcount;
    Directory *copy = dir_copy_tree(home);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->program_count, 1);
    EXPECT_NE(copy->programs[0].code, home->programs[0].code);
    EXPECT_EQ(copy->programs[0].code[1], 42);
    EXPECT_EQ(copy->programs[0].code_capacity, 4);
    ASSERT_EQ(copy->label_count, 1);
    EXPECT_EQ(copy->labels[0].offset, 3);
    EXPECT_EQ(val_as_equation(eq)->eqn->refcount, refs + 1);
    dir_destroy(copy);
    mem_free(copy);
    EXPECT_EQ(val_as_equation(eq)->eqn->refcount, refs);
}

TEST_F(TreeTest, CopyFailureLeavesNothingBehind) {
    for (long n = 1;; n++) {
        long live = mem_live_blocks();
        mem_fail_at(n);
        Directory *copy = dir_copy_tree(home);
        mem_fail_at(0);
        if (copy != nullptr) {
            dir_destroy(copy);
            mem_free(copy);
            // Freed values may still be held in the pools and would count as live blocks, so the
            // pools are emptied before the comparison.
            val_drain_pools();
            EXPECT_EQ(mem_live_blocks(), live);
            break;
        }
        val_drain_pools();
        EXPECT_EQ(mem_live_blocks(), live) << "failing allocation " << n;
        // A failed copy must also give back the ids it had registered, so the next free id is
        // still 6.
        EXPECT_EQ(dir_new_id(), 6) << "ids left registered after failure " << n;
        for (int id = 6; id < dir_state().size; id++) EXPECT_EQ(dir_by_id(id), nullptr);
    }
}

TEST_F(TreeTest, ChainTest) {
    EXPECT_FALSE(dir_not_in_chain(home, t));
    EXPECT_FALSE(dir_not_in_chain(s, t));
    EXPECT_FALSE(dir_not_in_chain(t, t));
    // True means that the first directory is neither the second nor one of its ancestors. P is
    // beside the path to T, and T is below S and not above it.
    EXPECT_TRUE(dir_not_in_chain(p, t));
    EXPECT_TRUE(dir_not_in_chain(t, s));
}

TEST_F(TreeTest, SlotHelpers) {
    DirSlot slot;
    var_handle_set_none(&slot);
    // An empty slot still holds directory id 1, so dir_slot_is_none has to be asked and not the id
    // alone.
    EXPECT_EQ(slot.dir, 1);
    EXPECT_TRUE(dir_slot_is_none(slot));
    dir_slot_set(&slot, t->id, 0);
    EXPECT_FALSE(dir_slot_is_none(slot));
    EXPECT_TRUE(dir_slot_in_current(slot));
    dir_slot_set(&slot, home->id, 0);
    EXPECT_FALSE(dir_slot_in_current(slot));
    EXPECT_FALSE(dir_program_is_locked(slot));
    home->programs[0].flags = PROG_FLAG_LOCKED;
    EXPECT_TRUE(dir_program_is_locked(slot));
    // HOME has only program 0. A slot that names a missing program counts as not locked.
    dir_slot_set(&slot, home->id, 1);
    EXPECT_FALSE(dir_program_is_locked(slot));
    // Handle numbers of zero or less stand for local levels: -3 gives level 3 and 0 gives level 0.
    // A positive number such as 2 is no level and gives -1.
    EXPECT_EQ(var_handle_level(var_make_handle(-3, 0)), 3);
    EXPECT_EQ(var_handle_level(var_make_handle(0, 0)), 0);
    EXPECT_EQ(var_handle_level(var_make_handle(2, 0)), -1);
}

TEST_F(TreeTest, ClearingTheReturnStackRestoresNothingWithoutSavedMode) {
    flag_set(FLAG_DYNAMIC_STACK);
    ASSERT_EQ(stack_init(), E_NONE);
    // No frame holds a saved stack mode, so clearing drops the frames and the locals but must
    // leave the dynamic stack flag set.
    dir_clear_return_stack();
    EXPECT_EQ(rtn_depth(), 0);
    EXPECT_EQ(local_var_count(), 0);
    EXPECT_TRUE(flag_is_set(FLAG_DYNAMIC_STACK));
}

}  // namespace
