// The printing commands through the engine: what reaches the print hook,
// the gates of printing off and of running programs, and the print jobs
// that print one line per time slice until they end or EXIT stops them.
#include "display/print_fixture.h"

#include "display/print_commands.h"
#include "equations/eqn_data.h"
#include "memory/reg_access.h"

namespace {

using PrintCommands = PrintTest;

// Two separate things are checked per command: its name leads to its code, and the handler in that
// row of the table is no longer the shared cmd_not_yet_implemented. The first can hold without the
// second.
TEST_F(PrintCommands, NoPrintingCommandIsLeftUnbuilt) {
    const int commands[] = {CMD_PR_SIGMA, CMD_PRP,   CMD_PRV,  CMD_PRSTK, CMD_PRX,  CMD_PRUSR,
                            CMD_LIST,     CMD_ADV,   CMD_PRLCD, CMD_DELAY, CMD_PRON, CMD_PROFF,
                            CMD_MAN,      CMD_NORM,  CMD_TRACE, CMD_PRREG};
    // Runs parallel to commands, so a new command needs an entry at the same index in both arrays
    // and a higher loop bound. The octal escape is a single byte, which makes the first name 3
    // characters long for strlen.
    const char *names[] = {"PR\005", "PRP", "PRV", "PRSTK", "PRX", "PRUSR", "LIST", "ADV",
                           "PRLCD", "DELAY", "PRON", "PROFF", "MAN", "NORM", "TRACE", "PRREG"};
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(key_find_command_by_name(names[i], static_cast<int>(std::strlen(names[i]))), commands[i])
            << names[i];
        EXPECT_NE(command_table[commands[i]].handler, &cmd_not_yet_implemented) << names[i];
    }
}

// PRON follows PROFF in the table, so the three mode commands after it run with both printer flags
// set. Their silence at the end is therefore not owed to a disabled printer.
TEST_F(PrintCommands, SwitchesSetTheirTwoFlags) {
    struct Case {
        int command;
        int a, b;
        bool a_on, b_on;
    };
    const Case cases[] = {
        {CMD_PROFF, FLAG_PRINTER, FLAG_PRINT_RUNNING, false, false},
        {CMD_PRON, FLAG_PRINTER, FLAG_PRINT_RUNNING, true, true},
        {CMD_NORM, FLAG_PRINT_TRACE, FLAG_PRINT_STACK, false, true},
        {CMD_TRACE, FLAG_PRINT_TRACE, FLAG_PRINT_STACK, true, false},
        {CMD_MAN, FLAG_PRINT_TRACE, FLAG_PRINT_STACK, false, false},
    };
    for (const Case &c : cases) {
        // Both flags start opposite to the wanted state, so a command that leaves one of them
        // untouched fails.
        flag_put(c.a, !c.a_on);
        flag_put(c.b, !c.b_on);
        EXPECT_EQ(run(c.command), E_NONE);
        EXPECT_EQ(flag_byte(c.a), c.a_on) << c.command;
        EXPECT_EQ(flag_byte(c.b), c.b_on) << c.command;
    }
    EXPECT_TRUE(printed().empty());
}

// The limit is on the magnitude and lies above 1.9499: 1.9499 and -1.9 pass, 1.95 and -1.95 are
// refused. The values pile up on the stack, and the command looks at the newest.
TEST_F(PrintCommands, DelayOnlyChecksItsArgument) {
    struct Case {
        const char *x;
        ErrorCode want;
    };
    const Case cases[] = {{"1.95", E_INVALID_DATA}, {"-1.9", E_NONE}, {"-1.95", E_INVALID_DATA},
                          {"1.9499", E_NONE},       {"0", E_NONE},    {"100", E_INVALID_DATA}};
    for (const Case &c : cases) {
        push(real(c.x));
        EXPECT_EQ(run(CMD_DELAY), c.want) << c.x;
    }
}

