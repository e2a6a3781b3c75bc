// The integrator over MVAR programs: integrals against mpmath's quad
// (tools/gen_integ_references.py), the number of integrand values, units,
// the errors, a list integrand solved at each point, and INTEG from a
// running program and from the keyboard, on both stack kinds.
#include <string>

#include "commands/program_run_fixture.h"
#include "matrix/solve_state_own.h"
#include "core/command_numbers.h"
#include "core/eng.h"
#include "matrix/integrator.h"
#include "matrix/solve_commands.h"
#include "matrix/solve_state.h"
#include "matrix/solver.h"
#include "numbers/unit_expr.h"

namespace {

using Integrator = ProgramRun;

struct IntegCase {
    const char *what;
    const char *mvars;   // the MVAR lines of the integrand
    const char *body;    // steps after them: f at X
    const char *setup;   // steps storing the other variables
    const char *llim, *ulim, *acc;
    const char *integral;   // mpmath quad
};

const IntegCase integ_cases[] = {
#include "commands/integ_references.inc"
};

#if VORNAK_BINARY
const CalcReal FLOOR = real_from_string("1E-14");
#else
const CalcReal FLOOR = real_from_string("1E-30");
#endif

std::string integrand(const char *mvars, const char *body) {
    return std::string("LBL \"F\"\n") + mvars + body + "END\n";
}

std::string runner(const IntegCase &c) {
    return std::string("LBL \"T\"\n") + c.setup + c.llim + "\nSTO \"LLIM\"\n" + c.ulim + "\nSTO \"ULIM\"\n" + c.acc +
           "\nSTO \"ACC\"\nPGMINT \"F\"\nINTEG \"X\"\n7\nEND\n";
}

TEST_F(Integrator, IntegralsFromARunningProgramMatchTheReference) {
    for (bool dynamic : {false, true}) {
        for (const IntegCase &c : integ_cases) {
            SetUp();
            flag_put(FLAG_DYNAMIC_STACK, dynamic);
            flag_clear(42);   // radians for the trigonometric integrands
            flag_set(43);
            paste(integrand(c.mvars, c.body));
            paste_and_run(runner(c));
            SCOPED_TRACE(std::string(c.what) + (dynamic ? " dynamic" : " four levels"));
            EXPECT_EQ(message(), "") << "a running program goes on silently";
            EXPECT_EQ(x(0), 7) << "the program went on after INTEG";
            CalcReal ref = real_from_string(c.integral);
            CalcReal bound = real_from_int(2) * real_from_string(c.acc) * real_abs(ref);
            if (real_lt(bound, FLOOR)) bound = FLOOR;
            EXPECT_TRUE(real_le(real_abs(xr(1) - ref), bound))
                << "got " << real_to_double(xr(1)) << ", reference " << c.integral;
            EXPECT_FALSE(real_lt(xr(2), real_from_int(0))) << "Y holds the error estimate";
            EXPECT_EQ(alpha(), "X");
            EXPECT_FALSE(rtn_integrator_active());
            TearDown();
        }
    }
    SetUp();
}

// How many values the integrand gives before the extrapolation settles:
// the first comparison after four levels (15 values), exact after five for a
// quadratic, and 1/sqrt(x) near its pole, never evaluated at 0.
TEST_F(Integrator, NumberOfIntegrandValues) {
    struct Case {
        const char *what, *body, *llim, *ulim, *acc;
        int values;
        const char *integral;
    } cases[] = {
        {"LLIM = ULIM", "RCL \"X\"\nX^2\n", "2", "2", "1E-10", 15, "0"},
        {"x^2", "RCL \"X\"\nX^2\n", "0", "1", "1E-10", 31, "0.3333333333333333333333333333333333"},
        {"1/sqrt(x)", "RCL \"X\"\nSQRT\n1/X\n", "0", "1", "1E-3", 1023, "2"},
    };
    for (const Case &c : cases) {
        SetUp();
        SCOPED_TRACE(c.what);
        paste(std::string("LBL \"F\"\nMVAR \"X\"\n1\nSTO+ \"N\"\n") + c.body + "END\n");
        paste_and_run(std::string("LBL \"T\"\n0\nSTO \"N\"\n") + c.llim + "\nSTO \"LLIM\"\n" + c.ulim +
                      "\nSTO \"ULIM\"\n" + c.acc + "\nSTO \"ACC\"\nPGMINT \"F\"\nINTEG \"X\"\nEND\n");
        EXPECT_EQ(message(), "");
        RealValue *n = val_as_real(var_find("N", 1, nullptr));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(real_to_double(n->x), c.values);
        CalcReal ref = real_from_string(c.integral);
        CalcReal bound = real_from_int(2) * real_from_string(c.acc) * real_abs(ref);
        if (real_lt(bound, FLOOR)) bound = FLOOR;
        EXPECT_TRUE(real_le(real_abs(xr(0) - ref), bound)) << real_to_double(xr(0));
        TearDown();
    }
    SetUp();
}

// From the keyboard: "Integrating", then the integral shown as its sign,
// "=" and the value; X the integral, Y the error estimate.
TEST_F(Integrator, FromTheKeyboard) {
    for (bool dynamic : {false, true}) {
        SetUp();
        flag_put(FLAG_DYNAMIC_STACK, dynamic);
        paste("LBL \"F\"\nMVAR \"X\"\nRCL \"X\"\nX^2\nEND\n");
        integ_set_program("F", 1);
        store("LLIM", val_new_real(real_from_int(0)));
        store("ULIM", val_new_real(real_from_int(3)));
        store("ACC", val_new_real(real_from_string("1E-10")));
        ASSERT_EQ(stack_push(val_new_real(real_from_int(5))), E_NONE);
        CommandArg arg = name_arg("X");
        ErrorCode r = exec_invoke(CMD_INTEG, &arg);
        EXPECT_EQ(r, E_RUN);
        EXPECT_EQ(message(), "Integrating");
        exec_handle_result(r);
        drv_run();
        EXPECT_FALSE(exec_program_running());
        EXPECT_EQ(x(0), 9);
        EXPECT_LT(std::abs(x(1)), 1e-12) << "the error estimate of an exact integral";
        if (dynamic) {
            EXPECT_EQ(x(2), 5) << "the dynamic stack under the results is kept";
        }
        EXPECT_EQ(message(), "\003=9.0000") << (dynamic ? "dynamic" : "four levels");
        TearDown();
    }
    SetUp();
}

TEST_F(Integrator, Errors) {
    struct Case {
        const char *what;
        const char *setup;   // program steps before PGMINT "F" INTEG "X"
        const char *body;    // of F
        const char *message;
    } cases[] = {
        {"no LLIM", "1\nSTO \"ULIM\"\n", "RCL \"X\"\n", "Nonexistent"},
        {"no ULIM", "1\nSTO \"LLIM\"\n", "RCL \"X\"\n", "Nonexistent"},
        {"LLIM a string", "XSTR \"A\"\nSTO \"LLIM\"\n1\nSTO \"ULIM\"\n", "RCL \"X\"\n", "Alpha Data Is Invalid"},
        {"ULIM a list", "0\nSTO \"LLIM\"\nNEWLIST\nSTO \"ULIM\"\n", "RCL \"X\"\n", "Invalid Type"},
        {"ACC a string", "0\nSTO \"LLIM\"\n1\nSTO \"ULIM\"\nXSTR \"A\"\nSTO \"ACC\"\n", "RCL \"X\"\n",
         "Alpha Data Is Invalid"},
        {"integrand gives a string", "0\nSTO \"LLIM\"\n1\nSTO \"ULIM\"\n", "XSTR \"S\"\n", "Alpha Data Is Invalid"},
        {"integrand gives a list", "0\nSTO \"LLIM\"\n1\nSTO \"ULIM\"\n", "NEWLIST\n", "Invalid Type"},
        {"integrand integrates", "0\nSTO \"LLIM\"\n1\nSTO \"ULIM\"\n", "INTEG \"X\"\n", "Integ(Integ)"},
    };
    for (const Case &c : cases) {
        SetUp();
        SCOPED_TRACE(c.what);
        paste(std::string("LBL \"F\"\nMVAR \"X\"\n") + c.body + "END\n");
        paste_and_run(std::string("LBL \"T\"\n") + c.setup + "PGMINT \"F\"\nINTEG \"X\"\nEND\n");
        EXPECT_EQ(message(), c.message);
        EXPECT_FALSE(exec_program_running());
        TearDown();
    }
    SetUp();
    integ_state_own().chosen_program_len = 0;
    paste_and_run("LBL \"T\"\n0\nSTO \"LLIM\"\n1\nSTO \"ULIM\"\nINTEG \"X\"\nEND\n");
    EXPECT_EQ(message(), "Nonexistent") << "no program chosen";
}

// Limits with units give the abscissa in LLIM's unit (ULIM converted into
// it); the results carry the product of the limits' and the integrand's
// units, or none when those cancel.
TEST_F(Integrator, Units) {
    struct Case {
        const char *what;
        int llim;
        const char *llim_unit;
        int ulim;
        const char *ulim_unit;
        int k;   // the integrand's value for the constant integrands
        const char *k_unit;
        const char *body;
        double integral;
        const char *unit;   // normalized product, "" for a plain real
    } cases[] = {
        {"x over [0 m, 200 cm]", 0, "m", 200, "cm", 0, "", "RCL \"X\"\n", 2, "m*m"},
        {"3 N over [0 m, 2 m]", 0, "m", 2, "m", 3, "N", "RCL \"K\"\n", 6, "m*N"},
        {"5 1/s over [0 s, 2 s]", 0, "s", 2, "s", 5, "1/s", "RCL \"K\"\n", 10, ""},
        {"3 N over [0, 2]", 0, "", 2, "", 3, "N", "RCL \"K\"\n", 6, "1*N"},
        {"plain reals", 0, "", 2, "", 3, "", "RCL \"K\"\n", 6, ""},
    };
    auto quantity = [](int n, const char *unit) {
        return val_new_unit(real_from_int(n), unit, static_cast<int>(std::strlen(unit)));
    };
    for (const Case &c : cases) {
        SetUp();
        SCOPED_TRACE(c.what);
        paste(std::string("LBL \"F\"\nMVAR \"X\"\n") + c.body + "END\n");
        store("LLIM", quantity(c.llim, c.llim_unit));
        store("ULIM", quantity(c.ulim, c.ulim_unit));
        store("K", quantity(c.k, c.k_unit));
        store("ACC", val_new_real(real_from_string("1E-8")));
        paste_and_run("LBL \"T\"\nPGMINT \"F\"\nINTEG \"X\"\nEND\n");
        EXPECT_EQ(message(), "");
        std::string unit;
        ASSERT_TRUE(unit_normalize_text(c.unit, static_cast<int32_t>(std::strlen(c.unit)), &unit) || !*c.unit);
        for (int level = 0; level < 2; level++) {
            Value *v = stack_item(stack_top_index() - level);
            if (unit.empty()) {
                ASSERT_EQ(v->kind, VK_REAL) << "level " << level;
            } else {
                ASSERT_EQ(v->kind, VK_UNIT) << "level " << level;
                const UnitValue *u = val_unit(v);
                EXPECT_EQ(std::string(u->text, static_cast<size_t>(u->length)), unit);
            }
        }
        CalcReal got;
        val_number_of(stack_x(), &got);
        EXPECT_NEAR(real_to_double(got), c.integral, 1e-7);
        TearDown();
    }
    SetUp();
    // Limits whose units do not convert.
    paste("LBL \"F\"\nMVAR \"X\"\nRCL \"X\"\nEND\n");
    store("LLIM", val_new_unit(real_from_int(0), "m", 1));
    store("ULIM", val_new_unit(real_from_int(2), "s", 1));
    paste_and_run("LBL \"T\"\nPGMINT \"F\"\nINTEG \"X\"\nEND\n");
    EXPECT_EQ(message(), "Inconsistent Units");
}

// A list integrand {name guess1 guess2 slot}: its value at each point is the
// root the solver finds for name.  Here Y^2 = X, so the integral of sqrt(X).
TEST_F(Integrator, ListIntegrandIntegratesTheRoot) {
    paste("LBL \"G\"\nMVAR \"Y\"\nMVAR \"X\"\nRCL \"Y\"\nX^2\nRCL \"X\"\n-\nEND\n");
    solve_set_program("G", 1);
    store("LLIM", val_new_real(real_from_int(1)));
    store("ULIM", val_new_real(real_from_int(4)));
    store("ACC", val_new_real(real_from_string("1E-8")));
    ListValue *list = val_new_list(4);
    ASSERT_NE(list, nullptr);
    list->body->items[0] = val_new_string("Y", 1);
    list->body->items[1] = val_new_real(real_from_int(1));
    list->body->items[2] = val_new_real(real_from_int(3));
    list->body->items[3] = val_new_real(real_from_int(0));
    ErrorCode r = integ_start(0, "X", 1, list);
    ASSERT_EQ(r, E_RUN);
    exec_handle_result(r);
    drv_run();
    EXPECT_FALSE(exec_program_running());
    EXPECT_NEAR(x(0), 14.0 / 3.0, 1e-7) << "the integral of sqrt(x) over [1, 4]";
    EXPECT_FALSE(rtn_solver_active());
}

// A solve for a list integrand that cannot start its evaluation (here the
// return stack is full) ends the integration with that error; the stale X
// is not taken as the integrand's value.
TEST_F(Integrator, FailedSolveInsideAnIntegrationEndsIt) {
    paste("LBL \"G\"\nMVAR \"Y\"\nRCL \"Y\"\nEND\n");
    solve_set_program("G", 1);
    store("LLIM", val_new_real(real_from_int(0)));
    store("ULIM", val_new_real(real_from_int(1)));
    while (rtn_push(dir_home_dir()->id, 0, 0) == E_NONE) {}
    ASSERT_EQ(stack_push(val_new_real(real_from_int(42))), E_NONE);
    int depth = stack_top_index();
    ListValue *list = val_new_list(4);
    ASSERT_NE(list, nullptr);
    list->body->items[0] = val_new_string("Y", 1);
    list->body->items[1] = val_new_real(real_from_int(1));
    list->body->items[2] = val_new_real(real_from_int(2));
    list->body->items[3] = val_new_real(real_from_int(0));
    eng_set_running(true);   // as from a program: the frames are not cleared
    EXPECT_EQ(integ_start(0, "X", 1, list), E_RTN_STACK_FULL);
    eng_set_running(false);
    EXPECT_EQ(integ_state().phase, 0) << "the integration ended";
    EXPECT_EQ(integ_state().active_integrand, nullptr);
    EXPECT_EQ(stack_top_index(), depth) << "no integral pushed";
    EXPECT_EQ(x(0), 42);
    dir_clear_return_stack();
}

}  // namespace
