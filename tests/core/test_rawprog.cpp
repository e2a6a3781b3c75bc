// Raw program code: byte-exact forms, round trips, the reader's rules,
// import placement, pending equations, the name list and the file entry points.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/command_table.h"
#include "core/rawprog_fixture.h"
#include "core/state.h"
#include "core/state_session_own.h"

namespace {

constexpr int STO = 29, RCL = 34, FIX = 39, SIZE = 52, INPUT = 96, XROM = 314;
constexpr int GSTO = 448, GRCL = 449, RAISE = 488, RCL_DIV = 35, RTNERR = 353;

struct EncodeCase {
    const char *what;
    int command;
    CommandArg arg;
    const char *text;
    std::vector<uint8_t> bytes;   // the step alone, without END
};

std::vector<uint8_t> with_end(std::vector<uint8_t> b) {
    b.insert(b.end(), {0xC0, 0x00, 0x0D});
    return b;
}

}  // namespace

// The encodings of single steps, byte for byte, and each read back to the same bytes.
TEST_F(RawProgTest, StepsEncodeByteForByteAndReadBack) {
    const EncodeCase cases[] = {
        {"LBL \"A\"", CMD_LBL, arg_name("A"), nullptr, bytes({0xC0, 0x00, 0xF2, 0x00, 0x41})},
        {"LBL 00", CMD_LBL, arg_num(0), nullptr, bytes({0x01})},
        {"LBL 14", CMD_LBL, arg_num(14), nullptr, bytes({0x0F})},
        {"LBL 15", CMD_LBL, arg_num(15), nullptr, bytes({0xCF, 0x0F})},
        {"LBL A", CMD_LBL, arg_letter('A', AK_LOCAL_LABEL), nullptr, bytes({0xCF, 0x66})},
        {"LBL e", CMD_LBL, arg_letter('e', AK_LOCAL_LABEL), nullptr, bytes({0xCF, 0x7F})},
        {"STO 15", STO, arg_num(15), nullptr, bytes({0x3F})},
        {"STO 16", STO, arg_num(16), nullptr, bytes({0x91, 0x10})},
        {"STO IND 16", STO, arg_num(16, AK_IND_NUMBER), nullptr, bytes({0x91, 0x90})},
        {"STO ST X", STO, arg_letter('X', AK_STACK), nullptr, bytes({0x91, 0x73})},
        {"STO IND ST L", STO, arg_letter('L', AK_IND_STACK), nullptr, bytes({0x91, 0xF4})},
        {"STO \"AB\"", STO, arg_name("AB"), nullptr, bytes({0xF3, 0x81, 0x41, 0x42})},
        {"STO IND \"AB\"", STO, arg_name("AB", AK_IND_NAME), nullptr, bytes({0xF3, 0x89, 0x41, 0x42})},
        {"RCL 03", RCL, arg_num(3), nullptr, bytes({0x23})},
        {"GTO 14", CMD_GTO, arg_num(14), nullptr, bytes({0xBF, 0x00})},
        {"GTO 15", CMD_GTO, arg_num(15), nullptr, bytes({0xD0, 0x00, 0x0F})},
        {"GTO IND 5", CMD_GTO, arg_num(5, AK_IND_NUMBER), nullptr, bytes({0xAE, 0x05})},
        {"XEQ IND 5", CMD_XEQ, arg_num(5, AK_IND_NUMBER), nullptr, bytes({0xAE, 0x85})},
        {"XEQ 07", CMD_XEQ, arg_num(7), nullptr, bytes({0xE0, 0x00, 0x07})},
        {"XEQ B", CMD_XEQ, arg_letter('B', AK_LOCAL_LABEL), nullptr, bytes({0xE0, 0x00, 0x67})},
        {"XEQ \"AB\"", CMD_XEQ, arg_name("AB"), nullptr, bytes({0x1E, 0xF2, 0x41, 0x42})},
        {"GTO \"AB\"", CMD_GTO, arg_name("AB"), nullptr, bytes({0x1D, 0xF2, 0x41, 0x42})},
        {"FIX 10", FIX, arg_num(10), nullptr, bytes({0xF1, 0xD5})},
        {"ENG 11", 41, arg_num(11), nullptr, bytes({0xF1, 0xE7})},
        {"FIX 04", FIX, arg_num(4), nullptr, bytes({0x9C, 0x04})},
        {"SIZE 1000", SIZE, arg_num(1000), nullptr, bytes({0xF3, 0xF7, 0x03, 0xE8})},
        {"INPUT IND 3", INPUT, arg_num(3, AK_IND_NUMBER), nullptr, bytes({0xF2, 0xEE, 0x83})},
        {"INPUT 3", INPUT, arg_num(3), nullptr, bytes({0xF2, 0xD0, 0x03})},
        {"1.5E-3 as typed", CMD_NUMBER, arg_real(real_from_string("1.5E-3")), "1.5E-3",
         bytes({0x11, 0x1A, 0x15, 0x1B, 0x1C, 0x13, 0x00})},
        {"-12 canonical", CMD_NUMBER, arg_real(R(-12)), nullptr, bytes({0x1C, 0x11, 0x12, 0x00})},
        {"string \"HI\"", CMD_STRING, arg_name("HI"), nullptr, bytes({0xF2, 0x48, 0x49})},
        {"ASSIGN \"AB\" TO 03", 164 + 2, arg_name("AB"), nullptr, bytes({0xF4, 0xC0, 0x41, 0x42, 0x02})},
        {"KEY 2 GTO 05", 185, arg_num(5), nullptr, bytes({0xF3, 0xE3, 0x02, 0x05})},
        {"KEY 9 XEQ \"AB\"", 201, arg_name("AB"), nullptr, bytes({0xF4, 0xC2, 0x09, 0x41, 0x42})},
        {"KEY 1 GTO IND \"AB\"", 184, arg_name("AB", AK_IND_NAME), nullptr, bytes({0xF4, 0xCB, 0x01, 0x41, 0x42})},
        {"XROM 05,01", XROM, arg_num(0x141), nullptr, bytes({0xA1, 0x41})},
        {"GTOL 300", CMD_GTOL, arg_num(300), nullptr, bytes({0xF4, 0xA7, 0x32, 0x01, 0x2C})},
        {"XEQL 2", CMD_XEQL, arg_num(2), nullptr, bytes({0xF4, 0xA7, 0x33, 0x00, 0x02})},
        {"XSTR \"AB\"", CMD_XSTR, arg_long("AB", 2), nullptr, bytes({0xF4, 0xA7, 0x41, 0x41, 0x42})},
        {"XSTR \"\"", CMD_XSTR, arg_long("", 0), nullptr, bytes({0xF2, 0xA7, 0x41})},
        {"SIN", 12, arg_none(), nullptr, bytes({0x59})},
        {"X<>Y", 2, arg_none(), nullptr, bytes({0x71})},
        {"CLLCD (pair)", 67, arg_none(), nullptr, bytes({0xA7, 0x63})},
        {"RCL÷ 05 (F2 form)", RCL_DIV, arg_num(5), nullptr, bytes({0xF2, 0xD4, 0x05})},
        {"PGMVAR 05 (F3 A7 form)", 372, arg_num(5), nullptr, bytes({0xF3, 0xA7, 0x30, 0x05})},
        {"N+U 2_m", CMD_NUMBER, arg_real(R(2)), "2_m",
         bytes({0xA6, 0xF7, 0x12, 0x00, 0xF3, 0xA7, 0x41, 0x6D})},
    };
    for (const EncodeCase &c : cases) {
        SCOPED_TRACE(c.what);
        int p = new_program();
        ASSERT_TRUE(append(c.command, c.arg, c.text));
        const std::vector<uint8_t> out = export_program(p);
        EXPECT_EQ(hex(out), hex(with_end(c.bytes)));
        // Read back into a program of its own and written again: the same bytes.
        int before = home.program_count;
        import(out);
        ASSERT_EQ(home.program_count, before + 1);
        EXPECT_EQ(hex(export_program(before)), hex(out));
    }
}

