// The program lines each node class compiles to, label resolution, the
// shared check subroutine, the line map the store fills, and what happens
// when program memory refuses a line.
#include "eqn_program_fixture.h"

namespace {

struct ListingCase {
    const char *text;
    const char *lines;   // FSTART and END left out
};

void check_listings(const ListingCase *cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        int pos = 99;
        EquationValue *v = val_new_equation(cases[i].text, static_cast<int>(std::strlen(cases[i].text)), false, &pos);
        ASSERT_NE(v, nullptr) << cases[i].text << " fails at " << pos;
        const std::string expected = std::string("FSTART; ") + cases[i].lines + "; END";
        EXPECT_EQ(eqn_joined(eqn_listing(v->eqn->slot)), expected) << cases[i].text;
        val_free(v);
    }
}

TEST_F(EqnProgramTest, OperatorsLiteralsAndReferences) {
    const ListingCase cases[] = {
        {"A-B", "RCL \"A\"; RCL \"B\"; -"},
        {"A=B+1", "RCL \"A\"; RCL \"B\"; 1; +; -"},   // the equation's value is A-(B+1)
        {"A*B/C^2", "RCL \"A\"; RCL \"B\"; *; RCL \"C\"; 2; Y^X; /"},
        {"-A", "RCL \"A\"; +/-"},
        {"2_\"m\"", "2_m"},                            // N+U, the number and XSTR make one line
        {"A_\"m\"", "RCL \"A\"; XSTR \"m\"; ->UNIT"},
        {"UNIT(A:\"km/h\")", "RCL \"A\"; XSTR \"km/h\"; ->UNIT"},
        {"ITEM(M:2:3)", "XSTR \"M\"; 2; 3; GETITEM"},
        {"ITEM(M:2)", "XSTR \"M\"; 2; GETITEM"},
        {"\"AB\"", "XSTR \"AB\""},
        {"LONGNAME1+1", "RCL \"LONGNAM\"; 1; +"},      // a name argument keeps 7 bytes
        {"BADD(A:B)+BSUB(A:B)", "RCL \"A\"; RCL \"B\"; BASE+; RCL \"A\"; RCL \"B\"; BASE-; +"},
        {"BMUL(A:B)-BDIV(A:B)", "RCL \"A\"; RCL \"B\"; BASE*; RCL \"A\"; RCL \"B\"; BASE/; -"},
        {"BXOR(A:B)", "RCL \"A\"; RCL \"B\"; XOR"},
        {"DATE(D:3)", "RCL \"D\"; 3; DATE+"},
        {"HMSADD(A:B)-HMSSUB(A:B)", "RCL \"A\"; RCL \"B\"; HMS+; RCL \"A\"; RCL \"B\"; HMS-; -"},
        {"DDAYS(A:B:1)", "RCL \"A\"; RCL \"B\"; 1; DDAYSC"},
        {"IF(A=B AND A<>B OR NOT A<B:1:0)",
         "RCL \"A\"; RCL \"B\"; =; RCL \"A\"; RCL \"B\"; !=; &&; RCL \"A\"; RCL \"B\"; <; !; ||; IF?; GTOL 18; 0; "
         "GTOL 19; 1"},
        {"IF(A<=B XOR A>=B:1:0)",
         "RCL \"A\"; RCL \"B\"; <=; RCL \"A\"; RCL \"B\"; >=; \x1e\x1e; IF?; GTOL 13; 0; GTOL 14; 1"},
        {"IF(A>B:1:0)", "RCL \"A\"; RCL \"B\"; >; IF?; GTOL 09; 0; GTOL 10; 1"},
        {"SIN(X)+LNP1(X)", "RCL \"X\"; SIN; RCL \"X\"; LN1+X; +"},
        {"FACT(N)", "RCL \"N\"; N!"},
        {"PV(N:I:P:F:12:0)", "RCL \"N\"; RCL \"I\"; RCL \"P\"; RCL \"F\"; 12; 0; $PV"},
    };
    check_listings(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(EqnProgramTest, StructureAndControl) {
    const ListingCase cases[] = {
        // IF: the else-branch first; a true condition jumps over it
        {"IF(C>0:X:Y)", "RCL \"C\"; 0; >; IF?; GTOL 09; RCL \"Y\"; GTOL 10; RCL \"X\""},
        // INT: IP, then one less for a negative non-integer, in the result's unit
        {"INT(X)", "RCL \"X\"; IP; X=? ST L; GTOL 17; 0<? ST L; GTOL 17; UNIT?; GTOL 13; 1; -; GTOL 17; 1; "
                   "RCL ST Y; ->UNIT; -"},
        // FOR with BREAK and CONTINUE: labels B, C, E, T in that order
        {"FOR(I:I<3:I+1:IF(I=2:BREAK:I):CONTINUE)",
         "RCL \"I\"; GTOL 21; RCL \"I\"; 2; =; IF?; GTOL 11; RCL \"I\"; GTOL 12; GTOL 26; X<>Y; DROP; GTOL 17; "
         "X<>Y; DROP; RCL \"I\"; 1; +; DROP; RCL \"I\"; 3; <; IF?; GTOL 04"},
        {"{}", "NEWLIST"},
        {"{1:2:3}", "1; 2; 3; 3; ->LIST"},
        {"[1:2:3]", "XEQL 04; RTN; 1; 3; NEWMAT; LSTO \"_TMPMAT\"; DROP; INDEX \"_TMPMAT\"; 1; STOEL; DROP; J+; "
                    "2; STOEL; DROP; J+; 3; STOEL; DROP; RCL \"_TMPMAT\"; TRANS"},
        // row switches: p = 1 one J+, p = 2 two, p = 3 STOIJ to row k+2
        {"[[1:2:3]:[4]]", "XEQL 04; RTN; 2; 3; NEWMAT; LSTO \"_TMPMAT\"; DROP; INDEX \"_TMPMAT\"; 1; STOEL; DROP; "
                          "J+; 2; STOEL; DROP; J+; 3; STOEL; DROP; J+; 4; STOEL; DROP; RCL \"_TMPMAT\""},
        {"[[1]:[2:3]]", "XEQL 04; RTN; 2; 2; NEWMAT; LSTO \"_TMPMAT\"; DROP; INDEX \"_TMPMAT\"; 1; STOEL; DROP; "
                        "J+; J+; 2; STOEL; DROP; J+; 3; STOEL; DROP; RCL \"_TMPMAT\""},
        {"[[1]:[2]:[3:4:5]]",
         "XEQL 04; RTN; 3; 3; NEWMAT; LSTO \"_TMPMAT\"; DROP; INDEX \"_TMPMAT\"; 1; STOEL; DROP; 2; 1; STOIJ; "
         "DROPN 2; 2; STOEL; DROP; 3; 1; STOIJ; DROPN 2; 3; STOEL; DROP; J+; 4; STOEL; DROP; J+; 5; STOEL; DROP; "
         "RCL \"_TMPMAT\""},
        // two literals: two bodies, each after its own RTN
        {"[1]+[2]", "XEQL 06; XEQL 18; +; RTN; 1; 1; NEWMAT; LSTO \"_TMPMAT\"; DROP; INDEX \"_TMPMAT\"; 1; STOEL; "
                    "DROP; RCL \"_TMPMAT\"; TRANS; RTN; 1; 1; NEWMAT; LSTO \"_TMPMAT\"; DROP; INDEX \"_TMPMAT\"; 2; "
                    "STOEL; DROP; RCL \"_TMPMAT\"; TRANS"},
        // a label right after a unit literal: the line after the merged step
        {"IF(X>0:2_\"m\":3)", "RCL \"X\"; 0; >; IF?; GTOL 09; 3; GTOL 10; 2_m"},
        // a header adds no lines of its own
        {"F(A:B):A+B", "RCL \"A\"; RCL \"B\"; +"},
    };
    check_listings(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(EqnProgramTest, FormsOnlyIsolationBuilds) {
    struct Case {
        Evaluator *tree;
        const char *lines;
    };
    Case cases[] = {
        {new Difference(1, new Variable(0, "A"), new Variable(2, "B"), true), "RCL \"A\"; RCL \"B\"; X<>Y; -"},
        {new Quotient(1, new Variable(0, "A"), new Variable(2, "B"), true), "RCL \"A\"; RCL \"B\"; X<>Y; /"},
        {new Hmssub(1, new Variable(0, "A"), new Variable(2, "B"), true), "RCL \"A\"; RCL \"B\"; X<>Y; HMS-"},
        {new Bsub(1, new Variable(0, "A"), new Variable(2, "B"), true), "RCL \"A\"; RCL \"B\"; X<>Y; BASE-"},
        {new Unit(1, new Variable(0, "A"), new String(2, "m"), true),
         "RCL \"A\"; 1; XSTR \"m\"; ->UNIT; /; UBASE; UNIT?; RAISE 5"},
        {new Abort(0), "RAISE 5"},
    };
    for (Case &c : cases) {
        EXPECT_EQ(listing_of_tree(c.tree), std::string("FSTART; ") + c.lines + "; END");
        delete c.tree;
    }
}

TEST_F(EqnProgramTest, OneSharedCheckSubroutine) {
    CodeGenContext ctx;
    gen_init_context(&ctx);
    gen_emit_real_check(&ctx, 3);
    gen_emit_real_check(&ctx, 7);
    const int slot = dir_alloc_equation_program();
    EqnLineMap map;
    eqn_init_codemap(&map);
    ASSERT_TRUE(gen_store_program(&ctx, slot, &map));
    EXPECT_EQ(eqn_joined(eqn_listing(slot)),
              "FSTART; XEQL 05; XEQL 05; RTN; REAL?; GTOL 08; RTNERR 4; X<>Y; REAL?; GTOL 13; X<>Y; RTNERR 4; "
              "X<>Y; END");
    // the calls carry their node's position, the subroutine none
    const int32_t expected[] = {-1, 0, 3, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0};
    for (int line = 0; line < 16; line++) EXPECT_EQ(eqn_find_text_pos(&map, line), expected[line]) << line;
    eqn_free_codemap(&map);
    ProgramEntry &e = dir_equations_dir()->programs[slot];
    mem_free(e.code);
    e = dir_program_empty();
}

// Every one-command built-in resolves its command name.
TEST_F(EqnProgramTest, EveryOneCommandBuiltinCompiles) {
    const char *names[] = {"SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN", "SINH", "COSH", "TANH", "ASINH",
                           "ACOSH", "ATANH", "DEG", "RAD", "LN", "LNP1", "LOG", "EXP", "EXPM1", "ALOG",
                           "SQRT", "SQ", "INV", "HMS", "HRS", "DEC", "OCT", "BNOT", "BNEG", "STOP",
                           "FCSTX", "FCSTY", "ABS", "FACT", "GAMMA", "IP", "FP", "INVRT", "DET", "TRANS",
                           "UVEC", "FNRM", "RNRM", "RSUM", "TYPE?", "UBASE", "UVAL", "LENGTH", "REV",
                           "S\x0fN", "N\x0fS", "NN\x0fS", "C\x0fN", "N\x0f" "C"};
    for (const char *n : names) {
        const std::string text = std::string(n) + "(X)";
        const std::string l = listing(text);
        EXPECT_EQ(l.substr(0, 17), "FSTART; RCL \"X\"; ") << text << ": " << l;
    }
}

// Memory refused at any step of a compilation, program memory included:
// no equation at all, never a program cut short, and nothing leaked.
TEST_F(EqnProgramTest, RefusedProgramMemoryFailsTheWholeEquation) {
    const std::string text = "IF(X>0:[[1:2]:[3:4]]:2_\"m\")+ITEM(M:1)";
    const std::string whole = listing(text);
    ASSERT_NE(whole.substr(0, 3), "ERR");
    for (long n = 1;; n++) {
        const long live = mem_live_blocks();
        mem_fail_at(n);
        int pos = 99;
        EquationValue *v = make(text, false, &pos);
        mem_fail_at(0);
        if (v != nullptr) {
            EXPECT_EQ(eqn_joined(eqn_listing(v->eqn->slot)), whole);
            val_free(v);
            EXPECT_EQ(mem_live_blocks(), live);
            break;
        }
        EXPECT_EQ(pos, -1) << n;
        EXPECT_EQ(mem_live_blocks(), live) << n;
        for (int i = 0; i < dir_equations_dir()->program_count; i++)
            EXPECT_EQ(dir_equations_dir()->programs[i].code, nullptr) << n;
        ASSERT_LT(n, 500);
    }
}

TEST_F(EqnProgramTest, StoreKeepsFlagsAndPosition) {
    flag_set(FLAG_PROGRAM_MODE);
    flag_set(FLAG_PRINTER);
    flag_set(FLAG_PRINT_TRACE);
    prog_set_position(ProgramPosition{2, 5, 17});
    EXPECT_EQ(listing("A+1"), "FSTART; RCL \"A\"; 1; +; END");
    EXPECT_EQ(flag_byte(FLAG_PROGRAM_MODE), 1);
    EXPECT_EQ(flag_byte(FLAG_PRINTER), 1);
    EXPECT_FALSE(prog_state().loading);
    EXPECT_EQ(prog_state().pos.dir, 2);
    EXPECT_EQ(prog_state().pos.program, 5);
    EXPECT_EQ(prog_state().pos.offset, 17);
    EXPECT_TRUE(host_double_printed.empty()) << "nothing traced while storing";
}

// ---- the line map ------------------------------------------------------------------------------
std::vector<int> map_bytes(const EqnLineMap &m) { return std::vector<int>(m.data, m.data + m.used); }

TEST(EqnLineMap, RunsAndTheClose) {
    EqnLineMap m;
    eqn_init_codemap(&m);
    const int32_t positions[] = {0, 0, 5, 5, 5};
    for (int line = 1; line <= 5; line++) eqn_record_text_pos(&m, positions[line - 1], line);
    eqn_record_text_pos(&m, 0, 6);
    eqn_record_text_pos(&m, -2, 2147483647);
    // (-1, 1) (0, 2) (5, 3) (0, 2147483641)
    EXPECT_EQ(map_bytes(m), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 0x00, 0x02, 0x05, 0x03, 0x00,
                                              0xF9, 0xFF, 0xFF, 0xFF, 0x07}));
    const int32_t expected[] = {-1, 0, 0, 5, 5, 5, 0, 0};
    for (int line = 0; line < 8; line++) EXPECT_EQ(eqn_find_text_pos(&m, line), expected[line]) << line;
    EXPECT_EQ(eqn_find_text_pos(&m, 2147483646), 0);
    EXPECT_EQ(eqn_find_text_pos(&m, 2147483647), -1);
    eqn_free_codemap(&m);
}

TEST(EqnLineMap, VarintVectors) {
    struct Case {
        uint32_t value;
        std::vector<int> bytes;
    } cases[] = {
        {0, {0x00}}, {1, {0x01}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}},
        {16383, {0xFF, 0x7F}}, {16384, {0x80, 0x80, 0x01}}, {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case &c : cases) {
        EqnLineMap m;
        eqn_init_codemap(&m);
        eqn_append_codemap_varint(&m, c.value);
        EXPECT_EQ(map_bytes(m), c.bytes) << c.value;
        int32_t offset = 0;
        EXPECT_EQ(eqn_read_codemap_varint(&m, &offset), static_cast<int32_t>(c.value));
        EXPECT_EQ(offset, m.used);
        EXPECT_EQ(eqn_read_codemap_varint(&m, &offset), EQN_CODEMAP_END);
        eqn_free_codemap(&m);
    }
}

// Map bytes come from state files: a reader never goes past the used
// length, nor past five bytes for one number.
TEST(EqnLineMap, ReaderIsBounded) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t line0;
    } cases[] = {
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x05}, -1},   // six bytes for one number
        {{0x05, 0x80}, -1},                                 // cut short after the position
        {{0x05}, -1},                                       // a position without its count
        {{0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -1},         // a count of -1
        {{0x05, 0x02}, 5},
    };
    for (const Case &c : cases) {
        EqnLineMap m;
        eqn_init_codemap(&m);
        // exactly the bytes, so that a read past them is caught
        m.data = static_cast<uint8_t *>(mem_alloc(c.bytes.size()));
        std::memcpy(m.data, c.bytes.data(), c.bytes.size());
        m.used = m.capacity = static_cast<int32_t>(c.bytes.size());
        EXPECT_EQ(eqn_find_text_pos(&m, 0), c.line0);
        EXPECT_EQ(eqn_find_text_pos(&m, 1000), -1);
        eqn_free_codemap(&m);
    }
}

