// Pasted program listings: a corpus of lines and the steps they import to.
#include <string>
#include <vector>

#include "core/clipboard.h"
#include "core/command_table.h"
#include "core/listing_import.h"
#include "core/program.h"
#include "core/program_watch.h"
#include "core/rawprog.h"
#include "equations/eqn_data.h"
#include "numbers/value_fixture.h"

namespace {

class ListingTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        command_bind_all_handlers();
        program_watch_reset();
        prog_set_loading(false);
        ASSERT_TRUE(dir_make_roots());
        flag_set(FLAG_DECIMAL_POINT);
        flag_set(FLAG_PROGRAM_MODE);
        ASSERT_TRUE(dir_grow_programs(dir_home_dir(), 1));
        dir_home_dir()->program_count = 1;
        dir_home_dir()->programs[0].targets_cleared = 1;
        prog_set_position(ProgramPosition{dir_home_dir()->id, 0, -1});
        CommandArg none;
        ASSERT_TRUE(prog_store_step(0, CMD_END, &none, nullptr));
        prog_set_offset(-1);
    }
    void TearDown() override {
        command_reset_handlers();
        program_watch_reset();
        StorageTest::TearDown();
    }

    // One program's steps: "command kind:argument", END left out.
    static std::string steps(int program) {
        ProgramPosition saved = prog_state().pos;
        prog_set_position(ProgramPosition{dir_home_dir()->id, program, 0});
        std::string out;
        int offset = 0;
        for (int guard = 0; guard < 1000; guard++) {
            int command;
            CommandArg arg;
            const char *literal = nullptr;
            prog_fetch_step(&offset, &command, &arg, false, &literal);
            if (command == CMD_END) break;
            if (!out.empty()) out += " | ";
            out += std::to_string(command) + " " + std::to_string(arg.kind) + ":";
            switch (arg.kind) {
            case AK_NUMBER: case AK_IND_NUMBER: out += std::to_string(arg.payload.num); break;
            case AK_STACK: case AK_IND_STACK: case AK_LOCAL_LABEL: out += arg.payload.letter; break;
            case AK_NAME: case AK_IND_NAME: out += std::string(arg.payload.text, arg.length); break;
            case AK_LONG_TEXT: out += std::string(arg.payload.long_text, arg.length); break;
            case AK_LITERAL:
                if (literal == nullptr) {
                    out += std::to_string(real_to_int(arg.number));
                } else {
                    for (const char *c = literal; *c; c++) out += *c == 24 ? 'E' : *c;
                }
                break;
            default: break;
            }
        }
        prog_set_position(saved);
        return out;
    }
    static std::string import(const char *text) {
        clip_paste(text);
        return steps(dir_home_dir()->program_count - 1);
    }
};

