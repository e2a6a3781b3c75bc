// The solver and the integrator as the user meets them: errors inside the
// function, EXIT while a long solve runs, a state saved in the middle of a
// solve or an integration, the progress rows, units in the guesses, and the
// menus played as key scripts through the headless host.
#include <unistd.h>

#include <cmath>

#include <filesystem>
#include <string>

#include "commands/program_run_fixture.h"
#include "matrix/solve_state_own.h"
#include "core/command_numbers.h"
#include "core/eng.h"
#include "core/keys.h"
#include "core/rtn.h"
#include "display/catalog.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "matrix/integrator.h"
#include "matrix/solve_commands.h"
#include "matrix/solve_state.h"
#include "matrix/solver.h"
#include "vornak_engine.h"

namespace {

class SolveFlow : public ProgramRun {
protected:
    // Starts program `index` of HOME with R/S and gives the runner `slices`
    // slices of `steps` program steps, leaving the program running.
    static void start_and_run_for(int index, int slices, int steps) {
        host_double_slice_steps = steps;
        prog_set_position(ProgramPosition{dir_home_dir()->id, index, -1});
        bool enqueued;
        int repeat;
        bool more = eng_keydown(36, &enqueued, &repeat);
        more = eng_keyup() || more;
        for (int i = 0; i < slices && more; i++) {
            host_double_clock_ms += 10;
            more = eng_keydown(0, &enqueued, &repeat);
        }
        host_double_slice_steps = 0;
    }
    static std::filesystem::path state_path(const char *what) {
        return std::filesystem::temp_directory_path() /
               (std::string("vornak_") + what + "_" + std::to_string(::getpid()) + ".vnx");
    }
};

// A slow function: a loop of 30 rounds before f(X) = X^2 - 2.
const char *const slow_function =
    "LBL \"F\"\nMVAR \"X\"\n30\nSTO \"I\"\nLBL 01\nDSE \"I\"\nGTO 01\nRCL \"X\"\nX^2\n2\n-\nEND\n";
const char *const solving_program = "LBL \"T\"\nPGMSLV \"F\"\n1\nSTO \"X\"\n2\nSOLVE \"X\"\n7\nEND\n";

// An error the solver does not absorb stops the run inside the function with
// the solve's marker still on the return stack, so that R/S after the cause
// is mended goes on with the same solve; XEQ from the keyboard starts afresh.
TEST_F(SolveFlow, ErrorInsideTheFunctionIsResumedByRunAndClearedByXeq) {
    paste("LBL \"F\"\nMVAR \"X\"\nRCL \"X\"\nX^2\nRCL \"Q\"\n-\nEND\n");
    paste_and_run("LBL \"T\"\nPGMSLV \"F\"\n1\nSTO \"X\"\n3\nSOLVE \"X\"\n7\nEND\n");
    EXPECT_EQ(message(), "Nonexistent");
    EXPECT_FALSE(exec_program_running());
    EXPECT_TRUE(rtn_solver_active()) << "the solve waits to be resumed";

    store("Q", val_new_real(real_from_int(4)));
    drv_keys("R/S");
    drv_run();
    EXPECT_FALSE(rtn_solver_active());
    EXPECT_EQ(x(0), 7) << "the program went on after SOLVE";
    EXPECT_EQ(x(1), 2);

    // Again with the error, then XEQ "T": the stale frames go, no 27.
    store("Q", val_new_string("s", 1));
    CommandArg t = name_arg("T");
    exec_handle_result(exec_invoke(CMD_XEQ, &t));
    drv_run();
    ASSERT_TRUE(rtn_solver_active());
    store("Q", val_new_real(real_from_int(9)));
    key_command(CMD_XEQ, "T");
    EXPECT_NE(message(), "Solve(Solve)");
    EXPECT_EQ(x(0), 7);
    EXPECT_EQ(x(1), 3);
    EXPECT_FALSE(rtn_solver_active());
}

// EXIT stops a long solve between two steps of the function; R/S finishes
// the same solve, and a SOLVE from the keyboard afterwards starts anew.
TEST_F(SolveFlow, ExitDuringALongSolveStopsItCleanly) {
    paste(slow_function);
    int t = paste(solving_program);
    start_and_run_for(t, 5, 40);
    ASSERT_TRUE(exec_program_running());
    ASSERT_TRUE(rtn_solver_active());
    drv_tap(33);
    EXPECT_FALSE(exec_program_running());
    EXPECT_TRUE(rtn_solver_active());
    drv_keys("R/S");
    drv_run();
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(x(0), 7);
    EXPECT_NEAR(x(1), std::sqrt(2.0), 1e-15);

    start_and_run_for(t, 5, 40);
    drv_tap(33);
    ASSERT_TRUE(rtn_solver_active());
    ASSERT_EQ(stack_push(val_new_real(real_from_int(2))), E_NONE);
    EXPECT_EQ(key_command(CMD_SOLVE, "X"), E_RUN);
    EXPECT_NEAR(x(0), std::sqrt(2.0), 1e-15);
    EXPECT_EQ(message().substr(0, 2), "X=");
    EXPECT_FALSE(rtn_solver_active());
}

// A state saved while a program's SOLVE or INTEG runs loads with the marker
// on the return stack; R/S finishes with the result of an uninterrupted run.
TEST_F(SolveFlow, StateSavedMidSolveAndMidIntegrationFinishesAlike) {
    struct Case {
        const char *what, *function, *program;
        int slices;
    } cases[] = {
        {"solve", slow_function, solving_program, 12},
        {"integration", "LBL \"F\"\nMVAR \"X\"\nRCL \"X\"\nSIN\nEND\n",
         "LBL \"T\"\nRAD\n0\nSTO \"LLIM\"\n2\nSTO \"ULIM\"\n1E-10\nSTO \"ACC\"\nPGMINT \"F\"\nINTEG \"X\"\n7\nEND\n",
         6},
    };
    for (bool dynamic : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (dynamic ? " dynamic" : " four levels"));
            SetUp();
            flag_put(FLAG_DYNAMIC_STACK, dynamic);
            paste(c.function);
            paste_and_run(c.program);
            ASSERT_EQ(x(0), 7);
            CalcReal expected = xr(1), expected_y = xr(2);
            TearDown();

            SetUp();
            flag_put(FLAG_DYNAMIC_STACK, dynamic);
            paste(c.function);
            int t = paste(c.program);
            start_and_run_for(t, c.slices, 7);
            ASSERT_TRUE(rtn_solver_active() || rtn_integrator_active());
            std::filesystem::path path = state_path(c.what);
            eng_save_state(path.string().c_str());
            drv_stop();
            drv_start(1, path.string().c_str());
            std::filesystem::remove(path);
            EXPECT_TRUE(rtn_solver_active() || rtn_integrator_active()) << "the marker came back";
            drv_keys("R/S");
            drv_run();
            EXPECT_EQ(x(0), 7) << "the saved return line was found again";
            EXPECT_TRUE(real_eq(xr(1), expected));
            EXPECT_TRUE(real_eq(xr(2), expected_y));
            TearDown();
        }
    }
    SetUp();
}

