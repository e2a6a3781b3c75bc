// The root solver over MVAR programs: roots against mpmath's findroot
// (tools/gen_solver_roots.py), the diagnoses, and SOLVE from a running
// program and from the keyboard, on both stack kinds.
#include <cstdlib>

#include "commands/program_run_fixture.h"
#include "core/command_numbers.h"
#include "matrix/solve_commands.h"
#include "matrix/solve_state.h"
#include "matrix/solver.h"

namespace {

using Solver = ProgramRun;

// Distance of a result from the reference, relative to it.
double relative_error(const CalcReal &got, const char *reference) {
    CalcReal ref = real_from_string(reference);
    return real_to_double(real_abs(real_div(real_sub(got, ref), ref)));
}

#if VORNAK_BINARY
constexpr double ROOT_TOLERANCE = 1e-15;
#else
constexpr double ROOT_TOLERANCE = 1e-32;
#endif

struct RootCase {
    const char *what;
    const char *body;       // steps after MVAR "X": the value of f at X
    const char *guess1, *guess2;
    const char *root;       // mpmath findroot, 34 digits
};

const RootCase root_cases[] = {
    {"x^2-2", "RCL \"X\"\nX^2\n2\n-\n", "1", "2", "1.414213562373095048801688724209698"},
    {"cos(x)-x", "RAD\nRCL \"X\"\nCOS\nRCL \"X\"\n-\n", "0", "1", "0.7390851332151606416553120876738734"},
    {"e^x-3", "RCL \"X\"\nE^X\n3\n-\n", "5", "5", "1.098612288668109691395245236922526"},
    // Both first values below zero.
    {"3-e^x", "3\nRCL \"X\"\nE^X\n-\n", "5", "5", "1.098612288668109691395245236922526"},
    {"x^3-x-1", "RCL \"X\"\n3\nY^X\nRCL \"X\"\n-\n1\n-\n", "1", "2", "1.324717957244746025960908854478097"},
    {"ln(x)+x", "RCL \"X\"\nLN\nRCL \"X\"\n+\n", "0.1", "3", "0.5671432904097838729999686622103555"},
};

std::string with_function(const std::string &runner, const char *body) {
    return runner + "LBL \"F\"\nMVAR \"X\"\n" + body + "END\n";
}

TEST_F(Solver, RootsFromARunningProgramMatchTheReference) {
    for (bool dynamic : {false, true}) {
        for (const RootCase &c : root_cases) {
            SetUp();
            flag_put(FLAG_DYNAMIC_STACK, dynamic);
            std::string runner = std::string("LBL \"T\"\nPGMSLV \"F\"\n") + c.guess1 + "\nSTO \"X\"\n" + c.guess2 +
                                 "\nSOLVE \"X\"\n7\nEND\n";
            paste_and_run(with_function(runner, c.body));
            SCOPED_TRACE(std::string(c.what) + (dynamic ? " dynamic" : " four levels"));
            EXPECT_EQ(message(), "") << "a running program goes on silently";
            // The program went on after SOLVE: 7 pushed over the results.
            EXPECT_EQ(x(0), 7);
            EXPECT_LT(relative_error(xr(1), c.root), ROOT_TOLERANCE);
            if (dynamic) {
                EXPECT_EQ(x(4), 0) << "the code under the pushed 7";
            }
            EXPECT_EQ(alpha(), "X");
            RealValue *stored = val_as_real(var_find("X", 1, nullptr));
            ASSERT_NE(stored, nullptr);
            EXPECT_TRUE(real_eq(stored->x, xr(1))) << "the root is stored in the variable";
            EXPECT_FALSE(rtn_solver_active());
            TearDown();
        }
    }
    SetUp();
}

// X, Y, Z, T right after the solve: root, the other best point, f there, the code.
struct DiagnosisCase {
    const char *what;
    const char *body;
    const char *guess1, *guess2;
    int code;
    const char *message;   // shown from the keyboard on row 1
    int y;                 // Y, the other point, where checked
};

constexpr int ANY = -99;

// The best |f| starts at the largest real: a solve that never improves on
// it, or whose best never improves twice, leaves the starting 0 in Y.
const DiagnosisCase diagnosis_cases[] = {
    {"zero at the smaller guess", "RCL \"X\"\n", "0", "5", 0, "", 0},
    {"zero at the first guess", "RCL \"X\"\n3\n-\n", "3", "5", 0, "", 0},
    {"constant", "5\n", "1", "2", 4, "Constant?", ANY},
    {"1/x across its pole", "RCL \"X\"\n1/X\n", "-1", "2", 1, "Sign Reversal", ANY},
    {"x^2+1 has a minimum", "RCL \"X\"\nX^2\n1\n+\n", "1", "3", 2, "Extremum", ANY},
    {"-(x^2+1) has a maximum", "RCL \"X\"\nX^2\n1\n+\n+/-\n", "1", "3", 2, "Extremum", ANY},
    {"fails everywhere", "RCL \"X\"\n0\n/\n", "1", "2", 3, "Bad Guess(es)", 0},
    {"a step from -1 to 1", "RCL \"X\"\nX<0?\nGTO 01\n1\nRTN\nLBL 01\n-1\n", "-1", "2", 1,
     "Sign Reversal", 0},
};

TEST_F(Solver, DiagnosesFromTheKeyboard) {
    for (bool dynamic : {false, true}) {
        for (const DiagnosisCase &c : diagnosis_cases) {
            SetUp();
            flag_put(FLAG_DYNAMIC_STACK, dynamic);
            paste(with_function("", c.body));
            SCOPED_TRACE(std::string(c.what) + (dynamic ? " dynamic" : " four levels"));
            solve_set_program("F", 1);
            store("X", val_new_real(real_from_string(c.guess1)));
            ASSERT_EQ(stack_push(val_new_real(real_from_string(c.guess2))), E_NONE);
            CommandArg arg;
            arg.kind = AK_NAME;
            arg.length = 1;
            arg.payload.text[0] = 'X';
            ErrorCode r = exec_invoke(CMD_SOLVE, &arg);
            exec_handle_result(r);
            drv_run();
            EXPECT_FALSE(exec_program_running());
            EXPECT_EQ(x(3), c.code) << "T holds the code";
            std::string row1 = disp_screen().message_rows > 1 ? disp_screen().messages[1] : std::string();
            EXPECT_EQ(row1.substr(0, std::strlen(c.message)), c.message);
            EXPECT_EQ(message().substr(0, 2), "X=") << "the variable and its value are shown";
            if (c.code == 0) {
                EXPECT_EQ(x(0), std::atof(c.guess1)) << "the root at the first guess";
                EXPECT_EQ(x(2), 0);
            }
            if (c.y != ANY) {
                EXPECT_EQ(x(1), c.y) << "Y";
            }
            TearDown();
        }
    }
    SetUp();
}

TEST_F(Solver, NestedSolveAndMissingFunction) {
    // The function itself solves: the inner SOLVE answers 27.
    paste("LBL \"F\"\nMVAR \"X\"\nSOLVE \"X\"\nEND\n");
    paste_and_run("LBL \"T\"\nPGMSLV \"F\"\n1\nSOLVE \"X\"\nEND\n");
    EXPECT_EQ(message(), "Solve(Solve)");
    dir_clear_return_stack();   // the failed inner solve left the outer one's frames

    SetUp();
    solve_clear_state();
    paste_and_run("LBL \"T\"\n1\nSOLVE \"X\"\nEND\n");
    EXPECT_EQ(message(), "Nonexistent") << "no program chosen";
}

}  // namespace
