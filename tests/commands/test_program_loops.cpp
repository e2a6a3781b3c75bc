// Loops of the kind programs are written with, pasted and run through the
// run loop.  The expected values come from tools/gen_program_loop_reference.py
// (Python's decimal module at 34 digits, and binary floats).
#include "commands/program_run_fixture.h"

namespace {

using ProgramLoops = ProgramRun;

struct LoopCase {
    const char *what;
    const char *listing;
    const char *decimal;   // the exact 34-digit result
    double binary;         // the double a float loop gives
};

TEST_F(ProgramLoops, ResultsMatchTheReference) {
    const LoopCase cases[] = {
        {"sum over a DSE counter",
         "LBL \"T\"\n10\nSTO 00\n0\nLBL 01\nRCL 00\n+\nDSE 00\nGTO 01\nEND\n", "55", 55.0},
        {"compound growth at 5%",
         "LBL \"T\"\n1000\nSTO 01\n1.01\nSTO 02\nLBL 02\nRCL 01\n0.05\n*\nSTO+ 01\nISG 02\nGTO 02\nRCL 01\nEND\n",
         "1628.89462677744140625", 1628.894626777441},
        {"compound growth at 7.3%",
         "LBL \"T\"\n1000\nSTO 01\n1.01\nSTO 02\nLBL 02\nRCL 01\n0.073\n*\nSTO+ 01\nISG 02\nGTO 02\nRCL 01\nEND\n",
         "2023.006227410496609786027687649", 2023.0062274104966},
        {"ten additions of 0.1",
         "LBL \"T\"\n10\nSTO 04\n0\nLBL 03\n0.1\n+\nDSE 04\nGTO 03\nEND\n", "1", 0.9999999999999999},
        {"a literal-and-ISG loop",
         "LBL \"T\"\n0.999\nSTO 00\n0\nLBL A\n1\n+\nISG 00\nGTO A\nEND\n", "1000", 1000.0},
    };
    for (const LoopCase &c : cases) {
        SetUp();
        paste_and_run(c.listing);
        EXPECT_FALSE(exec_program_running()) << c.what;
        EXPECT_EQ(message(), "") << c.what;
#if VORNAK_BINARY
        EXPECT_EQ(x(), c.binary) << c.what;
#else
        EXPECT_TRUE(real_eq(xr(), real_from_string(c.decimal))) << c.what << ": " << x();
#endif
        TearDown();
    }
    SetUp();
}

}  // namespace