TEST_F(RawProgTest, ThirtyCharacterXstrIsThreeChunks) {
    const char *text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    ASSERT_TRUE(append(CMD_XSTR, arg_long(text, 30)));
    std::vector<uint8_t> out = export_program(0);
    std::vector<uint8_t> want = {0xFF, 0xA7, 'I'};
    want.insert(want.end(), text, text + 13);
    want.insert(want.end(), {0xFF, 0xA7, 'I'});
    want.insert(want.end(), text + 13, text + 26);
    want.insert(want.end(), {0xF6, 0xA7, 'A'});
    want.insert(want.end(), text + 26, text + 30);
    EXPECT_EQ(hex(out), hex(with_end(want)));
    import(out);
    auto s = steps(1);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(std::string(s[0].arg.payload.long_text, s[0].arg.length), text);
}

// Decoding rules that have no encoder counterpart.
TEST_F(RawProgTest, ReaderRules) {
    // 1B 13 00: "E3" means 1E3.
    import(bytes({0x1B, 0x13, 0x00}));
    auto s = steps(0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].command, CMD_NUMBER);
    EXPECT_TRUE(real_eq(s[0].arg.number, R(1000)));
    // A6 79-7E: the comparisons with IND ST Y, in the order = ≠ < ≤ > ≥.
    CommandArg a;
    EXPECT_EQ(rawprog_find_opcode(0xA6, 0x7C, &a), 419);
    EXPECT_EQ(a.kind, AK_IND_STACK);
    EXPECT_EQ(a.payload.letter, 'Y');
    EXPECT_EQ(rawprog_find_opcode(0xA6, 0x7D, &a), 418);
    // The hidden DROP has no pair of its own; a pair that names nothing is XROM.
    EXPECT_EQ(rawprog_find_opcode(0xA0, 0x00, &a), XROM);
    EXPECT_EQ(a.payload.num, 0);
    // Argument bytes: local labels only for the label commands.
    EXPECT_EQ(rawprog_decode_arg(CMD_GTO, 0x66).kind, AK_LOCAL_LABEL);
    EXPECT_EQ(rawprog_decode_arg(STO, 0x66).kind, AK_NUMBER);
    EXPECT_EQ(rawprog_decode_arg(STO, 0x66).payload.num, 0x66);
    EXPECT_EQ(rawprog_decode_arg(CMD_GTO, 0xE6).kind, AK_IND_NUMBER);
    EXPECT_EQ(rawprog_decode_arg(STO, 0xF2).kind, AK_IND_STACK);
}

