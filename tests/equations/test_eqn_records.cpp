// Equation records: one per text and mode, kept alive by values, program
// steps and the "REF" local of a running evaluation, freed with their slot
// at the last reference; isolated forms never stand in for a text; and
// what the state file keeps of them.
#include <unistd.h>

#include <filesystem>

#include "commands/program_run_fixture.h"
#include "core/program_code.h"
#include "equations/eqn_data.h"
#include "equations/eqn_program_fixture.h"

namespace fs = std::filesystem;

namespace {

// Fixture for watching record lifetime from outside. The tests keep a record's slot number and
// look it up again in the equations directory, because a pointer to the record is no longer usable
// once the last reference goes.
class EqnRecords : public ProgramRun {
protected:
    // Null means the text did not parse or memory ran out; the error position is dropped. The
    // caller owns the returned value and must free it or hand it over with store or stack_push.
    static EquationValue *equation(const std::string &text) {
        int pos;
        return val_new_equation(text.data(), static_cast<int>(text.size()), false, &pos);
    }
    // A slot counts as free only when both its code and its record are gone, so a record released
    // without its compiled code still fails the tests.
    static bool slot_free(int slot) {
        const ProgramEntry &e = dir_equations_dir()->programs[slot];
        return e.code == nullptr && e.equation == nullptr;
    }
    // The first embedded-equation step of a HOME program: its offset.
    static int step_offset(int program) {
        const ProgramEntry &e = dir_home_dir()->programs[program];
        // Steps vary in length, so the walk advances by each line's own length and stops at the
        // end marker or when fewer than two bytes remain. A program without an embedded equation
        // gives -1.
        for (int at = 0; e.code != nullptr && at + 2 <= e.code_length && !prog_code_is_end(e.code + at);
             at += prog_code_line_length(e.code + at))
            if (prog_code_command(e.code + at) == CMD_EMBEDDED_EQN) return at;
        return -1;
    }
};

TEST_F(EqnRecords, ValuesShareOneRecordFreedAtTheLastReference) {
    EquationValue *a = equation("A+7");
    EquationValue *b = equation("A+7");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->eqn, b->eqn);
    const int slot = a->eqn->slot;
    EXPECT_EQ(a->eqn->refcount, 2);
    // The variable takes over a, so only b is freed here: the count goes from 2 to 1 and the slot
    // must stay occupied until E is cleared.
    store("E", a);
    val_free(b);
    EXPECT_FALSE(slot_free(slot));
    drv_command(CMD_CLV);
    drv_keys("ENTER");
    drv_type("E");
    drv_keys("ENTER");
    EXPECT_EQ(var_find("E", 1, nullptr), nullptr);
    EXPECT_TRUE(slot_free(slot)) << "the last value gone, the slot is free";
    // the slot is taken again by the next new text
    EquationValue *c = equation("B*3");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->eqn->slot, slot);
    val_free(c);
}

TEST_F(EqnRecords, ProgramStepsHoldTheirEquation) {
    const int program = paste("LBL \"T\"\n5\nSTO \"A\"\nEVAL 'A*A+1'\nEND\n");
    const int at = step_offset(program);
    ASSERT_GE(at, 0);
    // The step's code carries the number of the equation's slot, which leads to the record.
    const int slot = prog_code_number(dir_home_dir()->programs[program].code + at);
    const EqnRecord *r = dir_equations_dir()->programs[slot].equation;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->refcount, 1) << "the step";
    run(program);
    EXPECT_EQ(message(), "");
    // A is 5, so A*A+1 gives 26.
    EXPECT_DOUBLE_EQ(x(), 26.0);
    EXPECT_EQ(r->refcount, 1) << "the REF local went with the call";
    // removing the step releases the equation
    prog_set_position(ProgramPosition{dir_home_dir()->id, program, -1});
    // The step held the only reference, so r must not be read after this; the check goes through
    // the slot number.
    prog_delete_step(at);
    EXPECT_TRUE(slot_free(slot));
}