TEST(EqnLineMap, EmptyRepeatsAndFailedGrowth) {
    EqnLineMap m;
    eqn_init_codemap(&m);
    EXPECT_EQ(eqn_find_text_pos(&m, 0), -1);
    EXPECT_EQ(eqn_find_text_pos(&m, 3), -1);
    eqn_record_text_pos(&m, 0, 1);
    const int32_t after_first = m.used;
    eqn_record_text_pos(&m, 0, 2);   // the run goes on: nothing written
    EXPECT_EQ(m.used, after_first);
    eqn_record_text_pos(&m, -1, 3);  // a line without a position
    eqn_record_text_pos(&m, 0, 4);
    eqn_record_text_pos(&m, -2, 2147483647);
    EXPECT_EQ(eqn_find_text_pos(&m, 3), -1);
    EXPECT_EQ(eqn_find_text_pos(&m, 4), 0);
    eqn_free_codemap(&m);

    eqn_init_codemap(&m);
    mem_fail_at(1);
    eqn_record_text_pos(&m, 0, 1);
    mem_fail_at(0);
    EXPECT_EQ(eqn_get_codemap_length(&m), -1);
    EXPECT_EQ(m.data, nullptr);
    eqn_record_text_pos(&m, 5, 2);
    eqn_record_text_pos(&m, 0, 3);
    EXPECT_EQ(eqn_get_codemap_length(&m), -1);
    EXPECT_EQ(eqn_find_text_pos(&m, 1), -1);
    eqn_free_codemap(&m);
}

