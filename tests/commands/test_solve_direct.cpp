// Equations solved directly: the isolated forms run against values computed
// outside the calculator (tools/gen_isolation_cases.py: sympy, datetime, the
// annuity formula) and put back into their equation; SOLVE with DIRECT on,
// "Direct" in Y on both stack kinds, the fallback to the numeric search, a
// state saved in the middle of a direct solve, and PARSE while an isolated
// form lives.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/program_run_fixture.h"
#include "core/key_state_own.h"
#include "core/command_numbers.h"
#include "core/eng.h"
#include "core/keys.h"
#include "equations/eqn_data.h"
#include "matrix/solve_commands.h"
#include "matrix/solve_state.h"
#include "matrix/solver.h"
#include "numbers/number_text.h"
#include "numbers/unit_arith.h"

namespace {

class SolveDirect : public ProgramRun {
protected:
    static EquationValue *equation(const std::string &text) {
        int pos;
        return val_new_equation(text.data(), static_cast<int>(text.size()), false, &pos);
    }
    static void put_real(const std::string &name, const std::string &text) {
        ASSERT_EQ(var_store(name.data(), static_cast<int>(name.size()), val_new_real(real_from_string(text.c_str())),
                            false, false),
                  E_NONE);
    }
    // "A=1;B=2"
    static void assign(const std::string &list) {
        std::istringstream in(list);
        std::string item;
        while (std::getline(in, item, ';')) {
            const size_t eq = item.find('=');
            put_real(item.substr(0, eq), item.substr(eq + 1));
        }
    }
    // EVAL from the keyboard; takes the value over.
    static void eval(Value *eq) {
        ASSERT_EQ(stack_push(eq), E_NONE);
        drv_command(CMD_EVAL);
        drv_run();
    }
    static void push_real(const char *text) { ASSERT_EQ(stack_push(val_new_real(real_from_string(text))), E_NONE); }
    // Chooses the equation and turns DIRECT on.
    static void choose(const char *text) {
        EquationValue *eq = equation(text);
        ASSERT_NE(eq, nullptr) << text;
        ASSERT_EQ(solve_set_equation(eq), E_NONE);
        val_free(eq);
        flag_set(FLAG_DIRECT_SOLVE);
    }
    static std::filesystem::path state_path() {
        return std::filesystem::temp_directory_path() /
               (std::string("vornak_direct_") + std::to_string(::getpid()) + ".vnx");
    }
};

CalcReal magnitude(const CalcReal &a) { return real_lt(a, real_from_int(0)) ? real_neg(a) : a; }

TEST_F(SolveDirect, IsolatedFormsAgainstTheReference) {
    flag_set(FLAG_RAD);
    std::ifstream in(std::string(VORNAK_TEST_DATA) + "/eqn_isolate.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string text, assigns, expected_text;
        std::getline(fields, text, '\t');
        std::getline(fields, assigns, '\t');
        std::getline(fields, expected_text, '\t');
        SCOPED_TRACE(text + "  " + assigns);
        assign(assigns);
        EquationValue *eq = equation(text);
        ASSERT_NE(eq, nullptr);
        Value *isolated = eqn_solve_directly(eq, "X", 1);
        ASSERT_NE(isolated, nullptr);
        eval(isolated);
        ASSERT_EQ(message(), "");
        const CalcReal got = xr(0), expected = real_from_string(expected_text.c_str());
        CalcReal scale = magnitude(expected);
        if (real_lt(scale, real_from_int(1))) scale = real_from_int(1);
        // the annuity functions solve for N and I%YR by iteration
        const bool tvm = text.size() > 2 && text[1] == '=' && std::strchr("NIPMF", text[0]) != nullptr;
#if VORNAK_BINARY
        const CalcReal tolerance = real_from_string(tvm ? "1E-8" : "1E-12");
#else
        const CalcReal tolerance = real_from_string(tvm ? "1E-22" : "1E-30");
#endif
        EXPECT_TRUE(real_le(magnitude(got - expected), tolerance * scale))
            << "got " << real_format_canonical(got) << " expected " << expected_text;
        // put back into the equation, whose value is left side less right side
        ASSERT_EQ(var_store("X", 1, val_new_real(got), false, false), E_NONE);
        drv_command(CMD_CLST);
        eval(eq);
        ASSERT_EQ(message(), "");
        EXPECT_TRUE(real_le(magnitude(xr(0)), tolerance * real_from_int(1000) * scale))
            << "residual " << real_format_canonical(xr(0));
        drv_command(CMD_CLST);
    }
}

// SOLVE with DIRECT on: one run of the isolated form, the root stored and in
// X, "Direct" in Y.  On the four-level stack the run's result lifts the
// stack and "Direct" pushes once more: the old Z and T are gone.
TEST_F(SolveDirect, DirectInYOnBothStacks) {
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic ? "dynamic" : "four levels");
        SetUp();
        flag_put(FLAG_DYNAMIC_STACK, dynamic);
        choose("A=B+C");
        put_real("A", "10");
        put_real("C", "3");
        for (const char *v : {"1", "2", "3", "4"}) push_real(v);
        const int top = stack_top_index();
        EXPECT_EQ(key_command(CMD_SOLVE, "B"), E_RUN);
        EXPECT_EQ(x(0), 7);
        EXPECT_EQ(text_of(level(1)), "Direct");
        EXPECT_EQ(x(2), 4) << "the guess that was X";
        EXPECT_EQ(x(3), 3);
        if (dynamic) {
            EXPECT_EQ(stack_top_index(), top + 2) << "nothing lost: two levels more";
            EXPECT_EQ(x(4), 2);
            EXPECT_EQ(x(5), 1);
        }
        EXPECT_EQ(variable("B"), 7);
        EXPECT_EQ(solver_state().state, 8);
        EXPECT_FALSE(rtn_solver_active());
        EXPECT_EQ(message(), "B=7.0000");
        // the guesses wait as hidden locals of the level the solve began at
        const RealValue *kept = val_as_real(var_find_local("X2", 2, false));
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(real_eq(kept->x, real_from_int(4)));
        TearDown();
    }
    SetUp();
}