TEST_F(RawProgTest, UnknownFormsStayXromAndWriteTheSameBytes) {
    const std::vector<uint8_t> inputs[] = {
        bytes({0xA0, 0x01}),                     // a pair that names nothing
        bytes({0xA7, 0x00}),
        bytes({0xF1, 0x99}),                     // F1 with an unknown second byte
        bytes({0xF3, 0xD5, 0x41, 0x42}),         // SCI "name": undecodable
        bytes({0xF3, 0xA7, 0x32, 0x00}),         // GTOL with a short prefix
        bytes({0xF3, 0xA7, 0x69, 0x01}),         // A7 then an undecodable code
        bytes({0xF2, 0xA7, 0xA6}),               // GTO with an empty name
    };
    for (const auto &in : inputs) {
        SCOPED_TRACE(hex(in));
        import(with_end(in));
        const int p = home.program_count - 1;   // the empty last program took it
        auto s = steps(p);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].command, XROM);
        EXPECT_EQ(hex(export_program(p)), hex(with_end(in)));
        new_program();
    }
}

// Bytes claimed by two forms: the form that the keyboard makes wins; a name
// and an argument-byte form sharing a byte are told apart by the prefix.
TEST_F(RawProgTest, SharedSecondBytesKeepTheTypedForms) {
    struct Case {
        const char *what;
        int command;
        CommandArg arg;
    } cases[] = {
        {"GSTO \"AB\"", GSTO, arg_name("AB")},
        {"RAISE IND \"AB\"", RAISE, arg_name("AB", AK_IND_NAME)},
        {"RAISE 05", RAISE, arg_num(5)},
        {"GRCL IND \"AB\"", GRCL, arg_name("AB", AK_IND_NAME)},
        {"FIX IND \"AB\"", FIX, arg_name("AB", AK_IND_NAME)},
        {"RCL÷ 05", RCL_DIV, arg_num(5)},
        {"RTNERR 03", RTNERR, arg_num(3)},
        {"SF IND \"AB\"", 82, arg_name("AB", AK_IND_NAME)},
        {"VARMENU IND 04", 111, arg_num(4, AK_IND_NUMBER)},
        {"CLP \"AB\"", 61, arg_name("AB")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int p = new_program();
        ASSERT_TRUE(append(c.command, c.arg));
        int before = home.program_count;
        import(export_program(p));
        auto s = steps(before);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].command, c.command);
        EXPECT_EQ(s[0].arg.kind, c.arg.kind);
    }
    // The byte format cannot tell these apart: GSTO IND "name" reads as
    // RAISE IND "name", a one-character GRCL IND as RAISE with a byte.
    int p = new_program();
    ASSERT_TRUE(append(GSTO, arg_name("AB", AK_IND_NAME)));
    int before = home.program_count;
    import(export_program(p));
    EXPECT_EQ(steps(before)[0].command, RAISE);
}