// From the keyboard the solve shows, at most every 250 ms, the last two
// points with the sign of their values in the last column.
TEST_F(SolveFlow, ProgressRows) {
    paste(slow_function);
    solve_set_program("F", 1);
    store("X", val_new_real(real_from_int(1)));
    ASSERT_EQ(stack_push(val_new_real(real_from_int(3))), E_NONE);
    CommandArg arg = name_arg("X");
    host_double_slice_steps = 30;
    ErrorCode r = exec_invoke(CMD_SOLVE, &arg);
    exec_handle_result(r);
    bool enqueued;
    int repeat;
    int updates = 0;
    int32_t last_update = -1;
    std::string last_row0;
    for (int i = 0; i < 400 && exec_program_running(); i++) {
        host_double_clock_ms += 10;
        eng_keydown(0, &enqueued, &repeat);
        if (!exec_program_running() || disp_screen().message_rows < 2 || solver_state().state == 0) continue;
        std::string row0 = disp_screen().messages[0], row1 = disp_screen().messages[1];
        ASSERT_EQ(static_cast<int>(row0.size()), disp_screen().cols);
        ASSERT_EQ(static_cast<int>(row1.size()), disp_screen().cols);
        EXPECT_TRUE(row0.back() == '+' || row0.back() == '-' || row0.back() == '?') << row0;
        EXPECT_TRUE(row1.back() == '+' || row1.back() == '-' || row1.back() == '?') << row1;
        double shown = std::stod(row0.substr(0, row0.size() - 1));
        EXPECT_GE(shown, 1);
        EXPECT_LE(shown, 3) << "a point between the guesses, in ALL mode: " << row0;
        if (solver_state().last_progress_ms != last_update) {
            if (last_update >= 0) {
                EXPECT_GE(solver_state().last_progress_ms - last_update, 250);
            }
            last_update = solver_state().last_progress_ms;
            updates++;
        } else {
            EXPECT_EQ(row0, last_row0) << "rows change only with an update";
        }
        last_row0 = row0;
    }
    bool seen = updates >= 2;
    host_double_slice_steps = 0;
    EXPECT_TRUE(seen) << "progress rows appeared";
    drv_run();
    EXPECT_NEAR(x(0), std::sqrt(2.0), 1e-15);
}

