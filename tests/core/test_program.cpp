#include <climits>
#include <cmath>

#include "core/program_fixture.h"
#include "numbers/real_format.h"

namespace {

// A pointer value that is compared but never dereferenced. It tells "the text output was not
// written" apart from null, which means a number literal without kept text.
const char *const UNTOUCHED = reinterpret_cast<const char *>(1);

// ---- byte-exact encodings -----------------------------------------------------------
struct EncodingCase {
    // Names the case in the failure trace; it has no part in the comparison.
    const char *what;
    int command;
    CommandArg arg;
    std::vector<uint8_t> expected;   // before the final END
};

// The first byte is the low byte of the command, and the low four bits of the second give the
// argument kind. Integers follow in groups of seven bits, highest first, with 0x80 set on the
// last: 300 is 2 * 128 + 44, so it becomes 02 AC. A negative value has kind 2 and stores its
// magnitude. Four FF bytes after the header are an empty branch-target cache, present for GTO,
// XEQ, GTOL and XEQL except with an indirect number.
TEST_F(ProgramTest, StepsEncodeByteForByte) {
    const EncodingCase cases[] = {
        {"global label AB", CMD_LBL, arg_name("AB"), bytes({0x5E, 0x04, 0x02, 0x41, 0x42})},
        {"LBL 12", CMD_LBL, arg_num(12), bytes({0x5E, 0x01, 0x8C})},
        {"GTO 12", CMD_GTO, arg_num(12), bytes({0x92, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x8C})},
        {"number 5", CMD_NUMBER, arg_real(real_from_int(5)), bytes({0x94, 0x01, 0x85})},
        {"number -300", CMD_NUMBER, arg_real(real_from_int(-300)), bytes({0x94, 0x02, 0x02, 0xAC})},
        {"number 0", CMD_NUMBER, arg_real(real_from_int(0)), bytes({0x94, 0x01, 0x80})},
        {"number -2147483647", CMD_NUMBER, arg_real(real_from_int(-2147483647)),
         bytes({0x94, 0x02, 0x07, 0x7F, 0x7F, 0x7F, 0xFF})},
        {"GTOL 128", CMD_GTOL, arg_num(128), bytes({0xBE, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x80})},
        {"embedded equation 3", CMD_EMBEDDED_EQN, arg_num(3), bytes({0xEB, 0x11, 0x83})},
        {"its EVAL form", CMD_EMBEDDED_EQN, arg_num(3, AK_IND_NUMBER), bytes({0xEB, 0x15, 0x83})},
        {"XEQ ST X", CMD_XEQ, arg_letter('X', AK_STACK), bytes({0x63, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 'X'})},
        {"GTO IND 5: no cache", CMD_GTO, arg_num(5, AK_IND_NUMBER), bytes({0x92, 0x05, 0x85})},
        {"XEQL IND \"A\": cache", CMD_XEQL, arg_name("A", AK_IND_NAME),
         bytes({0xBF, 0x17, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'A'})},
        {"STO -1 (kind 2)", 29, arg_num(-1), bytes({0x1D, 0x02, 0x81})},
        {"XSTR \"hi\"", CMD_XSTR, arg_long("hi", 2), bytes({0x8B, 0x1C, 0x02, 0x00, 'h', 'i'})},
    };
    for (const EncodingCase &c : cases) {
        SCOPED_TRACE(c.what);
        prog_set_program(new_program());
        EXPECT_EQ(code(prog_state().pos.program), bytes({0x93, 0x00}));
        // Offset -1 is accepted for an insertion at the top, so the new step lands in front of the
        // END that the program already has.
        ASSERT_TRUE(prog_store_step(-1, c.command, &c.arg, nullptr));
        std::vector<uint8_t> want = c.expected;
        want.push_back(0x93);
        want.push_back(0x00);
        EXPECT_EQ(code(prog_state().pos.program), want);
        // The step length covers header, cache and argument but not the END behind it, so it must
        // equal the expected bytes before 93 00 was added.
        EXPECT_EQ(prog_step_length(2, prog_state().pos.program, 0), static_cast<int>(c.expected.size()));
    }
}

// ---- decoding -----------------------------------------------------------------------
TEST_F(ProgramTest, StepsDecodeToWhatWasStored) {
    // The steps cover a negative number, an indirect stack letter, an indirect name, a plain
    // string, a literal and an empty long text. Each later fetch starts at the previous one's next
    // offset, so a wrong length in one step breaks all that follow.
    ASSERT_TRUE(append(29, arg_num(-7)));
    ASSERT_TRUE(append(34, arg_letter('Z', AK_IND_STACK)));
    ASSERT_TRUE(append(34, arg_name("REGSX", AK_IND_NAME)));
    ASSERT_TRUE(append(CMD_STRING, arg_name("HELLO WORLD 123")));
    ASSERT_TRUE(append(CMD_NUMBER, arg_real(real_from_int(-300))));
    ASSERT_TRUE(append(CMD_XSTR, arg_long("", 0)));

    Fetched f = fetch(0);
    EXPECT_EQ(f.command, 29);
    EXPECT_EQ(f.arg.kind, AK_NUMBER);
    EXPECT_EQ(f.arg.payload.num, -7);
    // Fetched without resolving, a step reports its target as unresolved.
    EXPECT_EQ(f.arg.target, ARG_TARGET_UNRESOLVED);
    EXPECT_EQ(f.text, UNTOUCHED) << "literal text is left alone for other commands";
    f = fetch(f.next);
    EXPECT_EQ(f.arg.kind, AK_IND_STACK);
    EXPECT_EQ(f.arg.payload.letter, 'Z');
    f = fetch(f.next);
    EXPECT_EQ(f.arg.kind, AK_IND_NAME);
    EXPECT_EQ(std::string(f.arg.payload.text, f.arg.length), "REGSX");
    f = fetch(f.next);
    EXPECT_EQ(f.command, CMD_STRING);
    EXPECT_EQ(std::string(f.arg.payload.text, f.arg.length), "HELLO WORLD 123");
    f = fetch(f.next);
    EXPECT_EQ(f.command, CMD_NUMBER);
    EXPECT_EQ(f.arg.kind, AK_LITERAL);
    EXPECT_TRUE(real_eq(f.arg.number, real_from_int(-300)));
    // Null here, not UNTOUCHED: for a number the text output is written even when no typed text
    // was kept.
    EXPECT_EQ(f.text, nullptr);
    f = fetch(f.next);
    EXPECT_EQ(f.command, CMD_XSTR);
    EXPECT_EQ(f.arg.length, 0);
    f = fetch(f.next);
    EXPECT_EQ(f.command, CMD_END);
    // Fetching END moves the offset past its two bytes, which is exactly the code length.
    EXPECT_EQ(f.next, prog_current()->code_length);
}

// Values that are not integers of at most 31 bits stay whole literals; the
// range is tested before any conversion (1e40, infinities, NaN).
TEST_F(ProgramTest, LiteralsOutsideTheIntegerRangeKeepTheirBits) {
    // INT32_MIN belongs here because its magnitude, 2147483648, needs 32 bits; -2147483647 is the
    // lowest value the short form takes.
    const CalcReal values[] = {
        real_from_int(INT32_MIN),  real_from_string("1e40"), real_from_string("-1e40"),
        real_from_string("2.5"),   real_from_string("2147483648"), real_div(real_from_int(1), real_from_int(0)),
        real_div(real_from_int(-1), real_from_int(0)), REAL_NAN, REAL_NAN_TOO_LARGE, REAL_POS_HUGE,
    };
    for (const CalcReal &v : values) {
        prog_set_program(new_program());
        CommandArg a = arg_real(v);
        ASSERT_TRUE(prog_store_step(0, CMD_NUMBER, &a, nullptr));
        // Two header bytes, the whole real and the two bytes of END: no typed text was given, so
        // nothing else is stored.
        EXPECT_EQ(prog_current()->code_length, 2 + PROG_REAL_BYTES + 2);
        EXPECT_EQ(code(prog_state().pos.program)[1], AK_LITERAL);
        Fetched f = fetch(0);
        EXPECT_EQ(f.arg.kind, AK_LITERAL);
        // Bits are compared because a NaN is not equal to itself under ordinary comparison.
        EXPECT_TRUE(real_same_bits(f.arg.number, v));
    }
}

// ---- the typed text of number literals ------------------------------------------------
struct TextCase {
    // The value is parsed separately from the typed text, so the stored number and the kept text
    // can be checked independently.
    const char *value;
    const char *typed;
    const char *kept;   // none: no text stays
};

TEST_F(ProgramTest, LiteralTextStaysOnlyWhenItDiffersFromTheCanonicalText) {
    // Either radix mark matches the canonical text, so "1,5" is dropped just like "1.5", and so is
    // "1E20". "1.50" stays for its extra zero, but "0.000" does not. In kept text the exponent
    // letter becomes the byte 0x18; that literal is split in two because a hex escape would
    // otherwise take in the digits 03.
    const TextCase cases[] = {
        {"1.5", "1.5", nullptr}, {"1.5", "1,5", nullptr}, {"1.5", "1.50", "1.50"},
        {"1000", "1E03", "1\x18" "03"}, {"1", "001", "001"}, {"0", "0.000", nullptr},
        {"1e20", "1e20", nullptr}, {"1e20", "1E20", nullptr},
    };
    // Each case runs under both radix settings, since what counts as canonical must not depend on
    // the flag.
    for (int point = 0; point < 2; point++) {
        flag_put(FLAG_DECIMAL_POINT, static_cast<uint8_t>(point));
        for (const TextCase &c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (point ? " with '.'" : " with ','"));
            prog_set_program(new_program());
            CommandArg a = arg_real(real_from_string(c.value));
            ASSERT_TRUE(prog_store_step(0, CMD_NUMBER, &a, c.typed));
            Fetched f = fetch(0);
            ASSERT_EQ(f.command, CMD_NUMBER);
            EXPECT_TRUE(real_eq(f.arg.number, a.number));
            if (c.kept == nullptr) {
                EXPECT_EQ(f.text, nullptr);
                continue;
            }
            ASSERT_NE(f.text, nullptr);
            std::string want = c.kept;
            // Kept text comes back with the radix mark of the current setting, so the expected
            // text is adjusted in the same way.
            for (char &ch : want)
                if (ch == '.' || ch == ',') ch = point ? '.' : ',';
            EXPECT_EQ(std::string(f.text), want);
            // The kept text belongs to the step: the next offset skips it and lands on END.
            EXPECT_EQ(f.next, prog_current()->code_length - 2);
        }
    }
}