// Every command with every argument it can be given: whatever is written
// reads back as the same step.
TEST_F(RawProgTest, EveryWrittenStepReadsBackAsItself) {
    const CommandArg args[] = {
        arg_none(), arg_num(0), arg_num(5), arg_num(99), arg_num(5, AK_IND_NUMBER),
        arg_num(120, AK_IND_NUMBER), arg_letter('X', AK_STACK), arg_letter('T', AK_IND_STACK),
        arg_name("AB"), arg_name("ABCDEFG", AK_IND_NAME), arg_letter('C', AK_LOCAL_LABEL),
        arg_letter('a', AK_LOCAL_LABEL),
    };
    int written = 0;
    for (int c = 0; c < CMD_COUNT; c++) {
        if (c == CMD_NUMBER || c == CMD_XSTR || c == CMD_N_PLUS_U || c == CMD_EMBEDDED_EQN) continue;
        for (const CommandArg &a : args) {
            // Known to be lost by the byte format (see SharedSecondBytesKeepTheTypedForms).
            if (c == GSTO && a.kind == AK_IND_NAME) continue;
            // XROM keeps what was read; made up here it may name a command.
            if (c == XROM) continue;
            // Direct names of commands that take a digit count or a count:
            // no entry path makes them, and their bytes belong to other forms.
            if (a.kind == AK_NAME && (c == 40 || c == 41 || c == 109 || c == RTNERR || c == RAISE ||
                                      (c >= 361 && c <= 367)))
                continue;
            program_watch_reset();
            for (int i = 0; i < home.program_capacity; i++) mem_free(home.programs[i].code);
            mem_free(home.programs);
            mem_free(home.labels);
            home = Directory{};
            home.id = 2;   // still registered under id 2 by the fixture
            dir_set_current(&home);
            new_program();
            if (!append(c, a)) continue;
            std::vector<uint8_t> out = export_program(0);
            if (out.size() == 3) continue;   // not written
            written++;
            import(out);
            SCOPED_TRACE(std::to_string(c) + " kind " + std::to_string(a.kind) + ": " + hex(out));
            auto s = steps(1);
            ASSERT_EQ(s.size(), 1u);
            EXPECT_EQ(s[0].command, c);
            EXPECT_EQ(s[0].arg.kind, a.kind);
            EXPECT_EQ(hex(export_program(1)), hex(out));
        }
    }
    EXPECT_GT(written, 1000);
}

