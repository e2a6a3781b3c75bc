// The solver and the integrator working on an equation: roots and integrals
// against mpmath (tools/gen_eqn_solve_integ_references.py) on both stack
// kinds with the whole stack checked, EQNSLV and EQNINT in both their forms,
// the variable menus as key scripts, a list integrand, nesting errors, and
// a state saved in the middle of an equation solve or a list integration.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "commands/program_run_fixture.h"
#include "core/key_state_own.h"
#include "core/command_numbers.h"
#include "core/eng.h"
#include "core/keys.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "equations/eqn_data.h"
#include "equations/eqn_own.h"
#include "equations/eqn_state.h"
#include "numbers/number_text.h"
#include "matrix/integrator.h"
#include "matrix/solve_commands.h"
#include "matrix/solve_state.h"
#include "matrix/solver.h"
#include "vornak_engine.h"

namespace {

struct RootRow {
    const char *text, *variable, *others, *guess1, *guess2, *root;
};
const RootRow root_rows[] = {
#define EQN_ROOT_ROWS
#include "commands/eqn_solve_integ_references.inc"
#undef EQN_ROOT_ROWS
};

struct IntegralRow {
    const char *text, *others, *variable, *llim, *ulim, *acc, *integral;
};
const IntegralRow integral_rows[] = {
#define EQN_INTEGRAL_ROWS
#include "commands/eqn_solve_integ_references.inc"
#undef EQN_INTEGRAL_ROWS
};

#if VORNAK_BINARY
const CalcReal ROOT_TOLERANCE = real_from_string("4E-15");
const CalcReal INTEGRAL_FLOOR = real_from_string("1E-14");
#else
const CalcReal ROOT_TOLERANCE = real_from_string("1E-31");
const CalcReal INTEGRAL_FLOOR = real_from_string("1E-30");
#endif

class EqnSolveInteg : public ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        flag_clear(42);   // radians
        flag_set(43);
        // the numeric search: with DIRECT on, equations that isolate would
        // be solved directly (tests/commands/test_solve_direct.cpp)
        flag_clear(FLAG_DIRECT_SOLVE);
    }
    static EquationValue *equation(const char *text) {
        int pos = -1;
        EquationValue *e = val_new_equation(text, static_cast<int>(std::strlen(text)), false, &pos);
        EXPECT_NE(e, nullptr) << text << " at " << pos;
        return e;
    }
    static void store_equation(const char *name, const char *text) { store(name, equation(text)); }
    static void store_number(const char *name, const char *text) { store(name, val_new_real(real_from_string(text))); }
    // "A 10 B 2": each name gets its number.
    static void store_others(const char *list) {
        std::istringstream in(list);
        std::string name, value;
        while (in >> name >> value) store_number(name.c_str(), value.c_str());
    }
    static void push_number(const char *text) { ASSERT_EQ(stack_push(val_new_real(real_from_string(text))), E_NONE); }
    // The argument the equation list gives the hidden EQNSLV (EQNINT): the
    // chosen equation's program in directory 1.
    static CommandArg list_arg(const char *variable) {
        EquationValue *e = val_as_equation(var_find(variable, static_cast<int>(std::strlen(variable)), nullptr));
        EXPECT_NE(e, nullptr);
        CommandArg arg{};
        arg.kind = AK_EQUATION;
        arg.payload.num = e != nullptr ? e->eqn->slot : -1;
        return arg;
    }
    // The command as the list runs it: pending, carried out on key-up.
    static void choose_from_list(int command, const char *variable) {
        keys_set_pending(command);
        key_pending_own().arg = list_arg(variable);
        eng_keyup();
        drv_run();
    }
    static bool near(const CalcReal &got, const CalcReal &want, const CalcReal &tolerance) {
        CalcReal scale = real_abs(want);
        if (real_lt(scale, real_from_int(1))) scale = real_from_int(1);
        return real_le(real_abs(got - want), tolerance * scale);
    }
    static std::filesystem::path state_path(const char *what) {
        return std::filesystem::temp_directory_path() /
               (std::string("vornak_eqn_") + what + "_" + std::to_string(::getpid()) + ".vnx");
    }
    // Gives the running program `slices` slices of `steps` steps.
    static void run_for(int slices, int steps) {
        host_double_slice_steps = steps;
        bool enqueued;
        int repeat;
        for (int i = 0; i < slices && exec_program_running(); i++) {
            host_double_clock_ms += 10;
            eng_keydown(0, &enqueued, &repeat);
        }
        host_double_slice_steps = 0;
    }
    static void save_and_reload(const char *what) {
        std::filesystem::path path = state_path(what);
        eng_save_state(path.string().c_str());
        drv_stop();
        drv_start(1, path.string().c_str());
        std::filesystem::remove(path);
    }
};