// A value with no elements to follow is finished within the call: E_NONE, no continuation job,
// annunciator off. Of these kinds, the real and the string carry the *** tag.
TEST_F(PrintCommands, PrxByKind) {
    struct Case {
        const char *what;
        Value *x;
        std::vector<std::string> lines;
    };
    ListValue *empty = val_new_list(0);
    // The four blanks before *** are one separating blank plus the unused part of a six-character
    // tag field: 1 + (6 - 3) = 4.
    const Case cases[] = {
        {"real", real("1.5"), {right("1.5000    ***")}},
        {"complex", val_new_complex(real_from_int(1), real_from_int(-2)), {right("1.0000 -i2.0000")}},
        {"string", val_new_string("ABC", 3), {right("\"ABC\"    ***")}},
        {"empty list", empty, {right("{ 0-Elem List }")}},
        {"unit", val_new_unit(real_from_int(3), "m/s", 3), {right("3.0000_m/s")}},
    };
    for (const Case &c : cases) {
        host_double_printed.clear();
        push(c.x);
        EXPECT_EQ(run(CMD_PRX), E_NONE) << c.what;
        EXPECT_EQ(printed(), c.lines) << c.what;
        EXPECT_EQ(continuation_job(), nullptr) << c.what << ": no job";
        EXPECT_EQ(print_annunciator(), 0) << c.what;
    }
    // A long string runs over lines and its tag follows.
    host_double_printed.clear();
    // With its quotes the string has 28 characters. The first line takes 24, the quote and A to W;
    // the other 4 share the second line with the tag: 4 + 17 + 3 = 24.
    push(val_new_string("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26));
    EXPECT_EQ(run(CMD_PRX), E_NONE);
    EXPECT_EQ(printed(), (std::vector<std::string>{"\"ABCDEFGHIJKLMNOPQRSTUVW", "XYZ\"" + blanks(17) + "***"}));
    // No memory for the quoted copy: nothing printed, the annunciator off.
    host_double_printed.clear();
    // Nothing new is pushed, so the 26-letter string is printed again. The failure is armed right
    // before the call so that it hits an allocation made by PRX.
    mem_fail_at(1);
    EXPECT_EQ(run(CMD_PRX), E_INSUFFICIENT_MEMORY);
    EXPECT_TRUE(printed().empty());
    EXPECT_EQ(print_annunciator(), 0);
}

TEST_F(PrintCommands, LowerCasePrintOfX) {
    flag_set(FLAG_PRINT_LOWER);
    push(val_new_string("AbC", 3));
    EXPECT_EQ(run(CMD_PRX), E_NONE);
    EXPECT_EQ(printed(), std::vector<std::string>{right("\"abc\"    ***")});
}

TEST_F(PrintCommands, PrstkOnBothStacks) {
    for (const char *v : {"1", "2", "3", "4"}) push(real(v));
    EXPECT_EQ(run(CMD_PRSTK), E_NONE);
    EXPECT_EQ(printed(), (std::vector<std::string>{"", lv("T=", "1.0000"), lv("Z=", "2.0000"),
                                                   lv("Y=", "3.0000"), lv("X=", "4.0000")}));
    // The dynamic stack: levels by number, an empty one by its note.
    flag_set(FLAG_DYNAMIC_STACK);
    ASSERT_EQ(stack_init(), E_NONE);
    host_double_printed.clear();
    EXPECT_EQ(run(CMD_PRSTK), E_NONE);
    EXPECT_EQ(printed(), (std::vector<std::string>{"", "<Empty Stack>"}));
    // Levels count from the top of the stack: 7 goes in first and ends as level 3, the string goes
    // in last and is level 1.
    for (const char *v : {"7", "8"}) push(real(v));
    push(val_new_string("S", 1));
    host_double_printed.clear();
    EXPECT_EQ(cmd_prstk(nullptr), E_NONE) << "the trace form: no empty line";
    EXPECT_EQ(printed(), (std::vector<std::string>{lv("3=", "7.0000"), lv("2=", "8.0000"), lv("1=", "\"S\"")}));
}

// Invokes each command twice: with FLAG_PRINTER clear, where a closed gate is an error, and with a
// program running and FLAG_PRINT_RUNNING clear, where a closed gate skips the printing but still
// returns E_NONE.
TEST_F(PrintCommands, GatesOfPrintingOffAndOfRunningPrograms) {
    store("REGS", matrix(1, 1, {0}));
    push(real("1"));
    flag_set(60);   // 13 statistics registers: more than REGS holds
    struct Case {
        const char *what;
        int command;
        CommandArg arg;
        ErrorCode off;       // printing off
        ErrorCode running;   // printing on, a program runs, flag 21 clear
    };
    // Equal errors in both columns show the order of the checks: a missing variable and a REGS too
    // small for the block are found before the print gates count. ADV and LIST 0 succeed silently
    // in both states, and PRP starts its job even while a program runs.
    const Case cases[] = {
        {"PRX", CMD_PRX, {}, E_PRINTING_IS_DISABLED, E_NONE},
        {"PRSTK", CMD_PRSTK, {}, E_PRINTING_IS_DISABLED, E_NONE},
        {"PRLCD", CMD_PRLCD, {}, E_PRINTING_IS_DISABLED, E_NONE},
        {"PRUSR", CMD_PRUSR, {}, E_PRINTING_IS_DISABLED, E_NONE},
        {"PRREG", CMD_PRREG, {}, E_PRINTING_IS_DISABLED, E_NONE},
        {"PRV", CMD_PRV, name_arg("REGS"), E_PRINTING_IS_DISABLED, E_NONE},
        {"PRV of a missing variable", CMD_PRV, name_arg("NOPE"), E_NONEXISTENT, E_NONEXISTENT},
        {"ADV", CMD_ADV, {}, E_NONE, E_NONE},
        {"LIST 0", CMD_LIST, number_arg(0), E_NONE, E_NONE},
        {"PRSUM beyond REGS", CMD_PR_SIGMA, {}, E_SIZE_ERROR, E_SIZE_ERROR},
        {"PRP", CMD_PRP, name_arg(""), E_PRINTING_IS_DISABLED, E_INTERRUPTIBLE},
    };
    for (const Case &c : cases) {
        host_double_printed.clear();
        flag_clear(FLAG_PRINTER);
        // exec_invoke gets a pointer to a modifiable argument, while the table is const. The copy
        // is renewed before the second call, so both start from the same argument.
        CommandArg a = c.arg;
        EXPECT_EQ(exec_invoke(c.command, &a), c.off) << c.what << " with printing off";
        flag_set(FLAG_PRINTER);
        flag_clear(FLAG_PRINT_RUNNING);
        eng_set_running(true);
        a = c.arg;
        EXPECT_EQ(exec_invoke(c.command, &a), c.running) << c.what << " while running";
        eng_set_running(false);
        flag_set(FLAG_PRINT_RUNNING);
        if (c.running != E_INTERRUPTIBLE) {
            EXPECT_TRUE(printed().empty()) << c.what;
        }
        // A job left over from this case would reach into the next one. It is called with true,
        // the interrupt signal, and then detached; cases that started no job have no function to
        // call, hence the null test.
        if (continuation_job() != nullptr) continuation_job()(true);
        continuation_end();
    }
}

// The values count 1 to 13 from register 2, which is made the start of the block. With the empty
// line at index 0, the value on a line equals its index in printed().
TEST_F(PrintCommands, PrintSigmaLabelsTheBlock) {
    store("REGS", matrix(20, 1, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    sigma_block_set_start(2);
    flag_clear(60);
    EXPECT_EQ(run(CMD_PR_SIGMA), E_NONE);
    EXPECT_EQ(printed(), (std::vector<std::string>{"", lv("\005X=", "1.0000"), lv("\005X^2=", "2.0000"),
                                                   lv("\005Y=", "3.0000"), lv("\005Y^2=", "4.0000"),
                                                   lv("\005XY=", "5.0000"), lv("N=", "6.0000")}));
    // Flag 60 widens the block from 6 registers to 13, and so the output from 7 lines to 14.
    flag_set(60);
    host_double_printed.clear();
    EXPECT_EQ(run(CMD_PR_SIGMA), E_NONE);
    ASSERT_EQ(printed().size(), 14u);
    EXPECT_EQ(printed()[7], lv("\005LN(X)=", "7.0000"));
    EXPECT_EQ(printed()[11], lv("\005LN(X)LN(Y)=", "11.0000"));
    EXPECT_EQ(printed()[13], lv("\005YLN(X)=", "13.0000"));
    store("REGS", val_new_string("X", 1));
    EXPECT_EQ(run(CMD_PR_SIGMA), E_INVALID_TYPE);
    // The block start is not part of REGS, so storing a new REGS does not reset it; the test moves
    // it off 2 itself.
    sigma_block_set_start(11);
}

// ---- the element print job ------------------------------------------------------------------------
TEST_F(PrintCommands, PrvOfAMatrixPrintsOneElementPerSlice) {
    store("A", matrix(2, 2, {1, 2, 3, 4}));
    ASSERT_EQ(run(CMD_PRV, name_arg("A")), E_INTERRUPTIBLE);
    EXPECT_EQ(printed(), std::vector<std::string>{lv("A=", "[ 2x2 Matrix ]")});
    EXPECT_EQ(print_annunciator(), 1);
    const char *want[] = {"1:1=", "1:2=", "2:1=", "2:2="};
    for (int k = 0; k < 4; k++) {
        const bool more = tick();
        ASSERT_EQ(printed().size(), static_cast<size_t>(k + 2)) << "one line per slice";
        EXPECT_EQ(printed()[k + 1], lv(want[k], std::to_string(k + 1) + ".0000"));
        // The slice that prints the last element also ends the job: tick() is true for k = 0 to 2
        // and false for 3, without an extra empty slice.
        EXPECT_EQ(more, k < 3);
    }
    EXPECT_EQ(continuation_job(), nullptr);
    EXPECT_EQ(print_annunciator(), 0);
}

TEST_F(PrintCommands, ExitStopsAJobQuietlyWithTheAnnunciatorOff) {
    store("A", matrix(2, 2, {1, 2, 3, 4}));
    ASSERT_EQ(run(CMD_PRV, name_arg("A")), E_INTERRUPTIBLE);
    tick();
    ASSERT_EQ(printed().size(), 2u);
    EXPECT_EQ(print_elements_step(true), E_STOP) << "interrupted: stop quietly";
    // The step function was called directly, outside the engine, so the test has to detach the job
    // itself before it looks at the annunciator.
    continuation_end();
    EXPECT_EQ(print_annunciator(), 0);

    ASSERT_EQ(run(CMD_PRV, name_arg("A")), E_INTERRUPTIBLE);
    tick();
    host_double_printed.clear();
    drv_tap(33);   // EXIT
    EXPECT_EQ(continuation_job(), nullptr);
    EXPECT_TRUE(printed().empty());
    EXPECT_EQ(print_annunciator(), 0);
    EXPECT_TRUE(host_double_messages.empty());
}

// One element is printed before A is replaced and two are still to come. A job that looked A up
// again, or held a bare pointer to the matrix, could not print 6 and 7.
TEST_F(PrintCommands, JobKeepsItsOwnReferenceToWhatItPrints) {
    store("A", matrix(1, 3, {5, 6, 7}));
    ASSERT_EQ(run(CMD_PRV, name_arg("A")), E_INTERRUPTIBLE);
    tick();
    // Replacing the variable between slices frees the value it held.
    store("A", real("9"));
    while (tick()) {
    }
    EXPECT_EQ(printed(), (std::vector<std::string>{lv("A=", "[ 1x3 Matrix ]"), lv("1:1=", "5.0000"),
                                                   lv("1:2=", "6.0000"), lv("1:3=", "7.0000")}));
    bool in_scope = false;
    EXPECT_NE(val_as_real(var_find("A", 1, &in_scope)), nullptr) << "the variable holds the new value";
}

// A list with elements needs a job, unlike the empty list, which PRX finishes at once. Elements
// are labelled by a single number from 1, so items[0] prints as 1=.
TEST_F(PrintCommands, PrxOfAListAndPrvOfTexts) {
    ListValue *l = val_new_list(2);
    l->body->items[0] = val_new_string("HI", 2);
    l->body->items[1] = real("2");
    push(l);
    ASSERT_EQ(run(CMD_PRX), E_INTERRUPTIBLE);
    while (tick()) {
    }
    EXPECT_EQ(printed(), (std::vector<std::string>{right("{ 2-Elem List }"), lv("1=", "\"HI\""), lv("2=", "2.0000")}));
    host_double_printed.clear();
    store("S", val_new_string("TEXT", 4));
    EXPECT_EQ(run(CMD_PRV, name_arg("S")), E_NONE);
    EXPECT_EQ(printed(), std::vector<std::string>{lv("S=", "\"TEXT\"")});
    host_double_printed.clear();
    // PRV returns the failed allocation as an error and prints no part of the line, whereas
    // print_variable prints the label with <Low Mem> in place of the value.
    mem_fail_at(1);
    EXPECT_EQ(run(CMD_PRV, name_arg("S")), E_INSUFFICIENT_MEMORY);
    EXPECT_TRUE(printed().empty());
    EXPECT_EQ(print_annunciator(), 0);
}

TEST_F(PrintCommands, EquationsKeepTheirQuotesWhereTheyArePrintedWhole) {
    int pos = 0;
    EquationValue *compat = val_new_equation("A+B", 3, true, &pos);
    ASSERT_NE(compat, nullptr);
    store("E", compat);
    EXPECT_EQ(run(CMD_PRV, name_arg("E")), E_NONE);
    push(val_duplicate(compat));
    EXPECT_EQ(run(CMD_PRX), E_NONE);
    ListValue *l = val_new_list(1);
    l->body->items[0] = val_duplicate(compat);
    push(l);
    ASSERT_EQ(run(CMD_PRX), E_INTERRUPTIBLE);
    while (tick()) {
    }
    EXPECT_EQ(printed(), (std::vector<std::string>{lv("E=", "'A+B'"), right("'A+B'    ***"),
                                                   right("{ 1-Elem List }"), lv("1=", "`A+B`")}))
        << "PRV and PRX always use apostrophes; a list element its own quotes";
}

// P holds the text A, so the line carries the name that was found, A, and not the name that was
// given.
TEST_F(PrintCommands, PrvThroughAnIndirectName) {
    store("A", real("2"));
    store("P", val_new_string("A", 1));
    CommandArg ind = name_arg("P");
    ind.kind = AK_IND_NAME;
    EXPECT_EQ(run(CMD_PRV, ind), E_NONE);
    EXPECT_EQ(printed(), std::vector<std::string>{lv("A=", "2.0000")});
    CommandArg bad = name_arg("A");
    bad.kind = AK_IND_NAME;   // A holds a number: a register, not a variable
    EXPECT_EQ(run(CMD_PRV, bad), E_INVALID_TYPE);
    EXPECT_EQ(printed().size(), 1u);
}

TEST_F(PrintCommands, PrregPrintsEveryRegister) {
    RealMatrixValue *regs = val_new_real_matrix(25, 1);
    for (int i = 0; i < 25; i++) val_matrix_set_number(regs, i, real_from_int(i * 10));
    // Has to come after the loop, which would overwrite the text with 30. A text cell in a real
    // matrix prints in quotes.
    val_matrix_set_text(regs, 3, "AB", 2);
    store("REGS", regs);
    ASSERT_EQ(run(CMD_PRREG), E_INTERRUPTIBLE);
    // Bounds the loop below, so that a job that does not end fails the test instead of hanging it.
    int slices = 0;
    while (tick()) ASSERT_LT(++slices, 100);
    ASSERT_EQ(printed().size(), 26u);
    EXPECT_EQ(printed()[0], "");
    for (int i = 0; i < 25; i++) {
        char label[8];
        std::snprintf(label, sizeof label, "R%02d=", i);
        const std::string value = i == 3 ? "\"AB\"" : std::to_string(i * 10) + ".0000";
        EXPECT_EQ(printed()[i + 1], lv(label, value));
    }
    store("REGS", val_new_string("X", 1));
    EXPECT_EQ(run(CMD_PRREG), E_INVALID_TYPE);
}

TEST_F(PrintCommands, PrusrPrintsVariablesLastFirstThenLabels) {
    store("A", real("1"));
    store("B", real("2"));
    // Puts a label into one program and opens a new program behind it, so the listing shows the
    // first closed by END and the last by .END.
    append(CMD_LBL, name_arg("P"));
    ASSERT_TRUE(prog_goto_new_program(true));
    ASSERT_EQ(run(CMD_PRUSR), E_INTERRUPTIBLE);
    while (tick()) {
    }
    // Memory clear made "REGS" first.
    EXPECT_EQ(printed(), (std::vector<std::string>{"", lv("B=", "2.0000"), lv("A=", "1.0000"),
                                                   lv("REGS=", "[ 25x1 Matrix ]"), "", "LBL \"P\"", "END",
                                                   ".END."}));
    // Without variables the labels follow the first empty line at once.
    Directory *d = dir_current();
    // Empties the directory from its end: the value is freed while variable_count still leads to
    // it, and then the count drops. REGS goes too, so C is later the one variable printed.
    while (d->variable_count > 0) {
        val_free(d->variables[d->variable_count - 1].value);
        d->variable_count--;
    }
    host_double_printed.clear();
    ASSERT_EQ(run(CMD_PRUSR), E_INTERRUPTIBLE);
    while (tick()) {
    }
    EXPECT_EQ(printed(), (std::vector<std::string>{"", "LBL \"P\"", "END", ".END."}));
    // Called by other code: variables only.
    store("C", real("3"));
    host_double_printed.clear();
    ASSERT_EQ(cmd_prusr(nullptr), E_INTERRUPTIBLE);
    while (tick()) {
    }
    EXPECT_EQ(printed(), (std::vector<std::string>{"", lv("C=", "3.0000")}));
}

// The call counter shows that the annunciator was driven at all; the final 0 would also hold if
// ADV had left it alone.
TEST_F(PrintCommands, AdvPrintsAnEmptyLine) {
    EXPECT_EQ(run(CMD_ADV), E_NONE);
    EXPECT_EQ(printed(), std::vector<std::string>{""});
    EXPECT_GT(host_double_annunciator_calls, 0);
    EXPECT_EQ(print_annunciator(), 0);
}

// The 131 dots are 22 character cells of 6 without the gap after the last one, and the 64 rows are
// 8 text rows of 8.
TEST_F(PrintCommands, PrlcdSendsTheDisplay) {
    EXPECT_EQ(run(CMD_PRLCD), E_NONE);
    ASSERT_EQ(host_double_print_records.size(), 1u);
    EXPECT_TRUE(host_double_print_records[0].graphic);
    EXPECT_EQ(host_double_print_records[0].width, 131);
    EXPECT_EQ(host_double_print_records[0].height, 64);
}

}  // namespace