TEST_F(RawProgTest, ArgumentsWithoutAnArgumentByteAreNotWritten) {
    // Numbers that would read back as stack registers or local labels,
    // names too long for their prefix, stack letters outside T Z Y X L.
    ASSERT_TRUE(append(STO, arg_num(112)));
    ASSERT_TRUE(append(STO, arg_num(200)));
    ASSERT_TRUE(append(CMD_GTO, arg_num(102)));
    ASSERT_TRUE(append(STO, arg_letter('Q', AK_STACK)));
    ASSERT_TRUE(append(CMD_LBL, arg_letter('K', AK_LOCAL_LABEL)));
    ASSERT_TRUE(append(STO, arg_num(20)));
    EXPECT_EQ(hex(export_program(0)), hex(with_end(bytes({0x91, 0x14}))));
    // The size counts one argument byte for each step left out.
    EXPECT_EQ(rawprog_program_size(0), (2 + 2 + 3 + 2 + 2) + 2);
}

TEST_F(RawProgTest, ProgramSizeCountsEquationTextsAndLeavesOutEnd) {
    ASSERT_TRUE(append(12, arg_none()));
    ASSERT_TRUE(append(CMD_XSTR, arg_long("ABCDEFGHIJKLMNOP", 16)));
    EXPECT_EQ(rawprog_program_size(0), 1 + (3 + 13) + (3 + 3));
    EXPECT_EQ(static_cast<int>(export_program(0).size()), rawprog_program_size(0) + 3);
}

TEST_F(RawProgTest, ImportPlacement) {
    // An empty last program takes the first imported program.
    import(bytes({0x59, 0xC0, 0x00, 0x0D, 0x5A}));
    ASSERT_EQ(home.program_count, 2);
    EXPECT_EQ(steps(0).size(), 1u);
    // The last program had no END: its step is still read.
    ASSERT_EQ(steps(1).size(), 1u);
    EXPECT_EQ(steps(1)[0].command, 13);
    // A non-empty last program is kept and a new one started.
    import(bytes({0x5B}));
    ASSERT_EQ(home.program_count, 3);
    EXPECT_EQ(steps(1).size(), 1u);
    EXPECT_EQ(steps(2)[0].command, 14);
    // count stops after that many ENDs.
    import(bytes({0x59, 0xC0, 0x00, 0x0D, 0x5A, 0xC0, 0x00, 0x0D}), 1);
    EXPECT_EQ(home.program_count, 4);
}

TEST_F(RawProgTest, EndOfStreamInsideAStepKeepsWhatCameBefore) {
    const std::vector<uint8_t> cuts[] = {
        bytes({0x59, 0x91}), bytes({0x59, 0xF3, 0x81}), bytes({0x59, 0xC0, 0x00}),
        bytes({0x59, 0x11, 0x12}), bytes({0x59, 0xD0, 0x00}), bytes({0x59, 0xFF, 0xA7, 'I', 'A'}),
    };
    for (const auto &in : cuts) {
        SCOPED_TRACE(hex(in));
        int before = home.program_count;
        import(in);
        auto s = steps(home.program_count - 1);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].command, 12);
        EXPECT_GE(home.program_count, before);
        new_program();
    }
}

TEST_F(RawProgTest, HostileNamesAndRunsAreBounded) {
    // LBL with a 14-byte name: cut to the 7 bytes a label holds.
    std::vector<uint8_t> label = {0xC0, 0x00, 0xFF, 0x00};
    for (int i = 0; i < 14; i++) label.push_back('A' + i);
    // A digit run of 300 bytes: read whole, stored as 0, the next step intact.
    std::vector<uint8_t> run(300, 0x11);
    run.push_back(0x59);
    std::vector<uint8_t> in = label;
    in.insert(in.end(), run.begin(), run.end());
    import(in);
    auto s = steps(0);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].command, CMD_LBL);
    EXPECT_EQ(std::string(s[0].arg.payload.text, s[0].arg.length), "ABCDEFG");
    EXPECT_EQ(s[1].command, CMD_NUMBER);
    EXPECT_TRUE(real_iszero(s[1].arg.number));
    EXPECT_EQ(s[2].command, 12);
    // An XSTR chain longer than a step holds is cut at 65535 bytes.
    std::vector<uint8_t> chain;
    for (int i = 0; i < 6000; i++) {
        chain.insert(chain.end(), {0xFF, 0xA7, 'I'});
        chain.insert(chain.end(), 13, 'x');
    }
    chain.insert(chain.end(), {0xF3, 0xA7, 'A', 'y'});
    new_program();
    import(chain);
    auto x = steps(home.program_count - 1);
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0].arg.length, 65535);
}