// The sentinels under the guess: T 11, Z 22, Y 33 (and X the second guess).
void push_sentinels() {
    for (const char *s : {"11", "22", "33"}) ASSERT_EQ(stack_push(val_new_real(real_from_string(s))), E_NONE);
}

TEST_F(EqnSolveInteg, RootsOfEquationsMatchTheReference) {
    for (bool dynamic : {false, true}) {
        for (const RootRow &c : root_rows) {
            SCOPED_TRACE(std::string(c.text) + " for " + c.variable + (dynamic ? " dynamic" : " four levels"));
            SetUp();
            flag_put(FLAG_DYNAMIC_STACK, dynamic);
            store_equation("EQ", c.text);
            store_others(c.others);
            store_number(c.variable, c.guess1);
            ASSERT_EQ(key_command(CMD_EQNSLV, "EQ"), E_NONE);
            push_sentinels();
            push_number(c.guess2);
            const int depth = stack_top_index();
            EXPECT_EQ(key_command(CMD_SOLVE, c.variable), E_RUN);
            EXPECT_FALSE(rtn_solver_active());
            EXPECT_EQ(var_find_local("REF", 3, true), nullptr) << "the evaluation's REF went with its frame";
            const CalcReal root = real_from_string(c.root);
            EXPECT_TRUE(near(xr(0), root, ROOT_TOLERANCE))
                << "got " << real_format_canonical(xr(0)) << ", reference " << c.root;
            // Y: the other best point (a guess itself when the first secant
            // step lands on the root), between the guesses and the root;
            // Z: the equation's value at the root, about 0; T: code 0.
            CalcReal lo = real_from_string(c.guess1), hi = real_from_string(c.guess2);
            if (real_lt(hi, lo)) std::swap(lo, hi);
            if (real_lt(root, lo)) lo = root;
            if (real_gt(root, hi)) hi = root;
            EXPECT_TRUE(real_le(lo, xr(1)) && real_le(xr(1), hi)) << real_format_canonical(xr(1));
            EXPECT_TRUE(real_le(real_abs(xr(2)), real_from_string("1E-6"))) << real_format_canonical(xr(2));
            EXPECT_EQ(x(3), 0);
            RealValue *stored = val_as_real(var_find(c.variable, static_cast<int>(std::strlen(c.variable)), nullptr));
            ASSERT_NE(stored, nullptr);
            EXPECT_TRUE(real_eq(stored->x, xr(0))) << "the variable holds the root";
            EXPECT_EQ(message(), std::string(c.variable) + "=" + message().substr(std::strlen(c.variable) + 1));
            if (dynamic) {
                ASSERT_EQ(stack_top_index(), depth + 4) << "the four results above the stack as it was";
                EXPECT_TRUE(real_eq(xr(4), real_from_string(c.guess2)));
                EXPECT_EQ(x(5), 33);
                EXPECT_EQ(x(6), 22);
                EXPECT_EQ(x(7), 11);
            }
            TearDown();
        }
    }
    SetUp();
}