TEST_F(ListingTest, Corpus) {
    struct { const char *text; const char *expected; } cases[] = {
        // The listing copy writes: its header line is no command.
        {"00 { 12-Byte Prgm }\n01 LBL \"AB\"\n02 2\n03 +\n04 END\n", "94 4:AB | 148 10:2 | 8 0:"},
        {"42", "148 10:42"},
        {"01 42", "148 10:42"},
        {"1.5E3", "148 10:1.5E3"},
        {"1.5e3", "148 10:1.5E3"},
        {"2_m", "498 12:m"},   // program memory keeps it as N+U
        {"0=? 05", "421 1:5"},
        {"1/X", "24 0:"},
        {"01 1/X", "24 0:"},
        {"10^X", "19 0:"},
        {"RCL 05", "34 1:5"},
        {"RCL ST X", "34 3:X"},
        {"RCL X", "34 3:X"},
        {"RCL IND 05", "34 5:5"},
        {"RCL IND ST Y", "34 6:Y"},
        {"RCL \"ABC\"", "34 4:ABC"},
        {"RCL IND \"ABC\"", "34 7:ABC"},
        {"RCL 5", ""},
        {"FIX 5", "39 1:5"},
        {"FIX 11", "39 1:11"},
        {"FIX 12", ""},
        {"GTO A", "146 9:A"},
        {"GTO IND A", "146 9:A"},
        {"GTO 12", "146 1:12"},
        {"GTO 5", ""},
        {"LBL IND 12", ""},
        {"X=NN?", "415 6:Y"},
        {"X<=NN?", "419 6:Y"},
        {"ASSIGN \"FOO\" TO 03", "166 4:FOO"},
        {"ASSIGN \"FOO\" TO 19", ""},
        {"STO 01 ; keep", "29 1:1"},
        {"STO 01 @ keep", "29 1:1"},
        {"\"A;B\"", "149 4:A;B"},
        {"\"\"", "368 0:"},
        {"\"ABC\"", "149 4:ABC"},
        {"|-\"ABC\"", "149 4:\x7F" "ABC"},
        {"+\"ABC\"", "149 4:\x7F" "ABC"},
        {"RTNERR", "353 6:X"},
        {"RTNERR 3", "353 1:3"},
        {"RTNERR 9", ""},
        {"01 1.5 E-3", "148 10:1.5E-3"},
        {"01 \xE2\x96\xB8LBL \"X\"", "94 4:X"},
        {"01 >LBL \"X\"", "94 4:X"},
        {"01ABC", ""},
        {"SIZE 0025", "52 1:25"},
        {"XSTR \"hello world\"", "395 12:hello world"},
        {"KEY 2 XEQ \"P\"", "194 4:P"},
        // XROM a,b: the step of the raw pair; a pair no command has is XROM nnnn.
        {"XROM 31,63", "443 0:"},    // A7 FF
        {"XROM 03,07", "314 1:199"},
        {"XROM 25,57", "415 6:Y"},   // A6 79: X=? IND ST Y
        {"XROM 32,00", ""},
        {"XROM 1,", ""},
        {"XROM \"FOO\"", "99 4:FOO"},
        // XROM 0x..: the bytes of a long form after its prefix.
        {"XROM 0x80", "314 4:\x80"},   // undecodable: kept as it came
        {"XROM 0xD5", "39 1:10"},       // FIX 10
        {"XROM 0x414243", "149 4:ABC"},
        {"XROM 0xa741412b42", "395 12:A+B"},   // a last XSTR chunk
        {"XROM 0xa749412b\nXROM 0xa74142", "395 12:A+B"},   // chunks join
        {"XROM 0xa749412b\nNOP\nXROM 0xa74142", "368 0: | 395 12:B"},   // a step drops the text
        {"XROM 0x4G", ""},
        {"XROM 0x414", ""},
        {"XROM 0X41", ""},
        {"XROM 0x", ""},
        {"XROM 0x4142434445464748494A4B4C4D4E4F50", ""},   // 16 bytes: too long
        {"XROM 0x4142434445464748494A4B4C4D4E4F", "149 4:ABCDEFGHIJKLMNO"},
        // Commands a program could never hold are passed over.
        {"SST", ""},
        {"BST", ""},
        {"1LINE", ""},
        {"SST\xE2\x86\x91", ""},
        {"unknownword", ""},
    };
    for (const auto &c : cases) {
        SetUp();
        EXPECT_EQ(import(c.text), c.expected) << c.text;
        TearDown();
    }
    SetUp();
}

TEST_F(ListingTest, NumbersHaveTheirValues) {
    import("01 1.5 E-3\n-2\n");
    prog_set_position(ProgramPosition{dir_home_dir()->id, 0, 0});
    int offset = 0, command;
    CommandArg arg;
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_TRUE(real_eq(arg.number, real_div(real_from_int(15), real_from_int(10000))));
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    EXPECT_TRUE(real_eq(arg.number, real_from_int(-2)));
    // The first form stops at the blank; a joined exponent must be digits.
    for (const char *text : {"1.5 E-3", "01 1.5 E-3X"}) {
        SetUp();
        import(text);
        prog_set_position(ProgramPosition{dir_home_dir()->id, 0, 0});
        offset = 0;
        prog_fetch_step(&offset, &command, &arg, false, nullptr);
        EXPECT_EQ(command, CMD_NUMBER) << text;
        EXPECT_TRUE(real_eq(arg.number, real_div(real_from_int(3), real_from_int(2)))) << text;
        TearDown();
    }
    SetUp();
}