TEST_F(ProgramTest, DecodingRewritesTheRadixMarkInPlace) {
    flag_set(FLAG_DECIMAL_POINT);
    ASSERT_TRUE(append(CMD_NUMBER, arg_real(real_from_string("1.5")), "1.50"));
    EXPECT_EQ(std::string(fetch(0).text), "1.50");
    flag_clear(FLAG_DECIMAL_POINT);
    EXPECT_EQ(std::string(fetch(0).text), "1,50");
    // The fetch under the cleared flag has altered the program bytes themselves. The text lies
    // right behind the two header bytes and the real, and ends with a zero byte, so it can be read
    // as a C string.
    std::vector<uint8_t> c = code(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&c[2 + PROG_REAL_BYTES])), "1,50");
}

// ---- number with unit ---------------------------------------------------------------------
TEST_F(ProgramTest, NumberWithUnitIsThreeStepsAndOneLine) {
    ASSERT_TRUE(append(1, arg_none()));
    flag_set(FLAG_DECIMAL_POINT);
    // Tracing has to be on before the store, otherwise the count of printed lines below would show
    // nothing.
    flag_set(FLAG_PRINTER);
    flag_set(FLAG_PRINT_TRACE);
    CommandArg a = arg_real(real_from_string("1.5"));
    ASSERT_TRUE(prog_store_step(0, CMD_NUMBER, &a, "1.50_m/s"));
    EXPECT_EQ(host_double_printed.size(), 1u) << "the N+U line, not its parts";
    // The trace flag must read as set again after the store, although only one line was printed
    // for three steps.
    EXPECT_EQ(flag_byte(FLAG_PRINT_TRACE), 1);

    EXPECT_EQ(code(0)[0], CMD_N_PLUS_U & 0xFF);
    Fetched f = fetch(0);
    EXPECT_EQ(f.command, CMD_N_PLUS_U);
    EXPECT_EQ(f.arg.kind, AK_LONG_TEXT);
    EXPECT_EQ(std::string(f.arg.payload.long_text, f.arg.length), "m/s");
    EXPECT_TRUE(real_eq(f.arg.number, a.number));
    EXPECT_EQ(std::string(f.text), "1.50");
    // The next offset skips all three steps, and prog_step_length() agrees on that size.
    EXPECT_EQ(f.next, prog_step_length(2, 0, 0));
    EXPECT_EQ(prog_offset_to_line(f.next), 2);
    EXPECT_EQ(prog_line_to_offset(2), f.next);
    EXPECT_EQ(prog_offset_to_line(prog_current()->code_length - 2), 3);

    int at = 0;
    CommandArg none = arg_none();
    ASSERT_TRUE(prog_insert_step_after(&at, 2, &none, nullptr));
    EXPECT_EQ(at, f.next) << "insertion goes after the whole line";
    prog_delete_step(0);
    EXPECT_EQ(fetch(0).command, 2);
    EXPECT_EQ(prog_offset_to_line(prog_current()->code_length - 2), 3);
}