TEST_F(EqnSolveInteg, IntegralsOfEquationsMatchTheReference) {
    for (bool dynamic : {false, true}) {
        for (const IntegralRow &c : integral_rows) {
            SCOPED_TRACE(std::string(c.text) + (dynamic ? " dynamic" : " four levels"));
            SetUp();
            flag_put(FLAG_DYNAMIC_STACK, dynamic);
            store_equation("EQ", c.text);
            store_others(c.others);
            store_number("LLIM", c.llim);
            store_number("ULIM", c.ulim);
            store_number("ACC", c.acc);
            ASSERT_EQ(key_command(CMD_EQNINT, "EQ"), E_NONE);
            push_sentinels();
            push_number("44");
            const int depth = stack_top_index();
            EXPECT_EQ(key_command(CMD_INTEG, c.variable), E_RUN);
            EXPECT_FALSE(rtn_integrator_active());
            const CalcReal ref = real_from_string(c.integral);
            CalcReal bound = real_from_int(2) * real_from_string(c.acc) * real_abs(ref);
            if (real_lt(bound, INTEGRAL_FLOOR)) bound = INTEGRAL_FLOOR;
            EXPECT_TRUE(real_le(real_abs(xr(0) - ref), bound))
                << "got " << real_format_canonical(xr(0)) << ", reference " << c.integral;
            EXPECT_FALSE(real_lt(xr(1), real_from_int(0))) << "Y holds the error estimate";
            // Every evaluation left the stack as it found it: T came back
            // each time on the four-level stack.
            EXPECT_EQ(x(2), 44);
            EXPECT_EQ(x(3), 33);
            if (dynamic) {
                ASSERT_EQ(stack_top_index(), depth + 2);
                EXPECT_EQ(x(4), 22);
                EXPECT_EQ(x(5), 11);
            }
            EXPECT_EQ(message().substr(0, 2), "\003=");
            TearDown();
        }
    }
    SetUp();
}

// From a running program the equation solve and integration go on silently
// after SOLVE and INTEG; the programmable forms only record the choice.
TEST_F(EqnSolveInteg, FromARunningProgram) {
    store_equation("EQ", "X^2=2");
    store_equation("EI", "X^2");
    paste_and_run("LBL \"T\"\nEQNSLV \"EQ\"\n1\nSTO \"X\"\n2\nSOLVE \"X\"\nSTO \"R\"\n0\nSTO \"LLIM\"\n3\n"
                  "STO \"ULIM\"\n1E-10\nSTO \"ACC\"\nEQNINT \"EI\"\nINTEG \"X\"\n7\nEND\n");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(x(0), 7);
    EXPECT_NEAR(x(1), 9, 1e-9);
    RealValue *r = val_as_real(var_find("R", 1, nullptr));
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(real_to_double(r->x), std::sqrt(2.0), 1e-15);
}


// The way a user meets it: the equation stored in a variable, chosen for the
// solver as the equation list does, the variable menu shows its names; two
// values typed and stored, a third key pressed after a store solves.
TEST_F(EqnSolveInteg, SolverVariableMenuKeyScript) {
    store_equation("EQ", "A=B*C+D");
    eqn_catalog_own().active = true;
    choose_from_list(CMD_EQNSLV_MENU, "EQ");
    EXPECT_FALSE(eqn_catalog_state().active) << "the list stops when its equation runs";
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    EXPECT_EQ(varmenu_state().role, 1);
    EXPECT_TRUE(key_flags().var_menu_last_key) << "a variable key right away solves";
    std::string keys;
    for (int k = 0; k < 6; k++) keys += std::string(varmenu_state().key_labels[k], varmenu_state().key_lengths[k]) + ";";
    EXPECT_EQ(keys, "A;B;C;D;;;") << "the equation's variables on the menu keys";
    ASSERT_NE(solver_state().chosen_equation, nullptr);
    drv_keys("10 F1 2 F2 4 F4");
    EXPECT_EQ(x(0), 4);
    drv_keys("F3");
    drv_run();
    EXPECT_EQ(screen_row_text(0), "C=3.0000");
    EXPECT_EQ(x(0), 3);
    EXPECT_EQ(x(3), 0) << "a root";
    RealValue *c = val_as_real(var_find("C", 1, nullptr));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(real_to_double(c->x), 3);
    EXPECT_EQ(alpha(), "C");
    // The same key again solves again, from the root and the remembered guess.
    drv_keys("F3");
    drv_run();
    EXPECT_EQ(screen_row_text(0), "C=3.0000");
    // A new value for A, then C again.
    drv_keys("16 F1 F3");
    drv_run();
    EXPECT_EQ(screen_row_text(0), "C=6.0000");
}