TEST(EqnLineMap, GrowsInStepsOf64) {
    EqnLineMap m;
    eqn_init_codemap(&m);
    for (int i = 0; i < 65; i++) eqn_append_codemap_byte(&m, static_cast<uint8_t>(i));
    EXPECT_EQ(m.used, 65);
    EXPECT_EQ(m.capacity, 128);
    eqn_free_codemap(&m);
}

TEST_F(EqnProgramTest, CompiledMapFollowsTheLines) {
    EquationValue *v = make("A-B");
    ASSERT_NE(v, nullptr);
    const EqnLineMap *m = v->eqn->line_map;
    ASSERT_NE(m, nullptr);
    // FSTART at 0, RCL A at 0, RCL B at 2, - at 1, END and after at 0
    EXPECT_EQ(map_bytes(*m), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 0x00, 0x02, 0x02, 0x01, 0x01,
                                               0x01, 0x00, 0xFA, 0xFF, 0xFF, 0xFF, 0x07}));
    // a unit literal's three lines are one program line with one position
    EquationValue *u = make("X+2_\"m\"");
    ASSERT_NE(u, nullptr);
    const int32_t expected[] = {-1, 0, 0, 2, 1, 0};
    for (int line = 0; line < 6; line++) EXPECT_EQ(eqn_find_text_pos(u->eqn->line_map, line), expected[line]) << line;
    val_free(v);
    val_free(u);
}

}  // namespace