// The N+U command is followed by a number, but then by command 1 instead of a unit. It is decoded
// as a plain two-byte step without argument, and each of the four steps counts as a line.
TEST_F(ProgramTest, NumberWithUnitWithoutItsPartsStandsAlone) {
    ASSERT_TRUE(append(CMD_N_PLUS_U, arg_none()));
    ASSERT_TRUE(append(CMD_NUMBER, arg_real(real_from_int(4))));
    ASSERT_TRUE(append(1, arg_none()));
    Fetched f = fetch(0);
    EXPECT_EQ(f.command, CMD_N_PLUS_U);
    EXPECT_EQ(f.arg.kind, AK_NONE);
    EXPECT_EQ(f.text, nullptr);
    EXPECT_EQ(f.next, 2);
    EXPECT_EQ(prog_offset_to_line(prog_current()->code_length - 2), 4);
}

// ---- branch-target cache -------------------------------------------------------------------
TEST_F(ProgramTest, MissingLocalLabelIsCachedUntilTheNextEdit) {
    ASSERT_TRUE(append(CMD_GTO, arg_letter('A', AK_LOCAL_LABEL)));
    Fetched f = fetch(0, true);
    EXPECT_EQ(f.arg.target, ARG_TARGET_NOT_FOUND);
    EXPECT_EQ(prog_current()->targets_cleared, 0);
    EXPECT_EQ(code(0)[2], 0xFF);
    EXPECT_EQ(code(0)[5], 0xFE);
    EXPECT_EQ(fetch(0, true).arg.target, ARG_TARGET_NOT_FOUND);

    // The cast binds the temporary to a const reference so that its address can be taken. It lives
    // until the end of the full expression, which covers the call.
    ASSERT_TRUE(prog_store_step(0, CMD_LBL, &(const CommandArg &)arg_letter('A', AK_LOCAL_LABEL), nullptr));
    EXPECT_EQ(prog_current()->targets_cleared, 1);
    // The new label takes three bytes, so the GTO has moved from offset 0 to 3.
    f = fetch(3, true);
    EXPECT_EQ(f.command, CMD_GTO);
    EXPECT_EQ(f.arg.target, 0) << "found by wrapping round to the top";
}