TEST_F(ListingTest, EndStartsANewProgram) {
    clip_paste("LBL \"A\"\nEND\nLBL \"B\"\n.END.\n");
    ASSERT_EQ(dir_home_dir()->program_count, 2);
    EXPECT_EQ(steps(0), "94 4:A");
    EXPECT_EQ(steps(1), "94 4:B");
    // Another paste goes to a new program after the filled ones.
    clip_paste("NOP");
    ASSERT_EQ(dir_home_dir()->program_count, 3);
    EXPECT_EQ(steps(2), "368 0:");
}

// Equation literals reach program memory once the whole text is read, each
// after the step that came before it.
TEST_F(ListingTest, EquationLiteralsBecomeEquationSteps) {
    struct Want { int command; int kind; const char *text; bool compat; };
    struct { const char *text; std::vector<Want> steps; } cases[] = {
        {"1\n'A+B'\n2", {{148, AK_NUMBER, nullptr, false}, {491, AK_NUMBER, "A+B", false},
                          {148, AK_NUMBER, nullptr, false}}},
        {"EVAL 'A+B'", {{491, AK_IND_NUMBER, "A+B", false}}},
        {"01 EVAL `A+B`", {{491, AK_IND_NUMBER, "A+B", true}}},
        {"`A+B`", {{491, AK_NUMBER, "A+B", true}}},
        {"'A'B'", {{491, AK_NUMBER, "A'B", false}}},        // to the last quote of the line
        {"'A;B' ; note", {{491, AK_NUMBER, "A;B", false}}},   // no comment after a quote
        {"'A+B", {}},                                       // not closed: skipped
        {"'A`", {}},
        {"EVAL", {{442, AK_NONE, nullptr, false}}},
        {"'A+*'", {{CMD_XSTR, AK_LONG_TEXT, "A+*", false}}},   // the parser refuses it: its text
        {"'x'\n'y'", {{491, AK_NUMBER, "x", false}, {491, AK_NUMBER, "y", false}}},
        // An "XROM 0x" announcement makes the next XSTR line an equation.
        {"XROM 0xA776FFFFFFFF\nXSTR \"A+B\"", {{491, AK_NUMBER, "A+B", false}}},
        {"XROM 0xA77EFFFFFFFE\nXSTR \"A+B\"", {{491, AK_IND_NUMBER, "A+B", true}}},
        {"XROM 0xA776FFFFFFFF\nXROM 0xa741412b42", {{491, AK_NUMBER, "A+B", false}}},
        // ...and ends after any step.
        {"XROM 0xA776FFFFFFFF\nNOP\nXSTR \"A+B\"", {{368, AK_NONE, nullptr, false},
                                                        {CMD_XSTR, AK_LONG_TEXT, "A+B", false}}},
        {"XROM 0xA776FFFFFFFF\nEND\nXSTR \"A+B\"", {{CMD_XSTR, AK_LONG_TEXT, "A+B", false}}},
    };
    for (const auto &c : cases) {
        SetUp();
        clip_paste(c.text);
        prog_set_position(ProgramPosition{dir_home_dir()->id, dir_home_dir()->program_count - 1, 0});
        int offset = 0;
        for (const Want &w : c.steps) {
            int command;
            CommandArg arg;
            prog_fetch_step(&offset, &command, &arg, false, nullptr);
            EXPECT_EQ(command, w.command) << c.text;
            if (command != w.command) break;
            if (w.command == 148) continue;
            EXPECT_EQ(arg.kind, w.kind) << c.text;
            if (command == 491) {
                const EqnRecord *r = dir_equations_dir()->programs[arg.payload.num].equation;
                ASSERT_NE(r, nullptr) << c.text;
                EXPECT_EQ(std::string(r->text, r->text_length), w.text) << c.text;
                EXPECT_EQ(r->compat_mode, w.compat) << c.text;
            } else if (command == CMD_XSTR) {
                EXPECT_EQ(std::string(arg.payload.long_text, arg.length), w.text) << c.text;
            }
        }
        int command;
        CommandArg arg;
        prog_fetch_step(&offset, &command, &arg, false, nullptr);
        EXPECT_EQ(command, CMD_END) << c.text;
        EXPECT_EQ(rawprog_pending_equation_count(), 0) << c.text;
        TearDown();
    }
    SetUp();
}