TEST_F(RawProgTest, EquationsArriveAfterTheWholeFile) {
    auto announce = [](std::vector<uint8_t> *b, uint8_t form, int32_t id) {
        b->insert(b->end(), {0xF6, 0xA7, form});
        for (int s = 24; s >= 0; s -= 8) b->push_back(static_cast<uint8_t>(static_cast<uint32_t>(id) >> s));
    };
    std::vector<uint8_t> in = {0x59};
    announce(&in, 0x76, -1);
    in.insert(in.end(), {0xF5, 0xA7, 'A', 'A', '+', 'B'});
    in.push_back(0x5A);
    announce(&in, 0x7E, -2);
    in.insert(in.end(), {0xF4, 0xA7, 'A', '+', '+'});   // no operand: the parser refuses it
    announce(&in, 0x76, 3);                             // a slot means nothing in a raw file
    in.insert(in.end(), {0xC0, 0x00, 0x0D});
    import(in);
    auto s = steps(0);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].command, 12);
    EXPECT_EQ(s[1].command, CMD_EMBEDDED_EQN);
    EXPECT_EQ(s[1].arg.kind, AK_NUMBER);
    EXPECT_EQ(s[2].command, 13);
    EXPECT_EQ(s[3].command, CMD_XSTR);
    EXPECT_EQ(std::string(s[3].arg.payload.long_text, s[3].arg.length), "++");
    EXPECT_EQ(s[4].command, CMD_XSTR);
    EXPECT_EQ(std::string(s[4].arg.payload.long_text, s[4].arg.length), "<Missing Equation>");
    EXPECT_EQ(rawprog_pending_equation_count(), 0);
    // Written again: the equation goes out with its text.
    std::vector<uint8_t> out = export_program(0);
    std::vector<uint8_t> eq = {0xF6, 0xA7, 0x76, 0xFF, 0xFF, 0xFF, 0xFF, 0xF5, 0xA7, 'A', 'A', '+', 'B'};
    EXPECT_NE(std::search(out.begin(), out.end(), eq.begin(), eq.end()), out.end()) << hex(out);
    // A state save writes the slot alone.
    state_session_own().saving = true;
    std::vector<uint8_t> saved = export_program(0);
    state_session_own().saving = false;
    std::vector<uint8_t> slot = {0xF6, 0xA7, 0x76, 0, 0, 0, static_cast<uint8_t>(s[1].arg.payload.num), 0x5A};
    EXPECT_NE(std::search(saved.begin(), saved.end(), slot.begin(), slot.end()), saved.end()) << hex(saved);
}

TEST_F(RawProgTest, PrintFlagsAreClearedWhileImportingAndRestored) {
    flag_set(FLAG_PRINTER);
    flag_set(FLAG_PRINT_TRACE);
    flag_set(FLAG_PRINT_STACK);
    import(bytes({0x59, 0x5A}));
    EXPECT_TRUE(host_double_printed.empty());
    EXPECT_EQ(flag_byte(FLAG_PRINT_TRACE), 1);
    EXPECT_EQ(flag_byte(FLAG_PRINT_STACK), 1);
}