// A fetch without resolve must neither write the caller's target nor fill the cache, which
// targets_cleared still being 1 confirms.
TEST_F(ProgramTest, WithoutResolveTheCallersTargetStays) {
    ASSERT_TRUE(append(CMD_LBL, arg_num(7)));
    ASSERT_TRUE(append(CMD_GTO, arg_num(7)));
    int at = 0, cmd;
    CommandArg a;
    // The first fetch only moves the offset past the label; the second one reads the GTO.
    prog_fetch_step(&at, &cmd, &a, false, nullptr);
    a.target = 1234;
    prog_fetch_step(&at, &cmd, &a, false, nullptr);
    EXPECT_EQ(a.target, 1234);
    EXPECT_EQ(prog_current()->targets_cleared, 1);
}

TEST_F(ProgramTest, GtolResolvesLinesAndLineZeroNeverFillsTheCache) {
    ASSERT_TRUE(append(1, arg_none()));
    ASSERT_TRUE(append(CMD_GTOL, arg_num(0)));
    ASSERT_TRUE(append(CMD_XEQL, arg_num(2)));
    ASSERT_TRUE(append(CMD_GTOL, arg_num(99)));
    // The second round shows that the first left no cached result behind.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(fetch(2, true).arg.target, -1);
        EXPECT_EQ(prog_current()->targets_cleared, 1);
    }
    EXPECT_EQ(fetch(9, true).arg.target, 2);
    // a line the program does not have is no place to go (GTOL 99 typed by hand)
    EXPECT_EQ(fetch(16, true).arg.target, ARG_TARGET_NOT_FOUND) << "past END: not found";
    // Clearing resets the cache of program 0 in directory 2. Byte 2 of a branch step is its first
    // cache byte.
    prog_clear_targets(2, 0, false);
    for (int off : {2, 9, 16}) EXPECT_EQ(code(0)[off + 2], 0xFF);
}

