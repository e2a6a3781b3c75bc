// Program listings on the printer: PRP and LIST in their three layouts,
// single lines while tracing, and a traced program that runs to its end.
#include "display/print_fixture.h"

#include <algorithm>

#include "core/rawprog.h"
#include "display/print_listing.h"

namespace {

// Runs the printer listing commands against a small program and compares the lines they print.
// run() only sets a listing up and answers E_INTERRUPTIBLE; the text then comes from tick(), one
// slice at a time, so a test either drains the job with finish_job() or stops it halfway. The
// layout is chosen by the print flags in force: FLAG_PRINT_STACK for padded lines,
// FLAG_PRINT_TRACE for packed ones, neither for flush-left ones. Tests clear host_double_printed
// after storing steps, because storing can print too.
class PrintListing : public PrintTest {
protected:
    // HOME's program 0: LBL "AB", 1/X, X^2, (GTOL 03,) END.
    void SetUp() override {
        PrintTest::SetUp();
        prog_set_position(ProgramPosition{dir_current()->id, 0, -1});
    }
    static void program(bool with_gtol) {
        append(CMD_LBL, name_arg("AB"));
        append(CMD_1_OVER_X);  // steps that need no handler to be listed
        append(CMD_X_POW_2);
        if (with_gtol) append(CMD_GTOL, number_arg(3));
        // Offset -1 puts the program back at its 00 line, so a listing or run begins before the
        // label.
        prog_set_offset(-1);
        host_double_printed.clear();
    }
    // Built from the real byte count, so expected lines follow the encoding of the steps. It
    // measures program 0 and does not fit a listing of another program.
    static std::string header() {
        return "{ " + std::to_string(rawprog_program_size(0)) + "-Byte Prgm }";
    }
    // Ticks until the job reports no more work. The limit of 100 slices turns an endless job into
    // a failure instead of a hang, but the ASSERT leaves just this helper, and the calling test
    // goes on.
    static void finish_job() {
        int slices = 0;
        while (tick()) ASSERT_LT(++slices, 100);
    }
};

// The printer aligns to the right, so shorter steps get trailing blanks to bring them to the label
// line's length. Here each numbered step line is 11 characters: 01, the mark and LBL "AB" make 3 +
// 8, and 02 1/X is filled with 5 blanks.
TEST_F(PrintListing, NormPadsLinesSoTheirNumbersLineUp) {
    program(false);
    flag_set(FLAG_PRINT_STACK);   // NORM
    ASSERT_EQ(run(CMD_PRP, name_arg("AB")), E_INTERRUPTIBLE);
    EXPECT_EQ(printed(), std::vector<std::string>{""}) << "the job starts with an empty line";
    tick();
    EXPECT_EQ(printed().size(), 2u) << "one line per slice";
    finish_job();
    EXPECT_EQ(printed(), (std::vector<std::string>{"", right("00 " + header()), "",
                                                   right("01\x06LBL \"AB\""), right("02 1/X     "),
                                                   right("03 X^2     "), right("04 .END.   ")}));
    EXPECT_EQ(print_annunciator(), 0);
    EXPECT_EQ(continuation_job(), nullptr);
}

// With neither print flag set, lines start at the left edge without padding. The empty name
// selects the current program, so no label is looked up.
TEST_F(PrintListing, ManListsFlushLeft) {
    program(false);
    ASSERT_EQ(run(CMD_PRP, name_arg("")), E_INTERRUPTIBLE);
    finish_job();
    EXPECT_EQ(printed(), (std::vector<std::string>{"", "00 " + header(), "01\x06LBL \"AB\"", "02 1/X", "03 X^2",
                                                   "04 .END."}));
}

TEST_F(PrintListing, TracePacksStepsAfterEachLabelAndTarget) {
    program(false);
    flag_set(FLAG_PRINT_TRACE);
    ASSERT_EQ(run(CMD_PRP, name_arg("AB")), E_INTERRUPTIBLE);
    finish_job();
    EXPECT_EQ(printed(), (std::vector<std::string>{"", " 00 " + header(), "", " 01\x06LBL \"AB\"",
                                                   "1/X  X^2  .END."}));

    // A line that GTOL jumps to starts a numbered group of its own.
    ASSERT_TRUE(prog_goto_new_program(true));
    // The second program's index is read back because prog_goto_new_program() picks it; the
    // position is then set to its 00 line before steps are stored.
    const int p = prog_state().pos.program;
    prog_set_position(ProgramPosition{dir_current()->id, p, -1});
    flag_clear(FLAG_PRINT_TRACE);
    append(CMD_LBL, name_arg("T"));
    append(CMD_1_OVER_X);  // steps that need no handler to be listed
    append(CMD_X_POW_2);
    append(CMD_GTOL, number_arg(3));
    prog_set_offset(-1);
    flag_set(FLAG_PRINT_TRACE);
    host_double_printed.clear();
    ASSERT_EQ(run(CMD_PRP, name_arg("T")), E_INTERRUPTIBLE);
    finish_job();
    // Entries 0 to 2 are the empty line, the header and another empty line. Checks start at 3
    // because header() measures program 0, not this one.
    ASSERT_GE(printed().size(), 4u);
    EXPECT_EQ(printed()[3], " 01\x06LBL \"T\"");
    // GTOL 03 aims at X^2, the third line after LBL and 1/X. That target ends the running group,
    // so 1/X stands alone and an empty line precedes the numbered group.
    EXPECT_EQ(std::vector<std::string>(printed().begin() + 4, printed().end()),
              (std::vector<std::string>{"1/X", "", " 03 X^2  GTOL 03  .END."}));
}

// Five steps with two blanks between them take 5 x 3 + 4 x 2 = 23 characters; a sixth would need
// 28, so it moves to the next line. The nine steps thus split 1, 5 and 3, with .END. joining the
// last three.
TEST_F(PrintListing, PackedLinesFillTheWidth) {
    for (int i = 0; i < 9; i++) append(CMD_1_OVER_X);  // steps that need no handler to be listed
    prog_set_offset(-1);
    host_double_printed.clear();
    flag_set(FLAG_PRINT_TRACE);
    ASSERT_EQ(run(CMD_PRP, name_arg("")), E_INTERRUPTIBLE);
    finish_job();
    // Without a label the steps join the header's group, two blanks apart,
    // in lines of at most 24 characters.
    EXPECT_EQ(printed(), (std::vector<std::string>{"", " 00 " + header() + "  1/X", "1/X  1/X  1/X  1/X  1/X",
                                                   "1/X  1/X  1/X  .END."}));
}

TEST_F(PrintListing, ListPrintsCountLinesFromTheCurrentLine) {
    program(false);
    prog_set_offset(prog_line_to_offset(2));
    ASSERT_EQ(run(CMD_LIST, number_arg(3)), E_INTERRUPTIBLE);
    finish_job();
    EXPECT_EQ(printed(), (std::vector<std::string>{"", "02 1/X", "03 X^2", "04 .END."}));
    EXPECT_EQ(prog_state().pos.offset, prog_line_to_offset(2)) << "the current line stays";
    host_double_printed.clear();
    prog_set_offset(prog_line_to_offset(3));
    ASSERT_EQ(run(CMD_LIST, number_arg(50)), E_INTERRUPTIBLE);
    finish_job();
    EXPECT_EQ(printed(), (std::vector<std::string>{"", "03 X^2", "04 .END."})) << "stops after END";
}

TEST_F(PrintListing, ExitStopsTheListingAndRestoresTheProgram) {
    program(false);
    // A new program is made current first, so the restored position differs from the listed
    // program and a missing restore would show.
    ASSERT_TRUE(prog_goto_new_program(true));
    const ProgramPosition before = prog_state().pos;
    ASSERT_EQ(run(CMD_PRP, name_arg("AB")), E_INTERRUPTIBLE);
    EXPECT_EQ(prog_state().pos.program, 0) << "the listed program is current while it prints";
    tick();
    drv_tap(33);   // EXIT
    EXPECT_EQ(continuation_job(), nullptr);
    EXPECT_EQ(prog_state().pos.dir, before.dir);
    EXPECT_EQ(prog_state().pos.program, before.program);
    EXPECT_EQ(prog_state().pos.offset, before.offset);
    EXPECT_EQ(print_annunciator(), 0);
    EXPECT_TRUE(host_double_messages.empty());
    // One empty line from the start of the job and one line from the single tick; EXIT itself adds
    // nothing.
    EXPECT_EQ(printed().size(), 2u);
}

// Both errors come back from run() itself, before the job's opening empty line is printed.
TEST_F(PrintListing, PrpOfAMissingLabelOrAWrongArgument) {
    EXPECT_EQ(run(CMD_PRP, name_arg("NOPE")), E_LABEL_NOT_FOUND);
    CommandArg st;
    st.kind = AK_STACK;
    st.payload.letter = 'X';
    EXPECT_EQ(run(CMD_PRP, st), E_INVALID_TYPE);
    EXPECT_TRUE(printed().empty());
}

TEST_F(PrintListing, ListingRunsOutOfMemoryBeforePrinting) {
    // The GTOL step gives the listing a target line to remember, and trace mode is the layout that
    // groups by targets, so the second allocation is reached.
    program(true);
    flag_set(FLAG_PRINT_TRACE);
    for (long n = 1; n <= 2; n++) {
        mem_fail_at(n);   // the state, then the target lines
        EXPECT_EQ(run(CMD_PRP, name_arg("AB")), E_INSUFFICIENT_MEMORY) << n;
        // Failure injection is switched off before the checks, so that it can't hit later
        // allocations.
        mem_fail_at(0);
        EXPECT_TRUE(printed().empty());
        EXPECT_EQ(print_annunciator(), 0);
        EXPECT_EQ(continuation_job(), nullptr);
        EXPECT_EQ(prog_state().pos.program, 0);
    }
}

TEST_F(PrintListing, SingleLineIsAlignedAndTheCallerGoesOn) {
    program(false);
    prog_set_offset(prog_line_to_offset(3));
    print_program_line(prog_state().pos.dir, 0, prog_line_to_offset(1));
    print_program_line(prog_state().pos.dir, 0, prog_line_to_offset(2));
    EXPECT_EQ(printed(), (std::vector<std::string>{right("01\x06LBL \"AB\""), right("02 1/X     ")}))
        << "no empty line before a single label line";
    EXPECT_EQ(prog_state().pos.offset, prog_line_to_offset(3));
    EXPECT_EQ(continuation_job(), nullptr);
}

TEST_F(PrintListing, LinesStoredInBulkAreNotPrinted) {
    flag_set(FLAG_PRINT_STACK);   // NORM prints each line stored
    prog_set_loading(true);                // a state load, a compiled equation
    append(CMD_1_OVER_X);  // steps that need no handler to be listed
    prog_set_loading(false);
    EXPECT_TRUE(printed().empty());
    append(CMD_X_POW_2);
    EXPECT_EQ(printed(), std::vector<std::string>{right("02 X^2     ")});
}

TEST_F(PrintListing, TracedProgramRunsAllItsSteps) {
    append(CMD_LBL, name_arg("T"));
    for (int n : {1, 2, 3}) {
        CommandArg a;
        a.kind = AK_LITERAL;
        a.number = real_from_int(n);
        append(CMD_NUMBER, a);
    }
    prog_set_offset(-1);
    flag_set(FLAG_PRINT_TRACE);   // TRACE
    host_double_printed.clear();
    drv_keys("R/S");
    drv_run();
    EXPECT_FALSE(exec_program_running());
    // Guards the index stack_top_index() - 2 used for the third level below.
    ASSERT_GE(stack_top_index(), 2);
    EXPECT_TRUE(real_eq(val_as_real(stack_x())->x, real_from_int(3)));
    EXPECT_TRUE(real_eq(val_as_real(stack_y())->x, real_from_int(2)));
    EXPECT_TRUE(real_eq(val_as_real(stack_item(stack_top_index() - 2))->x, real_from_int(1)));
    // Each line is printed as it runs (a LBL after an empty line).
    int lines = 0;
    // Looks for the line texts inside longer output, since tracing may print other things around
    // them. Three matches mean that each number line was printed once.
    for (const std::string &l : printed())
        if (l.find("02 1") != std::string::npos || l.find("03 2") != std::string::npos ||
            l.find("04 3") != std::string::npos)
            lines++;
    EXPECT_EQ(lines, 3);
    const auto label = std::find(printed().begin(), printed().end(), right("01\x06LBL \"T\" "));
    ASSERT_NE(label, printed().end());
    // label[-1] is the element before the iterator, so the label must not be the first printed
    // line.
    ASSERT_NE(label, printed().begin());
    EXPECT_EQ(label[-1], "") << "an empty line before the label";
}

}  // namespace