TEST_F(EqnRecords, TheRefLocalKeepsARunningEquationAlive) {
    store("A", val_new_real(real_from_int(4)));
    // STOP(A) halts the run halfway through the equation, so the references can be counted while
    // its frame is live. With A = 4 the resumed run ends at 4+1 = 5.
    EquationValue *e = equation("STOP(A)+1");
    ASSERT_NE(e, nullptr);
    const int slot = e->eqn->slot;
    ASSERT_EQ(stack_push(e), E_NONE);
    drv_command(CMD_EVAL);
    drv_run();
    ASSERT_FALSE(exec_program_running()) << "stopped inside the equation";
    ASSERT_EQ(prog_state().pos.dir, DIR_EQUATIONS_ID);
    // the caller's X (kept by the function frame) and the "REF" local
    EXPECT_EQ(dir_equations_dir()->programs[slot].equation->refcount, 2);
    drv_keys("R/S");
    drv_run();
    EXPECT_EQ(message(), "");
    EXPECT_DOUBLE_EQ(x(), 5.0);
    // The result is in level 0 and the equation value in level 1, which is the one reference left
    // until the stack is cleared.
    ASSERT_EQ(level(1)->kind, VK_EQUATION);
    EXPECT_EQ(dir_equations_dir()->programs[slot].equation->refcount, 1) << "REF went with the call";
    drv_command(CMD_CLST);
    EXPECT_TRUE(slot_free(slot)) << "nothing holds the record";
}

TEST_F(EqnRecords, AnIsolatedFormIsNeverHandedOutForItsText) {
    EquationValue *a = equation("B=A*2");
    ASSERT_NE(a, nullptr);
    // Set by hand, this leaves a live record with the same text that the next lookup has to pass
    // over.
    a->eqn->isolated = true;   // as isolation marks the forms it builds
    EquationValue *b = equation("B=A*2");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->eqn, a->eqn);
    EXPECT_FALSE(b->eqn->isolated);
    EquationValue *c = equation("B=A*2");
    EXPECT_EQ(c->eqn, b->eqn) << "the ordinary record is shared";
    val_free(a);
    val_free(b);
    val_free(c);
}

TEST_F(EqnRecords, StateRoundTripKeepsTextMapAndProgram) {
    const fs::path dir = fs::temp_directory_path() / ("vornak-eqn-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "calc.vnx";
    const std::string text = "IF(A>0:A*2_\"m\":[[1:2]:[3]])";
    EquationValue *e = equation(text);
    ASSERT_NE(e, nullptr);
    // The map and the listing are copied out because drv_stop comes before the comparison.
    const std::vector<uint8_t> map(e->eqn->line_map->data, e->eqn->line_map->data + e->eqn->line_map->used);
    const std::string program = eqn_joined(eqn_listing(e->eqn->slot));
    store("E", e);
    paste("LBL \"T\"\nEVAL 'A+1'\nEND\n");
    eng_save_state(path.string().c_str());
    drv_stop();

    drv_start(1, path.string().c_str());
    const EquationValue *back = val_as_equation(var_find("E", 1, nullptr));
    ASSERT_NE(back, nullptr);
    const EqnRecord *r = back->eqn;
    EXPECT_EQ(std::string(r->text, static_cast<size_t>(r->text_length)), text);
    ASSERT_NE(r->line_map, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(r->line_map->data, r->line_map->data + r->line_map->used), map);
    EXPECT_NE(r->tree, nullptr) << "parsed again";
    // E is the only holder of this text; the program's step refers to a different equation, A+1.
    EXPECT_EQ(r->refcount, 1);
    EXPECT_EQ(eqn_joined(eqn_listing(r->slot)), program) << "the code is read back, not made again";
    // files older than version 41 compile every equation again: the same program
    val_reparse_equations();
    EXPECT_EQ(eqn_joined(eqn_listing(r->slot)), program);
    EXPECT_EQ(std::vector<uint8_t>(r->line_map->data, r->line_map->data + r->line_map->used), map);
    store("A", val_new_real(real_from_int(3)));
    // The new value shares the reloaded record, so the evaluation runs the code that was just
    // compared.
    ASSERT_EQ(stack_push(val_new_equation_shared(const_cast<EqnRecord *>(r))), E_NONE);
    drv_command(CMD_EVAL);
    drv_run();
    EXPECT_EQ(message(), "");
    const UnitValue *u = val_as_unit(level(0));
    ASSERT_NE(u, nullptr);
    // A = 3 takes the first branch: 3 times 2_"m" is 6 with a unit, hence the unit value.
    EXPECT_EQ(real_to_double(u->x), 6.0);
    fs::remove_all(dir);
}

}  // namespace