// The search starts at the position, runs to the end and wraps to the top once. A label that does
// not exist therefore gives -2 instead of an endless search, and a start of -1 simply begins at
// the first step.
TEST_F(ProgramTest, LocalLabelSearchRulesAndOnePass) {
    ASSERT_TRUE(append(CMD_LBL, arg_letter('T', AK_STACK)));    // 0
    ASSERT_TRUE(append(CMD_LBL, arg_num(5)));                   // 3
    ASSERT_TRUE(append(CMD_LBL, arg_letter('B', AK_LOCAL_LABEL)));  // 6
    ASSERT_TRUE(append(1, arg_none()));                         // 9
    struct { CommandArg want; int start; int32_t found; } cases[] = {
        {arg_num(112), 9, 0},                          // 112 finds the label kept as T
        {arg_letter('T', AK_STACK), 3, 0},
        {arg_num(5), 6, 3},                            // wraps once
        {arg_num(5), 3, 3},                            // the start itself counts
        {arg_letter('T', AK_LOCAL_LABEL), 0, -2},      // a letter label is not a stack label
        {arg_num(113), 9, -2},
        {arg_num(6), 0, -2},
        {arg_letter('B', AK_LOCAL_LABEL), -1, 6},
    };
    for (auto &c : cases) {
        prog_set_offset(c.start);
        EXPECT_EQ(prog_find_local_label(&c.want), c.found) << c.start;
    }
}

// ---- storing: refusals, END, memory -------------------------------------------------------
TEST_F(ProgramTest, ProgramModeRefusesOtherDirectoriesAndLockedPrograms) {
    Directory other{};
    other.id = 3;
    ASSERT_TRUE(dir_register_id(3, &other));
    flag_set(FLAG_PROGRAM_MODE);
    CommandArg none = arg_none();

    home.programs[0].flags = 1;
    int at = -1;
    EXPECT_FALSE(prog_insert_step_after(&at, 1, &none, nullptr));
    EXPECT_EQ(shown_message(), error_text(E_PROGRAM_LOCKED));
    EXPECT_EQ(at, -1);
    home.programs[0].flags = 0;

    // The position stays in HOME while the current directory changes, and that mismatch is what
    // gets refused.
    dir_set_current(&other);
    EXPECT_FALSE(prog_store_step(0, 1, &none, nullptr));
    EXPECT_EQ(shown_message(), error_text(E_RESTRICTED_OPERATION));
    EXPECT_EQ(code(0), bytes({0x93, 0x00}));

    flag_clear(FLAG_PROGRAM_MODE);
    EXPECT_TRUE(prog_store_step(0, 1, &none, nullptr)) << "outside program mode nothing is checked";
}