// Guesses with units: the second converted into the first's unit, the root
// stored and pushed in it; guesses whose units do not match fall back to
// the first alone.  The function's unit value is read in base units.
TEST_F(SolveFlow, UnitGuesses) {
    struct Case {
        const char *what;
        int g2;
        const char *g2_unit;
    } cases[] = {
        {"1 m and 300 cm", 300, "cm"},
        {"1 m and 3 s", 3, "s"},
        {"1 m and the real 3", 3, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // f(X) = X^2 - Q with Q = 4 m^2 given as 40000 cm^2.
        paste("LBL \"F\"\nMVAR \"X\"\nRCL \"X\"\nX^2\nRCL \"Q\"\n-\nEND\n");
        char area[] = "cm\036" "2";
        store("Q", val_new_unit(real_from_int(40000), area, 4));
        store("X", val_new_unit(real_from_int(1), "m", 1));
        solve_set_program("F", 1);
        ASSERT_EQ(stack_push(val_new_unit(real_from_int(c.g2), c.g2_unit, static_cast<int>(std::strlen(c.g2_unit)))),
                  E_NONE);
        key_command(CMD_SOLVE, "X");
        const UnitValue *root = val_as_unit(stack_x());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(std::string(root->text, static_cast<size_t>(root->length)), "m");
        EXPECT_NEAR(real_to_double(root->x), 2, 1e-12);
        const UnitValue *stored = val_as_unit(var_find("X", 1, nullptr));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(std::string(stored->text, static_cast<size_t>(stored->length)), "m");
        EXPECT_EQ(x(3), 0) << "a root";
        TearDown();
    }
    SetUp();
}

// ---- the menus as key scripts ---------------------------------------------------------------
const char *const solver_menu_program = "LBL \"F\"\nMVAR \"X\"\nMVAR \"A\"\nRCL \"X\"\nX^2\nRCL \"A\"\n-\nEND\n";

TEST_F(SolveFlow, SolverMenuChoosesStoresAndSolves) {
    paste(solver_menu_program);
    drv_keys("S:K19");
    ASSERT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_CATALOG);
    EXPECT_EQ(catalog_state().section[MENU_LEVEL_APP], CATSECT_PGM_SOLVE);
    EXPECT_EQ(message(), "Select Solve Program");
    drv_keys("F2");   // the first key is "=", then the programs
    ASSERT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    EXPECT_EQ(varmenu_state().role, 1);
    EXPECT_EQ(std::string(solver_state().chosen_program, 1), "F");
    drv_keys("5 F2");   // A = 5
    EXPECT_EQ(variable("A"), 5);
    drv_keys("1 F1");   // a guess for X
    EXPECT_EQ(variable("X"), 1);
    drv_keys("F1");     // the same key again solves
    drv_run();
    EXPECT_NEAR(variable("X"), std::sqrt(5.0), 1e-15);
    EXPECT_NEAR(x(0), std::sqrt(5.0), 1e-15);
    EXPECT_EQ(message().substr(0, 2), "X=");
    EXPECT_EQ(alpha(), "X");

    // EXIT goes back to the solver's program catalogue.
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_CATALOG);
    EXPECT_EQ(catalog_state().section[MENU_LEVEL_APP], CATSECT_PGM_SOLVE);
}