TEST_F(RawProgTest, NumberTexts) {
    struct Case {
        const char *text;
        bool converts;
        const char *value;   // expected, through real_from_string
    } cases[] = {
        {"1.5E-3", true, "0.0015"}, {"E3", true, "1000"}, {"-E2", true, "-100"},
        {"12E", true, "12"}, {"E", true, "1"}, {"-", false, nullptr}, {".", false, nullptr},
        {"1.2.3", false, nullptr}, {"1E2E3", false, nullptr}, {"1E2.5", false, nullptr},
        {"1-2", false, nullptr}, {"0.000", true, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CalcReal v = R(7);
        EXPECT_EQ(rawprog_number_text_to_real(c.text, &v), c.converts);
        if (c.converts) EXPECT_TRUE(real_eq(v, real_from_string(c.value)));
        else EXPECT_TRUE(real_eq(v, R(7)));
    }
    CalcReal v;
    ASSERT_TRUE(rawprog_number_text_to_real("1E999999", &v));
    EXPECT_TRUE(real_same_bits(v, REAL_NAN_TOO_LARGE));
    ASSERT_TRUE(rawprog_number_text_to_real("1E-999999", &v));
    EXPECT_TRUE(real_same_bits(v, REAL_NAN_TOO_SMALL));
    ASSERT_TRUE(rawprog_number_text_to_real("0E-999999", &v));
    EXPECT_TRUE(real_iszero(v));
    EXPECT_TRUE(rawprog_is_number_text("0.00E5"));
    EXPECT_FALSE(rawprog_is_number_text("0.01"));
}

TEST_F(RawProgTest, NameListHasOneEntryPerProgram) {
    ASSERT_TRUE(append(CMD_LBL, arg_name("AB")));
    ASSERT_TRUE(append(CMD_LBL, arg_name("C")));
    new_program();
    ASSERT_TRUE(append(12, arg_none()));
    new_program();
    char *names = rawprog_list_names();
    ASSERT_NE(names, nullptr);
    const unsigned char *u = reinterpret_cast<const unsigned char *>(names);
    EXPECT_EQ(u[0] << 24 | u[1] << 16 | u[2] << 8 | u[3], 3);
    const char *p = names + 4;
    EXPECT_STREQ(p, "\"AB\" \"C\"");
    p += std::strlen(p) + 1;
    EXPECT_STREQ(p, "END");
    p += std::strlen(p) + 1;
    EXPECT_STREQ(p, ".END.");
    rawprog_free_names(names);
}

TEST_F(RawProgTest, FilesAndTheirFailures) {
    ASSERT_TRUE(append(CMD_LBL, arg_name("A")));
    char path[] = "/tmp/vornak_rawprog_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    int index = 0;
    EXPECT_TRUE(rawprog_export(1, &index, path));
    rawprog_import(0, path);
    EXPECT_EQ(home.program_count, 2);
    EXPECT_EQ(hex(export_program(1)), hex(export_program(0)));
    std::remove(path);
    EXPECT_TRUE(host_double_messages.empty());

    EXPECT_FALSE(rawprog_export(1, &index, "/nonexistent-dir/x.raw"));
    rawprog_import(0, "/nonexistent-dir/x.raw");
    ASSERT_EQ(host_double_messages.size(), 2u);
    EXPECT_EQ(host_double_messages[0].rfind("Could not open \"/nonexistent-dir/x.raw\" for writing: ", 0), 0u);
    EXPECT_EQ(host_double_messages[1].rfind("Could not open \"/nonexistent-dir/x.raw\" for reading: ", 0), 0u);
    EXPECT_EQ(home.program_count, 2);

    // A write error ends the program; the next is still attempted.
    MemorySink s;
    s.fail_after = 2;
    RawSink k = s.sink();
    int both[2] = {0, 1};
    EXPECT_FALSE(rawprog_export_to(&k, 2, both));
    // /dev/full takes the open and fails the writes.
    if (FILE *f = std::fopen("/dev/full", "wb")) {
        std::fclose(f);
        host_double_messages.clear();
        EXPECT_FALSE(rawprog_export(1, &index, "/dev/full"));
        ASSERT_EQ(host_double_messages.size(), 1u);
        EXPECT_EQ(host_double_messages[0], "An error occurred during program export.");
    }
}

// Fixture files written byte by byte (tools/gen_raw_fixtures.py): each reads
// in and writes out identically.
TEST_F(RawProgTest, FixtureFilesRoundTrip) {
    for (const char *name : {"edge_cases.raw", "three_programs.raw"}) {
        SCOPED_TRACE(name);
        std::string path = std::string(VORNAK_TEST_DATA) + "/raw/" + name;
        FILE *f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> file;
        int c;
        while ((c = std::fgetc(f)) != EOF) file.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
        int before = home.program_count;
        rawprog_import(0, path.c_str());
        EXPECT_TRUE(host_double_messages.empty());
        std::vector<int> imported;
        for (int i = before - 1; i < home.program_count; i++) imported.push_back(i);
        MemorySink s;
        RawSink k = s.sink();
        EXPECT_TRUE(rawprog_export_to(&k, static_cast<int>(imported.size()), imported.data()));
        EXPECT_EQ(hex(s.bytes), hex(file));
        new_program();
    }
}

// A state load: a new program at once, equations by slot when the slot holds
// one, and old files' texts with the caret codes swapped back.
TEST_F(RawProgTest, StateLoadReadsSlotsAndSwapsCarets) {
    int error_pos;
    EqnRecord *r = val_intern_equation("A+B", 3, false, &error_pos, -1);
    ASSERT_NE(r, nullptr);
    r->refcount = 1;
    const uint8_t slot = static_cast<uint8_t>(r->slot);
    MemorySource src;
    src.bytes = {0xF6, 0xA7, 0x7E, 0, 0, 0, slot, 0xF6, 0xA7, 0x76, 0, 0, 0, 99, 0xF2, 0x41, 0x1E};
    RawSource source = src.source();
    prog_set_loading(true);
    EXPECT_TRUE(rawprog_import_from(&source, 0, true));
    prog_set_loading(false);
    ASSERT_EQ(home.program_count, 2);   // the empty program is kept
    auto s = steps(1);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].command, CMD_EMBEDDED_EQN);
    EXPECT_EQ(s[0].arg.kind, AK_IND_NUMBER);
    EXPECT_EQ(s[0].arg.payload.num, r->slot);
    EXPECT_EQ(s[1].command, CMD_XSTR);   // slot 99 holds nothing
    EXPECT_EQ(s[2].command, CMD_STRING);
    EXPECT_EQ(s[2].arg.payload.text[1], 94);
}