TEST_F(ProgramTest, EndSplitsTheProgram) {
    for (int i = 1; i <= 10; i++) ASSERT_TRUE(append(CMD_NUMBER, arg_real(real_from_int(i))));
    ASSERT_TRUE(append(CMD_LBL, arg_name("Z")));
    int later = new_program();
    ASSERT_TRUE(append(CMD_LBL, arg_name("LATER")));
    prog_set_position(ProgramPosition{2, 0, -1});
    // Gives the return stack an entry, so that its depth of 0 after the edit proves it was
    // cleared.
    ASSERT_EQ(rtn_push(2, 0, 0), E_NONE);

    CommandArg none = arg_none();
    ASSERT_TRUE(prog_store_step(prog_line_to_offset(4), CMD_END, &none, nullptr));
    EXPECT_EQ(home.program_count, later + 2);
    // The position moves into the second half, whose first step is the number 4.
    EXPECT_EQ(prog_state().pos.program, 1);
    EXPECT_EQ(rtn_depth(), 0) << "an edit clears the return stack";
    EXPECT_EQ(code(0), bytes({0x94, 0x01, 0x81, 0x94, 0x01, 0x82, 0x94, 0x01, 0x83, 0x93, 0x00}));
    EXPECT_EQ(home.programs[1].code_capacity % PROG_CODE_GROWTH, 0);
    // The second half holds the numbers 4 to 10, the label Z and END: nine lines.
    EXPECT_EQ(prog_offset_to_line(home.programs[1].code_length - 2), 9);
    EXPECT_EQ(fetch(0).arg.number, real_from_int(4));
    EXPECT_EQ(code(2)[0], CMD_LBL);   // the later program moved up

    // Labels: END 0, Z and END of 1, LATER and END of 2.
    ASSERT_EQ(home.label_count, 5);
    EXPECT_EQ(prog_label_at(&home, 0)->program, 0);
    EXPECT_EQ(prog_label_at(&home, 1)->length, 1);
    EXPECT_EQ(prog_label_at(&home, 1)->program, 1);
    // Seven numbers of three bytes come before Z in the new program.
    EXPECT_EQ(prog_label_at(&home, 1)->offset, 21);
    EXPECT_EQ(prog_label_at(&home, 3)->program, 2);

    // Deleting the END joins them back.
    prog_set_program(0);
    prog_delete_step(9);
    EXPECT_EQ(home.program_count, later + 1);
    EXPECT_EQ(prog_offset_to_line(home.programs[0].code_length - 2), 12);
    EXPECT_EQ(prog_label_at(&home, 0)->offset, 30);
    // The END of the last program stays.
    prog_set_program(later);
    int end = home.programs[later].code_length - 2;
    prog_delete_step(end);
    EXPECT_EQ(home.program_count, later + 1);
    EXPECT_EQ(home.programs[later].code_length, end + 2);
}

// Three two-byte steps lie at 0, 2 and 4, with END at 6. Lines and offsets past the end are
// clamped to END instead of being refused.
TEST_F(ProgramTest, LineAndOffsetConversions) {
    for (int i = 0; i < 3; i++) ASSERT_TRUE(append(1, arg_none()));
    EXPECT_EQ(prog_line_to_offset(0), -1);
    EXPECT_EQ(prog_offset_to_line(-1), 0);
    EXPECT_EQ(prog_line_to_offset(1), 0);
    EXPECT_EQ(prog_line_to_offset(3), 4);
    EXPECT_EQ(prog_line_to_offset(4), 6);
    EXPECT_EQ(prog_line_to_offset(50), 6);
    EXPECT_EQ(prog_offset_to_line(3), 3) << "inside a step: the next line";
    EXPECT_EQ(prog_offset_to_line(500), 4);
    int other = new_program();
    prog_set_program(other);
    // The _in forms take directory and program as arguments and leave the current position alone.
    EXPECT_EQ(prog_line_to_offset_in(2, 0, 3), 4);
    EXPECT_EQ(prog_offset_to_line_in(2, 0, 4), 3);
    EXPECT_EQ(prog_state().pos.program, other);
    EXPECT_EQ(prog_line_to_offset_in(2, -3, 7), 7) << "markers give the input back";
    EXPECT_EQ(prog_offset_to_line_in(2, -3, 7), 7);
}

// The offset is passed by address and comes back as the offset of the new step, so repeated calls
// build a program in order. From -1 the step goes to the top, and from 0 it goes behind the step
// there, to 2.
TEST_F(ProgramTest, InsertAfterFollowsTheLine) {
    CommandArg none = arg_none();
    int at = -1;
    ASSERT_TRUE(prog_insert_step_after(&at, 1, &none, nullptr));
    EXPECT_EQ(at, 0);
    ASSERT_TRUE(prog_insert_step_after(&at, 2, &none, nullptr));
    EXPECT_EQ(at, 2);
    at = 4;   // on END: the step goes in front of it
    ASSERT_TRUE(prog_insert_step_after(&at, 3, &none, nullptr));
    EXPECT_EQ(at, 4);
    EXPECT_EQ(code(0), bytes({1, 0, 2, 0, 3, 0, 0x93, 0}));
}