TEST_F(SolveFlow, IntegratorMenusChooseTheVariableLimitsAndIntegrate) {
    paste(solver_menu_program);
    drv_keys("S:K20");
    ASSERT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_CATALOG);
    EXPECT_EQ(catalog_state().section[MENU_LEVEL_APP], CATSECT_PGM_INTEG);
    EXPECT_EQ(message(), "Select \003f(x) Program");
    drv_keys("F2");
    ASSERT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    EXPECT_EQ(varmenu_state().role, 2);
    EXPECT_EQ(message(), "Set Vars; Select \003var");
    drv_keys("3 F2");   // A = 3
    EXPECT_EQ(variable("A"), 3);
    drv_keys("F1");     // after a store the key chooses X for integration
    ASSERT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_INTEG_PARAMS);
    drv_keys("0 F1 2 F2 1 E CHS 9 F3");
    EXPECT_EQ(variable("LLIM"), 0);
    EXPECT_EQ(variable("ULIM"), 2);
    drv_keys("F6");
    drv_run();
    EXPECT_NEAR(x(0), 8.0 / 3.0 - 6.0, 1e-9) << "the integral of x^2 - 3 over [0, 2]";
    EXPECT_EQ(message().substr(0, 2), "\003=");

    // The limits menu leads back to the variable menu, and that to the
    // integrator's program catalogue.
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    EXPECT_EQ(varmenu_state().role, 2);
    EXPECT_EQ(std::string(varmenu_state().label, static_cast<size_t>(varmenu_state().label_length)), "F");
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_CATALOG);
    EXPECT_EQ(catalog_state().section[MENU_LEVEL_APP], CATSECT_PGM_INTEG);
}

// Without an MVAR program the selection keys show the solver's or the
// integrator's own menu and say why; from the catalogue a program without
// MVAR is refused by the menu forms.
TEST_F(SolveFlow, SelectionWithoutMvarPrograms) {
    paste("LBL \"G\"\n1\nEND\n");
    drv_keys("S:K19");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_SOLVE);
    EXPECT_EQ(message(), "No Menu Variables");
    drv_keys("EXIT");
    drv_keys("S:K20");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_INTEG);

    // In program mode the selection shows the solver's menu, MVAR programs
    // or not.
    drv_keys("EXIT");
    paste(solver_menu_program);
    flag_set(FLAG_PROGRAM_MODE);
    drv_keys("S:K19");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_SOLVE);
    flag_clear(FLAG_PROGRAM_MODE);

    // From ALPHA mode too, which it ends.
    drv_keys("EXIT");
    drv_keys("S:ENTER");
    ASSERT_NE(menu_state().levels[MENU_LEVEL_ALPHA], -1);
    drv_keys("S:K19");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_ALPHA], -1);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_CATALOG);
    EXPECT_EQ(catalog_state().section[MENU_LEVEL_APP], CATSECT_PGM_SOLVE);

    CommandArg g = name_arg("G");
    EXPECT_EQ(exec_invoke(CMD_PGMSLV_MENU, &g), E_NO_MENU_VARIABLES);
    EXPECT_EQ(exec_invoke(CMD_PGMINT_MENU, &g), E_NO_MENU_VARIABLES);
    CommandArg none = name_arg("NONE");
    EXPECT_EQ(exec_invoke(CMD_PGMSLV_MENU, &none), E_LABEL_NOT_FOUND);
    EXPECT_EQ(solver_state().chosen_program_len, 0) << "a refused choice changes nothing";
}

}  // namespace