// EQNINT from the list: its message, the first key chooses the variable and
// opens the limits menu, whose keys store LLIM, ULIM, ACC and integrate.
TEST_F(EqnSolveInteg, IntegratorVariableMenuKeyScript) {
    store_equation("EQ", "A*X^2");
    store_number("A", "3");
    choose_from_list(CMD_EQNINT_MENU, "EQ");
    EXPECT_EQ(screen_row_text(0), "Set Vars; Select {3}var");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    EXPECT_EQ(varmenu_state().role, 2);
    drv_keys("F2");   // X
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_INTEG_PARAMS);
    drv_keys("0 F1 2 F2 1 E CHS 10 F3 F6");
    drv_run();
    EXPECT_EQ(screen_row_text(0), "{3}=8.0000");
    EXPECT_NEAR(x(0), 8, 1e-9);
    // EXIT goes back to the integrator's variable menu of the same equation.
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    EXPECT_EQ(varmenu_state().role, 2);
    ASSERT_NE(varmenu_state().equation, nullptr);
    EXPECT_EQ(val_as_equation(varmenu_state().equation)->eqn, val_as_equation(var_find("EQ", 2, nullptr))->eqn);
}

// The argument checks of the four choosing commands, and which function
// goes first when both were chosen.
TEST_F(EqnSolveInteg, ChoosingCommands) {
    store_equation("EQ", "X^2=4");
    store_equation("K", "2+3");   // no variables
    store_number("R", "1");
    paste("LBL \"F\"\nMVAR \"X\"\nRCL \"X\"\n3\n-\nEND\n");
    struct Case {
        int command;
        const char *name;
        ErrorCode expected;
    } cases[] = {
        {CMD_EQNSLV, "NONE", E_NONEXISTENT}, {CMD_EQNSLV, "R", E_INVALID_TYPE}, {CMD_EQNSLV, "K", E_NONE},
        {CMD_EQNINT, "NONE", E_NONEXISTENT}, {CMD_EQNINT, "R", E_INVALID_TYPE}, {CMD_EQNINT, "K", E_NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandArg arg = name_arg(c.name);
        EXPECT_EQ(exec_invoke(c.command, &arg), c.expected);
    }
    // A stack level holding an equation is an argument too.
    ASSERT_EQ(stack_push(equation("X-1")), E_NONE);
    CommandArg st{};
    st.kind = AK_STACK;
    st.payload.letter = 'X';
    EXPECT_EQ(exec_invoke(CMD_EQNSLV, &st), E_NONE);
    drv_command(CMD_CLST);

    // The hidden forms take an equation's program only, and one with variables.
    for (int command : {CMD_EQNSLV_MENU, CMD_EQNINT_MENU}) {
        CommandArg name = name_arg("EQ");
        EXPECT_EQ(exec_invoke(command, &name), E_INVALID_TYPE);
        eqn_catalog_own().active = true;
        CommandArg k = list_arg("K");
        EXPECT_EQ(exec_invoke(command, &k), E_NO_MENU_VARIABLES);
        EXPECT_FALSE(eqn_catalog_state().active) << "marked inactive before the check";
        EXPECT_NE(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    }

    // An equation goes before a program; PGMSLV drops the equation.
    store_number("X", "1");
    CommandArg f = name_arg("F");
    ASSERT_EQ(exec_invoke(CMD_PGMSLV, &f), E_NONE);
    ASSERT_EQ(key_command(CMD_EQNSLV, "EQ"), E_NONE);
    push_number("3");
    key_command(CMD_SOLVE, "X");
    EXPECT_DOUBLE_EQ(x(0), 2) << "the equation's root";
    ASSERT_EQ(exec_invoke(CMD_PGMSLV, &f), E_NONE);
    EXPECT_EQ(solver_state().chosen_equation, nullptr);
    push_number("4");
    key_command(CMD_SOLVE, "X");
    EXPECT_DOUBLE_EQ(x(0), 3) << "the program's root";
}

// An equation whose evaluation fails at a guess (1/X at 0) is a failed
// point the search moves away from, not an error of the solve.
TEST_F(EqnSolveInteg, FailedEvaluationsAreAbsorbed) {
    store_equation("EQ", "1/X=0.5");
    store_number("X", "0");
    ASSERT_EQ(key_command(CMD_EQNSLV, "EQ"), E_NONE);
    push_number("5");
    key_command(CMD_SOLVE, "X");
    EXPECT_NEAR(x(0), 2, 1e-12);
    EXPECT_EQ(x(3), 0);
    EXPECT_FALSE(rtn_solver_active());
}

// SOLVE inside the function of a solve, and INTEG inside an integrand, are
// refused also when the inner one works on an equation; a solve inside an
// integrand is allowed.
TEST_F(EqnSolveInteg, NestingWithEquations) {
    store_equation("EQ", "Y^2=X");
    store_number("LLIM", "0");
    store_number("ULIM", "1");
    store_number("ACC", "1E-6");
    paste("LBL \"S\"\nMVAR \"X\"\nEQNSLV \"EQ\"\n1\nSTO \"Y\"\n2\nSOLVE \"Y\"\nRCL \"X\"\n-\nEND\n"
          "LBL \"I\"\nMVAR \"X\"\nEQNINT \"EQ\"\nINTEG \"Y\"\nEND\n");
    struct Case {
        const char *what, *program;
        const char *message;
    } cases[] = {
        {"solve in a solve", "LBL \"T\"\nPGMSLV \"S\"\n1\nSTO \"X\"\n2\nSOLVE \"X\"\nEND\n", "Solve(Solve)"},
        {"integral in an integral", "LBL \"T\"\nPGMINT \"I\"\nINTEG \"X\"\nEND\n", "Integ(Integ)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        paste_and_run(c.program);
        EXPECT_EQ(message(), c.message);
        drv_keys("EXIT");
        dir_clear_return_stack();
    }
    // The solve for a list integrand runs inside the integration: INTEG in
    // its function is refused as well.
    paste("LBL \"J\"\nMVAR \"A\"\nMVAR \"B\"\nEQNINT \"EQ\"\nINTEG \"X\"\nRCL \"B\"\nEND\n");
    solve_set_program("J", 1);
    ListValue *list = val_new_list(4);
    ASSERT_NE(list, nullptr);
    list->body->items[0] = val_new_string("B", 1);
    list->body->items[1] = val_new_real(real_from_int(0));
    list->body->items[2] = val_new_real(real_from_int(1));
    list->body->items[3] = val_new_real(real_from_int(0));
    exec_handle_result(integ_start(0, "A", 1, list));
    drv_run();
    EXPECT_EQ(message(), "Integ(Integ)");
    drv_keys("EXIT");
    dir_clear_return_stack();

    // sqrt(X) found by a solve of Y^2 = X at each point, integrated over X.
    paste("LBL \"Q\"\nMVAR \"X\"\nEQNSLV \"EQ\"\nRCL \"X\"\nSTO \"Y\"\n1\n+\nSOLVE \"Y\"\nEND\n");
    paste_and_run("LBL \"U\"\nPGMINT \"Q\"\nINTEG \"X\"\nEND\n");
    EXPECT_EQ(message(), "");
    EXPECT_NEAR(x(0), 2.0 / 3.0, 1e-5);
}


// A state saved while an equation is being solved for a running program, and
// while a list integrand is being integrated from the keyboard, loads again
// with the marker, the equation's program position and its REF; R/S then
// finishes with the result of an uninterrupted run.
TEST_F(EqnSolveInteg, StateSavedMidEquationSolveAndListIntegrationFinishesAlike) {
    struct Case {
        const char *what;
        bool list;
        int slices;
    } cases[] = {{"solve", false, 8}, {"list integration", true, 40}};
    for (bool dynamic : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (dynamic ? " dynamic" : " four levels"));
            CalcReal expected[2];
            for (bool interrupted : {false, true}) {
                SetUp();
                flag_put(FLAG_DYNAMIC_STACK, dynamic);
                store_equation("EQ", "B^3+B=A");
                if (!c.list) {
                    store_number("A", "3");
                    int t = paste("LBL \"T\"\nEQNSLV \"EQ\"\n0\nSTO \"B\"\n2\nSOLVE \"B\"\n7\nEND\n");
                    prog_set_position(ProgramPosition{dir_home_dir()->id, t, -1});
                    if (interrupted) {
                        // R/S pressed and released with short slices: the run goes on after the key
                        host_double_slice_steps = 5;
                        bool enqueued;
                        int repeat;
                        eng_keydown(36, &enqueued, &repeat);
                        eng_keyup();
                    } else {
                        drv_keys("R/S");
                    }
                } else {
                    store_number("LLIM", "0");
                    store_number("ULIM", "2");
                    store_number("ACC", "1E-8");
                    ASSERT_EQ(key_command(CMD_EQNSLV, "EQ"), E_NONE);
                    ListValue *list = val_new_list(4);
                    ASSERT_NE(list, nullptr);
                    list->body->items[0] = val_new_string("B", 1);
                    list->body->items[1] = val_new_real(real_from_int(0));
                    list->body->items[2] = val_new_real(real_from_string("1.5"));
                    list->body->items[3] = val_new_real(real_from_int(0));
                    if (interrupted) host_double_slice_steps = 5;
                    exec_handle_result(integ_start(0, "A", 1, list));
                }
                if (interrupted) {
                    run_for(c.slices, 5);
                    ASSERT_TRUE(exec_program_running());
                    ASSERT_TRUE(c.list ? integ_is_active() : rtn_solver_active());
                    ASSERT_EQ(prog_state().pos.dir, DIR_EQUATIONS_ID) << "stopped inside the equation's program";
                    save_and_reload(c.what);
                    EXPECT_TRUE(c.list ? integ_is_active() : rtn_solver_active()) << "the marker came back";
                    EXPECT_EQ(prog_state().pos.dir, DIR_EQUATIONS_ID);
                    EXPECT_NE(var_find_local("REF", 3, true), nullptr) << "the evaluation's REF came back";
                    drv_keys("R/S");
                }
                drv_run();
                EXPECT_FALSE(rtn_solver_active() || integ_is_active());
                const int result = c.list ? 0 : 1;   // the solve's program pushed 7 after the root
                if (!c.list) {
                    EXPECT_EQ(x(0), 7) << "the program went on after SOLVE";
                }
                if (!interrupted) {
                    expected[0] = xr(result);
                    expected[1] = xr(result + 1);
                    EXPECT_NEAR(x(result), c.list ? 1.25 : 1.2134116627622296, 1e-7);
                } else {
                    EXPECT_TRUE(real_eq(xr(result), expected[0])) << real_format_canonical(xr(result));
                    EXPECT_TRUE(real_eq(xr(result + 1), expected[1]));
                }
                TearDown();
            }
        }
    }
    SetUp();
}

}  // namespace