// A program that so far holds only pending equations is not empty: the
// program after its END is a new one.
TEST_F(ListingTest, EquationsGoToTheProgramTheyWereReadIn) {
    clip_paste("NOP\nEND\n'A+B'\nEND\n'C'\n");
    ASSERT_EQ(dir_home_dir()->program_count, 3);
    EXPECT_EQ(steps(0), "368 0:");
    EXPECT_EQ(steps(1).substr(0, 6), "491 1:");
    EXPECT_EQ(steps(2).substr(0, 6), "491 1:");
    EXPECT_NE(steps(1), steps(2));
}

// A failing import shows its message, and the paste leaves it on the display.
TEST_F(ListingTest, EquationWithoutMemoryStopsTheImport) {
    // The pending equation's node is the first allocation (the empty program
    // is reused); the equations collected are dropped and the rest not read.
    mem_fail_at(1);
    clip_paste("'A+B'\nNOP\n");
    mem_fail_at(0);
    EXPECT_EQ(shown_message(), error_text(E_INSUFFICIENT_MEMORY));
    EXPECT_EQ(rawprog_pending_equation_count(), 0);
    EXPECT_EQ(steps(dir_home_dir()->program_count - 1), "");
    // A text chunk the decoder cannot keep stops it the same way.
    program_watch_reset();
    mem_fail_at(2);
    clip_paste("'C'\nXROM 0xa749414243\nNOP\n");
    mem_fail_at(0);
    EXPECT_EQ(shown_message(), error_text(E_INSUFFICIENT_MEMORY));
    EXPECT_EQ(steps(dir_home_dir()->program_count - 1), "");
}

TEST_F(ListingTest, EscapesAndTokens) {
    char text[] = "\\pi<=x\\\\|-\\sqrt";
    int n = clip_substitute_escapes(text, static_cast<int>(std::strlen(text)));
    EXPECT_EQ(std::string(text, n), std::string("\x07\x09x\\\x7F\x02"));
    int a, b;
    EXPECT_TRUE(clip_scan_token("  ab c", 0, 6, &a, &b));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 4);
    EXPECT_FALSE(clip_scan_token("ab   ", 2, 5, &a, &b));
}

TEST_F(ListingTest, HostileTextsStayBounded) {
    std::string long_line(100000, '9');
    clip_parse_program_listing(long_line.c_str());   // too long for a number: skipped
    std::string many;
    for (int i = 0; i < 2000; i++) many += "\"" + std::string(300, 'q') + "\r\n";
    clip_parse_program_listing(many.c_str());
    std::string quotes(5000, '"');
    clip_parse_program_listing(quotes.c_str());
    EXPECT_EQ(shown_message(), "");
}

TEST_F(ListingTest, LongLineWithoutMemoryStopsTheImport) {
    // The long line's work buffer is the first allocation: the import stops
    // there with the message, and the line after it is not read.
    const std::string text = std::string(400, 'A') + "\nNOP\n";
    mem_fail_at(1);
    clip_paste(text.c_str());
    mem_fail_at(0);
    EXPECT_EQ(shown_message(), error_text(E_INSUFFICIENT_MEMORY));
    EXPECT_EQ(steps(dir_home_dir()->program_count - 1), "");
}

}  // namespace