namespace {

bool printed_line(const std::string &start) {
    for (const std::string &line : host_double_printed)
        if (line.compare(0, start.size(), start) == 0) return true;
    return false;
}

// With the printer on in NORM mode a running program's solve prints its
// result as a label line and its diagnosis; an integration from the keyboard
// prints the integral as its sign and "=" with the value.
TEST_F(SolveFlow, ResultsArePrinted) {
    flag_set(FLAG_PRINTER);
    flag_set(FLAG_PRINT_STACK);
    paste("LBL \"F\"\nMVAR \"X\"\n5\nEND\n");
    host_double_printed.clear();
    paste_and_run("LBL \"T\"\nPGMSLV \"F\"\n1\nSTO \"X\"\n2\nSOLVE \"X\"\nEND\n");
    EXPECT_EQ(x(3), 4) << "Constant?";
    EXPECT_TRUE(printed_line("X=")) << "the label line";
    EXPECT_TRUE(printed_line("Constant?"));

    paste("LBL \"G\"\nMVAR \"X\"\nRCL \"X\"\nEND\n");
    integ_set_program("G", 1);
    store("LLIM", val_new_real(real_from_int(0)));
    store("ULIM", val_new_real(real_from_int(2)));
    host_double_printed.clear();
    key_command(CMD_INTEG, "X");
    EXPECT_EQ(x(0), 2);
    EXPECT_TRUE(printed_line("\003=")) << "the integral's label line";
}

}  // namespace

namespace {

// The function's value in units is read in base units, a temperature as it
// stands; anything else is a failed evaluation.  A constant function shows
// the reading in Z, the value at the end.
TEST_F(SolveFlow, FunctionValuesWithUnits) {
    const char degree_c[] = {19, 'C'}, degree_f[] = {19, 'F'};
    struct Case {
        const char *what;
        const char *unit;
        int unit_length;
        double z;
        int code;
    } cases[] = {
        {"1 km", "km", 2, 1000, 4},
        {"1 degC", degree_c, 2, 1, 4},
        {"1 degF", degree_f, 2, 1, 4},
        {"1 (no unit)", "", 0, 1, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        paste("LBL \"F\"\nMVAR \"X\"\nRCL \"K\"\nEND\n");
        store("K", val_new_unit(real_from_int(1), c.unit, c.unit_length));
        solve_set_program("F", 1);
        store("X", val_new_real(real_from_int(1)));
        ASSERT_EQ(stack_push(val_new_real(real_from_int(2))), E_NONE);
        key_command(CMD_SOLVE, "X");
        EXPECT_EQ(x(3), c.code);
        EXPECT_EQ(x(2), c.z);
        TearDown();
    }
    SetUp();
    // A string from the function fails at every point.
    paste("LBL \"F\"\nMVAR \"X\"\nXSTR \"A\"\nEND\n");
    solve_set_program("F", 1);
    store("X", val_new_real(real_from_int(1)));
    ASSERT_EQ(stack_push(val_new_real(real_from_int(2))), E_NONE);
    key_command(CMD_SOLVE, "X");
    EXPECT_EQ(x(3), 3) << "Bad Guess(es)";
}

}  // namespace

namespace {

// An equation's program slot freed while the solver or the integrator would
// return into it: that return point moves to the END of the current
// directory's last program, as the run position does; others stay.
TEST_F(SolveFlow, ReturnPointsLeaveAFreedEquationProgram) {
    paste("LBL \"P\"\n1\nEND\n");
    const Directory *d = dir_current();
    const ProgramEntry &last = d->programs[d->program_count - 1];
    const SolveReturnPoint end{1, d->id, d->program_count - 1, last.code_length - 2};
    solver_state_own().ret = SolveReturnPoint{1, DIR_EQUATIONS_ID, 3, 10};
    integ_state_own().ret = SolveReturnPoint{0, DIR_EQUATIONS_ID, 4, 6};
    auto same = [](const SolveReturnPoint &a, const SolveReturnPoint &b) {
        return a.flag == b.flag && a.dir == b.dir && a.program == b.program && a.offset == b.offset;
    };
    rtn_forget_equation_program(3);
    EXPECT_TRUE(same(solver_state().ret, end));
    EXPECT_TRUE(same(integ_state().ret, SolveReturnPoint{0, DIR_EQUATIONS_ID, 4, 6})) << "another slot";
    rtn_forget_equation_program(4);
    EXPECT_TRUE(same(integ_state().ret, SolveReturnPoint{0, end.dir, end.program, end.offset}));
    // The same index in another directory is not an equation's program.
    solver_state_own().ret = SolveReturnPoint{1, d->id, 0, 2};
    rtn_forget_equation_program(0);
    EXPECT_TRUE(same(solver_state().ret, SolveReturnPoint{1, d->id, 0, 2}));
}

}  // namespace
