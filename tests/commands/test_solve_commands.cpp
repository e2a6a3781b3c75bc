// Choosing the solver's and the integrator's program: PGMSLV and PGMINT run
// from programs pasted and run as the user runs them.
#include "commands/program_run_fixture.h"
#include "matrix/solve_state_own.h"
#include "matrix/solve_commands.h"
#include "matrix/solve_state.h"

namespace {

using SolveChoice = ProgramRun;

std::string chosen(const char *name, int32_t length) { return std::string(name, static_cast<size_t>(length)); }

TEST_F(SolveChoice, ProgramLabelIsRecordedOrRefused) {
    struct Case {
        const char *listing;
        const char *message;
        const char *solver;       // chosen program after the run
        const char *integrator;
    } cases[] = {
        {"LBL \"T\"\nPGMSLV \"FN\"\nEND\nLBL \"FN\"\nMVAR \"X\"\nRCL \"X\"\nEND\n", "", "FN", "OLD"},
        {"LBL \"T\"\nPGMINT \"FN\"\nEND\nLBL \"FN\"\nMVAR \"X\"\nRCL \"X\"\nEND\n", "", "OLD", "FN"},
        // No MVAR needed for the programmable forms.
        {"LBL \"T\"\nPGMSLV \"G\"\nEND\nLBL \"G\"\n1\nEND\n", "", "G", "OLD"},
        // A missing label leaves the choice as it was.
        {"LBL \"T\"\nPGMSLV \"NONE\"\nEND\n", "Label Not Found", "OLD", "OLD"},
        {"LBL \"T\"\nPGMINT \"NONE\"\nEND\n", "Label Not Found", "OLD", "OLD"},
        // Indirect through a variable holding the name.
        {"LBL \"T\"\nXSTR \"FN\"\nSTO \"V\"\nPGMINT IND \"V\"\nEND\nLBL \"FN\"\nMVAR \"X\"\nEND\n", "", "OLD",
         "FN"},
        // Indirect through a variable holding no name.
        {"LBL \"T\"\n5\nSTO \"V\"\nPGMSLV IND \"V\"\nEND\n", "Invalid Type", "OLD", "OLD"},
    };
    for (const Case &c : cases) {
        SetUp();
        solve_set_program("OLD", 3);
        integ_set_program("OLD", 3);
        paste_and_run(c.listing);
        EXPECT_EQ(message(), c.message) << c.listing;
        EXPECT_EQ(chosen(solver_state().chosen_program, solver_state().chosen_program_len), c.solver) << c.listing;
        EXPECT_EQ(chosen(integ_state().chosen_program, integ_state().chosen_program_len), c.integrator)
            << c.listing;
        TearDown();
    }
    SetUp();
}

TEST_F(SolveChoice, ProgramChoiceDropsTheEquation) {
    paste("LBL \"FN\"\n1\nEND\n");
    solver_state_own().chosen_equation = val_new_string("x", 1);   // any owned value stands for one
    CommandArg arg;
    arg.kind = AK_NAME;
    arg.length = 2;
    std::memcpy(arg.payload.text, "FN", 2);
    EXPECT_EQ(exec_invoke(CMD_PGMSLV, &arg), E_NONE);
    EXPECT_EQ(solver_state().chosen_equation, nullptr);
    EXPECT_EQ(chosen(solver_state().chosen_program, solver_state().chosen_program_len), "FN");
}

}  // namespace