// As the user meets it: a stored equation chosen for the solver as the
// equation list does (DIRECT is on in a fresh calculator), two values typed
// and stored from the variable menu, the third key solves at once.
TEST_F(SolveDirect, KeyScriptFromTheVariableMenu) {
    ASSERT_TRUE(flag_is_set(FLAG_DIRECT_SOLVE));
    EquationValue *eq = equation("A=B*C+D");
    ASSERT_NE(eq, nullptr);
    const int slot = eq->eqn->slot;
    store("EQ", eq);
    keys_set_pending(CMD_EQNSLV_MENU);
    key_pending_own().arg = CommandArg{};
    key_pending_own().arg.kind = AK_EQUATION;
    key_pending_own().arg.payload.num = slot;
    eng_keyup();
    drv_run();
    drv_keys("10 F1 2 F2 4 F4");   // A, B, D
    drv_keys("F3");                // C
    drv_run();
    EXPECT_EQ(screen_row_text(0), "C=3.0000");
    EXPECT_EQ(x(0), 3);
    EXPECT_EQ(text_of(level(1)), "Direct");
    EXPECT_EQ(variable("C"), 3);
    // a new A, and C again
    drv_keys("16 F1 F3");
    drv_run();
    EXPECT_EQ(screen_row_text(0), "C=6.0000");
    EXPECT_EQ(text_of(level(1)), "Direct");
}

// From a running program the direct solve shows nothing and the program
// goes on after SOLVE.
TEST_F(SolveDirect, FromARunningProgram) {
    store("EQ", equation("A=B*C+D"));
    put_real("A", "10");
    put_real("B", "2");
    put_real("D", "4");
    paste_and_run("LBL \"T\"\nEQNSLV \"EQ\"\n1\nSOLVE \"C\"\n7\nEND\n");
    EXPECT_EQ(x(0), 7);
    EXPECT_EQ(x(1), 3);
    EXPECT_EQ(text_of(level(2)), "Direct");
    EXPECT_EQ(variable("C"), 3);
    EXPECT_FALSE(rtn_solver_active());
}

// A caller's slot keeps the isolated equation between solves: made on the
// first (replacing the slot's placeholder), the same record used again, and
// it stays the caller's (no "REF" takes it over).
TEST_F(SolveDirect, TheCallersSlotKeepsTheIsolatedEquation) {
    choose("A=B+C");
    put_real("A", "10");
    put_real("C", "3");
    Value *slot = val_new_real(real_from_int(0));
    const EqnRecord *first = nullptr;
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        if (round == 1) put_real("C", "4");
        ErrorCode r = solve_start(0, "B", 1, nullptr, nullptr, &slot);
        EXPECT_EQ(r, E_RUN);
        exec_handle_result(r);
        drv_run();
        EquationValue *kept = val_as_equation(slot);
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(kept->eqn->isolated);
        if (round == 0) first = kept->eqn;
        EXPECT_EQ(kept->eqn, first) << "made once";
        EXPECT_EQ(x(0), round == 0 ? 7 : 6);
        EXPECT_EQ(text_of(level(1)), "Direct");
    }
    val_free(slot);
}

// A unit result comes in the unit the variable already holds.
TEST_F(SolveDirect, UnitResultInTheVariablesUnit) {
    choose("A=B+C");
    ASSERT_EQ(var_store("A", 1, val_new_unit(real_from_int(5), "m", 1), false, false), E_NONE);
    ASSERT_EQ(var_store("C", 1, val_new_unit(real_from_int(2), "m", 1), false, false), E_NONE);
    ASSERT_EQ(var_store("B", 1, val_new_unit(real_from_int(1), "km", 2), false, false), E_NONE);
    push_real("1");
    EXPECT_EQ(key_command(CMD_SOLVE, "B"), E_RUN);
    const UnitValue *u = val_as_unit(level(0));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(std::string(u->text, static_cast<size_t>(u->length)), "km");
    EXPECT_TRUE(real_eq(u->x, real_from_string("0.003")));
    const UnitValue *b = val_as_unit(var_find("B", 1, nullptr));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(real_eq(b->x, real_from_string("0.003")));
}