// Allocation n fails, for every n: the import ends early or completes, and
// nothing is left behind (the fixture counts the blocks).
TEST_F(RawProgTest, FailedAllocationsEndTheImportCleanly) {
    const std::vector<uint8_t> in = {0x59, 0xF6, 0xA7, 0x76, 0xFF, 0xFF, 0xFF, 0xFF, 0xF5, 0xA7, 'A', 'A', '+',
                                     'B', 0xFF, 0xA7, 'I', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x',
                                     'x', 'x', 'x', 0xF3, 0xA7, 'A', 'y', 0xC0, 0x00, 0x0D, 0x5A, 0xC0, 0x00,
                                     0x0D};
    for (long n = 1; n < 40; n++) {
        mem_fail_at(n);
        import(in);
        mem_fail_at(0);
        EXPECT_EQ(rawprog_pending_equation_count(), 0);
        char *names = rawprog_list_names();
        rawprog_free_names(names);
    }
}

// Importing many global labels leaves one correct label table behind (the
// table is rebuilt once at the end, not after every label).
namespace {
TEST_F(RawProgTest, ImportOfManyLabelsBuildsTheWholeTable) {
    const int n = 3000;
    char name[8];
    for (int i = 0; i < n; i++) {
        std::snprintf(name, sizeof name, "L%d", i);
        ASSERT_TRUE(append(CMD_LBL, arg_name(name)));
    }
    std::vector<uint8_t> out = export_program(0);
    import(out);
    ASSERT_EQ(home.program_count, 2);
    int globals = 0;
    for (int i = 0; i < home.label_count; i++) {
        const LabelEntry *l = prog_label_at(&home, i);
        if (l->length > 0 && l->program == 1) globals++;
    }
    EXPECT_EQ(globals, n);
    EXPECT_FALSE(prog_state().defer_labels);
}
}  // namespace