// Each edit is retried with the first, second and further allocation failing until it makes fewer
// allocations than n and succeeds. Up to that point each failure must leave code and program count
// as they were.
TEST_F(ProgramTest, FailedAllocationsLeaveTheProgramUnchanged) {
    for (int i = 0; i < 3; i++) ASSERT_TRUE(append(CMD_NUMBER, arg_real(real_from_int(i))));
    ASSERT_TRUE(append(CMD_LBL, arg_name("A")));
    std::string big(600, 'x');
    struct Edit { int command; CommandArg arg; const char *text; } edits[] = {
        {CMD_XSTR, arg_long(big.data(), 600), nullptr},        // needs a larger buffer
        {CMD_NUMBER, arg_real(real_from_string("2.5")), "2.5000_kg"},
        {CMD_END, arg_none(), nullptr},                         // a split
    };
    for (const Edit &edit : edits) {
        for (long n = 1;; n++) {
            // Taken anew in each round, because an edit that succeeded earlier has changed the
            // program.
            std::vector<uint8_t> before = code(0);
            int count = home.program_count;
            mem_fail_at(n);
            bool ok = prog_store_step(3, edit.command, &edit.arg, edit.text);
            mem_fail_at(0);
            if (ok) break;
            EXPECT_EQ(shown_message(), error_text(E_INSUFFICIENT_MEMORY));
            EXPECT_EQ(code(0), before);
            EXPECT_EQ(home.program_count, count);
            // Stops the loop if the edit keeps failing no matter which allocation is hit.
            ASSERT_LT(n, 10);
        }
    }
    // Only the END edit adds a program; the other two grow the existing one.
    EXPECT_EQ(home.program_count, 2);
    // A negative size is refused without any allocation failure being set.
    EXPECT_FALSE(prog_reserve(-1));
    mem_fail_at(1);
    EXPECT_FALSE(prog_reserve(100000));
    mem_fail_at(0);
    EXPECT_TRUE(prog_reserve(100000));
    EXPECT_GE(prog_current()->code_capacity, prog_current()->code_length + 100000);
}

// A long run of stores (an import, a paste) moves the code buffer a number
// of times that grows with the logarithm of its size, not with the size: a
// buffer grown by a fixed step made an import of megabytes quadratic.
TEST_F(ProgramTest, ALongRunOfStoresMovesTheBufferRarely) {
    // A move is recognised by the code pointer changing between two stores.
    const uint8_t *buffer = prog_current()->code;
    int moves = 0;
    for (int i = 0; i < 100000; i++) {
        ASSERT_TRUE(append(CMD_PLUS, arg_none()));
        if (prog_current()->code != buffer) moves++;
        buffer = prog_current()->code;
    }
    // 100000 steps of two bytes and the END.
    EXPECT_EQ(prog_current()->code_length, 200002);
    EXPECT_LE(moves, 30);   // a fixed step of 512 bytes: about 390
    EXPECT_EQ(prog_current()->code_capacity % PROG_CODE_GROWTH, 0);
}

// An embedded equation step owns one reference to its record: storing adds it and deleting gives
// it back. While loading is set, storing adds none, so whoever loads must count the references
// afterwards.
TEST_F(ProgramTest, EmbeddedEquationStepsHoldAReference) {
    int error_pos = -1;
    EqnRecord *rec = val_intern_equation("A+B", 3, false, &error_pos, -1);
    ASSERT_NE(rec, nullptr);
    const int slot = rec->slot;
    rec->refcount++;   // the test's own, so that the slot outlives the steps
    int refs = rec->refcount;
    ASSERT_TRUE(append(CMD_EMBEDDED_EQN, arg_num(slot)));
    EXPECT_EQ(rec->refcount, refs + 1);
    prog_set_loading(true);
    ASSERT_TRUE(append(CMD_EMBEDDED_EQN, arg_num(slot)));
    prog_set_loading(false);
    EXPECT_EQ(rec->refcount, refs + 1) << "loading counts references later";
    prog_delete_step(0);
    EXPECT_EQ(rec->refcount, refs);
    // Deletion always gives a reference back, so the one that loading skipped has to be added
    // first or the count would drop below the baseline.
    rec->refcount++;   // the loaded step's
    prog_delete_step(0);
    EXPECT_EQ(rec->refcount, refs);
    // Gives back the reference the test took for itself.
    val_release_equation_slot(slot);
}

}  // namespace
