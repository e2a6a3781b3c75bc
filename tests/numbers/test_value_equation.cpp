#include <string>

#include "numbers/value_fixture.h"

using EquationTest = StorageTest;

static EquationValue *eqn(const char *text, bool compat = false, int *pos_out = nullptr) {
    int pos = 99;
    EquationValue *v = val_new_equation(text, static_cast<int>(std::strlen(text)), compat, &pos);
    if (pos_out) *pos_out = pos;
    return v;
}

TEST_F(EquationTest, SameTextAndModeShareOneRecord) {
    EquationValue *a = eqn("A+B");
    EquationValue *b = eqn("A+B");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->eqn, b->eqn);
    EXPECT_EQ(a->eqn->refcount, 2);
    int slot = a->eqn->slot;
    EXPECT_EQ(dir_equations_dir()->programs[slot].equation, a->eqn);
    EXPECT_NE(dir_equations_dir()->programs[slot].code, nullptr);

    EquationValue *other_mode = eqn("A+B", true);
    EXPECT_NE(other_mode->eqn, a->eqn);
    EXPECT_NE(other_mode->eqn->slot, slot);

    Value *dup = val_duplicate(a);
    EXPECT_EQ(a->eqn->refcount, 3);
    val_free(dup);
    val_free(a);
    EXPECT_EQ(b->eqn->refcount, 1);
    EXPECT_NE(dir_equations_dir()->programs[slot].code, nullptr);
    val_free(b);   // the last reference empties the slot
    EXPECT_EQ(dir_equations_dir()->programs[slot].code, nullptr);
    EXPECT_EQ(dir_equations_dir()->programs[slot].equation, nullptr);
    // the lowest free slot is reused
    EquationValue *c = eqn("C");
    EXPECT_EQ(c->eqn->slot, slot);
    val_free(c);
    val_free(other_mode);
}

TEST_F(EquationTest, ParseErrorGivesItsPositionAndFreesTheSlot) {
    int pos;
    EXPECT_EQ(eqn("AB+*C", false, &pos), nullptr);
    EXPECT_EQ(pos, 3);
    for (int i = 0; i < dir_equations_dir()->program_capacity; i++) {
        EXPECT_EQ(dir_equations_dir()->programs[i].equation, nullptr);
        EXPECT_EQ(dir_equations_dir()->programs[i].code, nullptr);
    }
}

// While an equation is parsed, another one is made (as a parser that builds
// equation values would): it must get a slot of its own.
static EquationValue *nested_made = nullptr;
static void make_nested() {
    eqn_parse_hook = nullptr;
    nested_made = eqn("INNER");
}

TEST_F(EquationTest, EquationMadeDuringParsingGetsItsOwnSlot) {
    eqn_parse_hook = make_nested;
    EquationValue *outer = eqn("OUTER");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(nested_made, nullptr);
    EXPECT_NE(outer->eqn->slot, nested_made->eqn->slot);
    EXPECT_EQ(dir_equations_dir()->programs[outer->eqn->slot].equation, outer->eqn);
    EXPECT_EQ(dir_equations_dir()->programs[nested_made->eqn->slot].equation, nested_made->eqn);
    val_free(nested_made);
    val_free(outer);
    nested_made = nullptr;
}

TEST_F(EquationTest, EveryAllocationFailureIsClean) {
    // keep the slot array from growing, so that its size does not count as a leak
    ASSERT_TRUE(dir_grow_programs(dir_equations_dir(), 4));
    EquationValue *kept = eqn("KEPT");
    for (long n = 1;; n++) {
        long live = mem_live_blocks();
        mem_fail_at(n);
        int pos = 99;
        EquationValue *v = val_new_equation("X*2", 3, false, &pos);
        long calls = mem_alloc_calls();
        mem_fail_at(0);
        if (v == nullptr) {
            EXPECT_EQ(pos, -1) << "a memory failure is not a parse error";
        } else {
            EXPECT_NE(dir_equations_dir()->programs[v->eqn->slot].code, nullptr);
        }
        val_free(v);
        EXPECT_EQ(mem_live_blocks(), live) << "leak when allocation " << n << " failed";
        EXPECT_EQ(kept->eqn->refcount, 1);
        if (calls < n) {
            EXPECT_NE(v, nullptr);
            break;
        }
        ASSERT_LT(n, 100);
    }
    // sharing an existing record needs one record and nothing else
    mem_fail_at(1);
    EXPECT_EQ(eqn("KEPT"), nullptr);
    EXPECT_EQ(kept->eqn->refcount, 1);
    mem_fail_at(0);
    val_free(kept);
}

TEST_F(EquationTest, ReparseKeepsTheRecordAndItsReferences) {
    EquationValue *a = eqn("A=B");
    EquationValue *b = eqn("A=B");
    EqnRecord *rec = a->eqn;
    flag_set(FLAG_EQN_COMPAT);
    val_reparse_equations();
    EXPECT_EQ(a->eqn, rec);
    EXPECT_EQ(rec->refcount, 2);
    EXPECT_FALSE(rec->compat_mode);   // flags stay with the record
    EXPECT_EQ(dir_equations_dir()->programs[rec->slot].equation, rec);
    EXPECT_NE(dir_equations_dir()->programs[rec->slot].code, nullptr);

    // a failure puts the saved entry back unchanged; a lost line map is not
    // a failure, so leaks are counted once everything is freed (TearDown)
    for (long n = 1; n < 20; n++) {
        ProgramEntry before = dir_equations_dir()->programs[rec->slot];
        Evaluator *tree = rec->tree;
        mem_fail_at(n);
        val_reparse_equations();
        long calls = mem_alloc_calls();
        mem_fail_at(0);
        if (calls < n) break;
        if (rec->tree == tree) {   // this run failed
            EXPECT_EQ(dir_equations_dir()->programs[rec->slot].code, before.code);
            EXPECT_EQ(dir_equations_dir()->programs[rec->slot].equation, rec);
        }
    }
    val_free(a);
    val_free(b);
}