// When the isolated form fails at run time (an IF whose condition picks the
// branch without the variable) or the variable cannot be isolated, the
// numeric search runs from the guesses instead.  The program chosen next
// to the equation computes the same function, so the root is the same
// whichever of the two the numeric search evaluates.
TEST_F(SolveDirect, NumericWhenDirectFailsOrCannotBeMade) {
    paste("LBL \"F\"\nMVAR \"X\"\nRCL \"X\"\nX^2\n4\n-\nEND\n");
    const char *cases[] = {
        "IF(A>0:X:X*X)=4",   // A<0: the else-branch's Abort, at run time
        "X*X=4",             // two uses
        "X^2-4",             // isolable: X = 4^(1/2) directly
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        drv_command(CMD_CLST);
        solve_set_program("F", 1);
        choose(text);
        // the first and the last have an isolated form: the direct run comes first
        Value *isolated = eqn_solve_directly(solver_state().chosen_equation, "X", 1);
        EXPECT_EQ(isolated != nullptr, std::string(text) != "X*X=4");
        val_free(isolated);
        put_real("A", "-1");
        put_real("X", "1");
        push_real("3");
        EXPECT_EQ(key_command(CMD_SOLVE, "X"), E_RUN);
        EXPECT_NEAR(x(0), 2, 1e-12);
        EXPECT_NEAR(variable("X"), 2, 1e-12);
        if (std::string(text) == "X^2-4") {
            EXPECT_EQ(text_of(level(1)), "Direct");
            continue;
        }
        EXPECT_EQ(level(1)->kind, VK_REAL) << "Y holds the other point, not \"Direct\"";
        EXPECT_EQ(x(3), 0) << "a root";
        EXPECT_EQ(solver_state().state, 0);
        EXPECT_EQ(var_find_local("X1", 2, false), nullptr) << "the guesses were taken";
    }
}

// A state saved while the isolated form runs loads again (the record has
// no text and no tree) and R/S finishes the direct solve.
TEST_F(SolveDirect, StateSavedDuringADirectSolveFinishes) {
    // the second keeps the text (B is one side), so its record has a text
    // but still no tree
    for (const char *text : {"A=B*C+D", "B=(A-D)/C"})
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(std::string(text) + (dynamic ? " dynamic" : " four levels"));
        SetUp();
        flag_put(FLAG_DYNAMIC_STACK, dynamic);
        choose(text);
        put_real("A", "20");
        put_real("C", "4");
        put_real("D", "8");
        push_real("1");
        host_double_slice_steps = 2;
        CommandArg arg = name_arg("B");
        exec_handle_result(exec_invoke(CMD_SOLVE, &arg));
        host_double_slice_steps = 0;
        ASSERT_TRUE(rtn_solver_active()) << "stopped inside the isolated form";
        ASSERT_EQ(solver_state().state, 8);
        const std::filesystem::path path = state_path();
        eng_save_state(path.string().c_str());
        drv_stop();
        drv_start(1, path.string().c_str());
        std::filesystem::remove(path);
        EXPECT_TRUE(rtn_solver_active()) << "the marker came back";
        drv_keys("R/S");
        drv_run();
        EXPECT_EQ(x(0), 3);
        EXPECT_EQ(text_of(level(1)), "Direct");
        EXPECT_EQ(variable("B"), 3);
        TearDown();
    }
    SetUp();
}

// While an isolated form of "B=A*2" (which keeps that text) is alive, PARSE
// of the text gives the equation itself, also after a reload.
TEST_F(SolveDirect, ParseOfTheSourceTextGivesTheSource) {
    choose("B=A*2");
    put_real("A", "5");
    push_real("1");
    Value *isolated = eqn_solve_directly(solver_state().chosen_equation, "B", 1);
    ASSERT_NE(isolated, nullptr);
    ASSERT_EQ(var_store("KEEP", 4, isolated, false, false), E_NONE);
    // the chosen equation goes: only the isolated form has the text now
    solve_set_program("F", 1);
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "after a reload" : "as made");
        if (reload) {
            const std::filesystem::path path = state_path();
            eng_save_state(path.string().c_str());
            drv_stop();
            drv_start(1, path.string().c_str());
            std::filesystem::remove(path);
            EquationValue *kept = val_as_equation(var_find("KEEP", 4, nullptr));
            ASSERT_NE(kept, nullptr);
            EXPECT_TRUE(kept->eqn->isolated) << "marked in the file";
            EXPECT_EQ(kept->eqn->tree, nullptr);
        }
        drv_command(CMD_CLST);
        ASSERT_EQ(stack_push(val_new_string("B=A*2", 5)), E_NONE);
        drv_command(CMD_PARSE);
        ASSERT_EQ(message(), "");
        EquationValue *parsed = val_as_equation(level(0));
        ASSERT_NE(parsed, nullptr);
        EXPECT_FALSE(parsed->eqn->isolated);
        put_real("B", "1");
        drv_command(CMD_EVAL);
        drv_run();
        EXPECT_EQ(x(0), 1 - 10) << "B-A*2, not A*2";
    }
}

}  // namespace
