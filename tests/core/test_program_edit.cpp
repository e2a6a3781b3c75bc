// Program editing: DEL, CLP and program deletion, X2LINE, A2LINE, A2+LINE,
// LOCK and the label table kept exact across them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/program_code.h"
#include "core/program_edit.h"
#include "memory/alpha.h"
#include "program_fixture.h"

namespace {

// A decoded line reduced to what the editing tests compare; numbers are told apart by their
// command only.
struct Line {
    int command;
    std::string text;   // string and XSTR text, or the unit of an N+U line
};

// Adds a second directory, an initialised stack and helpers that read a whole program back as
// lines. HOME has id 2 and stays the current directory unless a test changes it.
class ProgramEditTest : public ProgramTest {
protected:
    Directory other{};

    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_EQ(stack_init(), E_NONE);
    }
    // The directory is a member of the fixture, so only its buffers are freed here. Code buffers
    // go first because the program array holds the pointers to them. An id other than 3 means
    // make_other() never ran and nothing was registered.
    void TearDown() override {
        for (int i = 0; i < other.program_capacity; i++) mem_free(other.programs[i].code);
        mem_free(other.programs);
        mem_free(other.labels);
        if (other.id == 3) dir_unregister_id(3);
        ProgramTest::TearDown();
    }

    // A directory (id 3, under HOME) with one program holding LBL "XY".
    void make_other() {
        other.id = 3;
        other.parent = &home;
        ASSERT_TRUE(dir_register_id(3, &other));
        dir_set_current(&other);
        ASSERT_TRUE(dir_grow_programs(&other, 1));
        // The slot is counted by hand while it has no code yet; storing END into it below gives it
        // the code that each program needs.
        other.program_count = 1;
        other.programs[0].targets_cleared = 1;
        prog_set_position(ProgramPosition{3, 0, -1});
        CommandArg none = arg_none();
        ASSERT_TRUE(prog_store_step(0, CMD_END, &none, nullptr));
        ASSERT_TRUE(append(CMD_LBL, arg_name("XY")));
        dir_set_current(&home);
        // Current directory and position are both returned to HOME, since many edits refuse to
        // work when the two disagree.
        prog_set_position(ProgramPosition{2, 0, -1});
    }

    // The lines of a program of HOME, END included.
    std::vector<Line> lines(int program) {
        // Fetching reads the program at the position, so the position is moved for the walk and
        // restored afterwards.
        const ProgramPosition saved = prog_state().pos;
        prog_set_position(ProgramPosition{home.id, program, 0});
        std::vector<Line> out;
        const ProgramEntry *e = prog_current();
        // Going by the fetched next offset makes a number with unit come out as one line.
        for (int at = 0; at < e->code_length;) {
            Fetched f = fetch(at);
            Line l{f.command, {}};
            if (f.arg.kind == AK_NAME) l.text.assign(f.arg.payload.text, f.arg.length);
            if (f.arg.kind == AK_LONG_TEXT) l.text.assign(f.arg.payload.long_text, f.arg.length);
            out.push_back(l);
            at = f.next;
        }
        prog_set_position(saved);
        return out;
    }
    std::vector<int> commands(int program) {
        std::vector<int> out;
        for (const Line &l : lines(program)) out.push_back(l.command);
        return out;
    }

    // The incremental label table equals a fresh rebuild.
    void expect_labels_exact() {
        // The table has to be copied first, because the rebuild overwrites it.
        std::vector<LabelEntry> now(home.labels, home.labels + home.label_count);
        prog_rebuild_labels_of(&home);
        ASSERT_EQ(now.size(), static_cast<size_t>(home.label_count));
        for (size_t i = 0; i < now.size(); i++) {
            EXPECT_EQ(now[i].program, home.labels[i].program) << i;
            EXPECT_EQ(now[i].offset, home.labels[i].offset) << i;
            EXPECT_EQ(now[i].length, home.labels[i].length) << i;
        }
    }

    // Program 0: LBL 1, 5, 6, END.
    void three_lines() {
        append(CMD_LBL, arg_num(1));
        append(CMD_NUMBER, arg_real(R(5)));
        append(CMD_NUMBER, arg_real(R(6)));
    }

    void set_alpha(const std::string &s) {
        alpha_set_text(s.data(), static_cast<int>(s.size()));
    }
};

TEST_F(ProgramEditTest, DelRemovesLinesFromTheCurrentOneAndNeverEnd) {
    struct Case {
        int line, count;
        std::vector<int> left;
        int line_after;
    } cases[] = {
        {1, 5, {CMD_END}, 1},                        // more lines than there are: END stays
        {0, 2, {CMD_NUMBER, CMD_END}, 1},            // line 0 starts with line 1
        {2, 1, {CMD_LBL, CMD_NUMBER, CMD_END}, 2},
        {4, 3, {CMD_LBL, CMD_NUMBER, CMD_NUMBER, CMD_END}, 4},  // on END: nothing
    };
    for (const Case &c : cases) {
        // Empties the program left by the previous case. Deletion starts at the position, which is
        // why each round ends by setting the offset to -1.
        prog_delete_lines(1000);
        three_lines();
        prog_set_offset(prog_line_to_offset(c.line));
        CommandArg n = arg_num(c.count);
        EXPECT_EQ(cmd_del(&n), E_NONE);
        EXPECT_EQ(commands(0), c.left) << "DEL " << c.count << " at line " << c.line;
        EXPECT_EQ(prog_offset_to_line(prog_state().pos.offset), c.line_after);
        prog_set_offset(-1);
    }
}

TEST_F(ProgramEditTest, DelRefusals) {
    three_lines();
    CommandArg name = arg_name("A");
    EXPECT_EQ(cmd_del(&name), E_INVALID_TYPE);
    // DEL checks the lock even outside program mode, where prog_store_step() checks nothing.
    home.programs[0].flags |= PROG_FLAG_LOCKED;
    CommandArg n = arg_num(1);
    EXPECT_EQ(cmd_del(&n), E_PROGRAM_LOCKED);
    home.programs[0].flags = 0;
    make_other();
    // The position is now in directory 3 while HOME is still current.
    prog_set_position(ProgramPosition{3, 0, 0});
    EXPECT_EQ(cmd_del(&n), E_RESTRICTED_OPERATION);
    EXPECT_EQ(commands(0).size(), 4u);
}

// Deleting a step must drop its own label entry and also shift the offsets of the labels behind
// it, while those of other programs stay put.
TEST_F(ProgramEditTest, DelOfGlobalLabelsAndOtherLinesKeepsTheTableExact) {
    append(CMD_LBL, arg_name("AB"));
    append(CMD_NUMBER, arg_real(R(5)));
    append(CMD_LBL, arg_name("CD"));
    new_program();
    append(CMD_LBL, arg_name("EF"));
    prog_set_position(ProgramPosition{2, 0, 0});
    CommandArg one = arg_num(1), two = arg_num(2);
    ASSERT_EQ(cmd_del(&one), E_NONE);   // the label AB
    expect_labels_exact();
    // The position stayed at offset 0, so the same command now hits the number. CD moves up to
    // offset 0.
    ASSERT_EQ(cmd_del(&one), E_NONE);   // the number before CD
    expect_labels_exact();
    ProgramPosition found;
    ASSERT_TRUE(prog_find_global_label("CD", 2, &found));
    EXPECT_EQ(found.offset, 0);
    // Asks for two lines where only CD and END are left, so just the label goes.
    ASSERT_EQ(cmd_del(&two), E_NONE);
    EXPECT_FALSE(prog_find_global_label("CD", 2, &found));
    ASSERT_TRUE(prog_find_global_label("EF", 2, &found));
    EXPECT_EQ(found.program, 1);
}

// AB is in programs 0 and 1, and the search settles on the later one. Removing program 1 moves
// program 2 down, so the position's index goes from 2 to 1.
TEST_F(ProgramEditTest, ClpOfANameClearsTheLaterProgramHoldingIt) {
    append(CMD_LBL, arg_name("AB"));
    new_program();
    append(CMD_NUMBER, arg_real(R(7)));
    append(CMD_LBL, arg_name("AB"));
    new_program();
    append(CMD_NUMBER, arg_real(R(9)));
    prog_set_position(ProgramPosition{2, 2, 0});
    CommandArg ab = arg_name("AB");
    ASSERT_EQ(cmd_clp(&ab), E_NONE);
    ASSERT_EQ(home.program_count, 2);
    EXPECT_EQ(commands(0), (std::vector<int>{CMD_LBL, CMD_END}));
    EXPECT_EQ(commands(1), (std::vector<int>{CMD_NUMBER, CMD_END}));
    EXPECT_EQ(prog_state().pos.program, 1) << "the position follows its program down";
    expect_labels_exact();
    CommandArg missing = arg_name("ZZ");
    EXPECT_EQ(cmd_clp(&missing), E_LABEL_NOT_FOUND);
}

// An empty name means the program at the position. Clearing the last program puts an empty one in
// its place, so the count stays at 2.
TEST_F(ProgramEditTest, ClpOfTheCurrentLastProgramLeavesAnEmptyOneAtLineZero) {
    append(CMD_NUMBER, arg_real(R(1)));
    new_program();
    append(CMD_NUMBER, arg_real(R(2)));
    append(CMD_NUMBER, arg_real(R(3)));
    prog_set_offset(prog_line_to_offset(2));
    CommandArg current = arg_name("");
    ASSERT_EQ(cmd_clp(&current), E_NONE);
    ASSERT_EQ(home.program_count, 2);
    EXPECT_EQ(commands(1), std::vector<int>{CMD_END});
    EXPECT_EQ(prog_state().pos.program, 1);
    EXPECT_EQ(prog_state().pos.offset, -1);
    expect_labels_exact();
    // A negative program index names no program, so there is nothing CLP could clear.
    prog_set_program(-3);
    EXPECT_EQ(cmd_clp(&current), E_INTERNAL_ERROR);
}

TEST_F(ProgramEditTest, DeletingTheOnlyProgramOfAnotherDirectoryLeavesItAnEmptyOne) {
    make_other();
    CommandArg ref;
    ref.kind = AK_LABEL_REF;
    // In a label reference the target holds the directory id and the number is an index into that
    // directory's label table.
    ref.target = 3;
    ref.payload.num = 0;   // the label XY, first in its table
    ASSERT_EQ(other.labels[0].length, 2);
    const int home_programs = home.program_count;
    ASSERT_EQ(cmd_clp(&ref), E_NONE);
    ASSERT_EQ(other.program_count, 1) << "the directory keeps a program";
    EXPECT_TRUE(prog_code_is_end(other.programs[0].code));
    EXPECT_EQ(home.program_count, home_programs) << "the current directory gains nothing";
    EXPECT_EQ(prog_state().pos.dir, 2);
    EXPECT_EQ(dir_current(), &home);
    // CLP with an empty name names the program of the position: not in HOME.
    prog_set_position(ProgramPosition{3, 0, -1});
    CommandArg current = arg_name("");
    EXPECT_EQ(cmd_clp(&current), E_RESTRICTED_OPERATION);
}

// A string step holds at most 15 characters, and an appending step spends one on the 7F mark. 44
// characters thus split into 15 + 14 + 14 + 1, or into 14 + 14 + 14 + 2 when the first step
// appends as well. Text starting with 7F or with a byte such as C1 cannot open a plain string
// step, so CLA comes first and the text is appended to the emptied register.
TEST_F(ProgramEditTest, AlphaToLineChunks) {
    const std::string a44 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqr";
    const std::string m = "\x7f";
    struct Case {
        std::string alpha;
        bool append;
        std::vector<Line> steps;
    } cases[] = {
        {a44, false,
         {{CMD_STRING, a44.substr(0, 15)}, {CMD_STRING, m + a44.substr(15, 14)},
          {CMD_STRING, m + a44.substr(29, 14)}, {CMD_STRING, m + a44.substr(43)}}},
        {a44, true,
         {{CMD_STRING, m + a44.substr(0, 14)}, {CMD_STRING, m + a44.substr(14, 14)},
          {CMD_STRING, m + a44.substr(28, 14)}, {CMD_STRING, m + a44.substr(42)}}},
        {m + "HELLO", false, {{CMD_CLA, ""}, {CMD_STRING, m + m + "HELLO"}}},
        {"\xc1" "B", false, {{CMD_CLA, ""}, {CMD_STRING, m + "\xc1" "B"}}},
        {"HI", false, {{CMD_STRING, "HI"}}},
    };
    for (const Case &c : cases) {
        prog_set_offset(-1);
        prog_delete_lines(1000);
        append(CMD_NUMBER, arg_real(R(1)));
        prog_set_offset(0);
        set_alpha(c.alpha);
        ASSERT_EQ(prog_alpha_to_line(c.append), E_NONE);
        std::vector<Line> got = lines(0);
        // The two extra lines are that number and END.
        ASSERT_EQ(got.size(), c.steps.size() + 2) << c.alpha;
        for (size_t i = 0; i < c.steps.size(); i++) {
            EXPECT_EQ(got[i + 1].command, c.steps[i].command) << c.alpha << " step " << i;
            EXPECT_EQ(got[i + 1].text, c.steps[i].text) << c.alpha << " step " << i;
        }
        EXPECT_EQ(prog_offset_to_line(prog_state().pos.offset), static_cast<int>(c.steps.size()) + 1)
            << "the position ends on the last inserted line";
    }
    prog_set_offset(-1);
    prog_delete_lines(1000);
    alpha_clear();
    // With ALPHA empty the call succeeds but inserts no step at all.
    EXPECT_EQ(prog_alpha_to_line(false), E_NONE);
    EXPECT_EQ(commands(0), std::vector<int>{CMD_END});
}

// Each kind of value becomes the steps that rebuild it: a complex number is its two parts and
// RCOMPLX, a number with unit a single N+U line, a string an XSTR. Each insertion goes behind the
// previous one because the position moves along.
TEST_F(ProgramEditTest, XToLineByKind) {
    stack_push(val_new_complex(R(1), R(2)));
    ASSERT_EQ(prog_x_to_line(), E_NONE);
    EXPECT_EQ(commands(0), (std::vector<int>{CMD_NUMBER, CMD_NUMBER, CMD_RCOMPLX, CMD_END}));
    stack_push(val_new_unit(R(3), "kg", 2));
    ASSERT_EQ(prog_x_to_line(), E_NONE);
    std::vector<Line> got = lines(0);
    ASSERT_EQ(got.size(), 5u) << "a number with unit is one line";
    EXPECT_EQ(got[3].command, CMD_N_PLUS_U);
    EXPECT_EQ(got[3].text, "kg");
    stack_push(val_new_string("HELLO WORLD", 11));
    ASSERT_EQ(prog_x_to_line(), E_NONE);
    got = lines(0);
    EXPECT_EQ(got[4].command, CMD_XSTR);
    EXPECT_EQ(got[4].text, "HELLO WORLD");
    EXPECT_EQ(prog_offset_to_line(prog_state().pos.offset), 5);
}

TEST_F(ProgramEditTest, AFailedReservationInsertsNothing) {
    // Each series in turn with every allocation it makes failing once: it
    // either completes or leaves the program as it was.
    for (int series = 0; series < 3; series++) {
        // Counts up until the failing allocation lies beyond those the series makes, which is when
        // it succeeds.
        for (long n = 1;; n++) {
            prog_set_offset(-1);
            prog_delete_lines(1000);
            ProgramEntry *e = prog_current();
            // Little room left: the series must grow the buffer.
            while (e->code_capacity - e->code_length >= 40) append(CMD_NUMBER, arg_real(R(5)));
            prog_set_offset(0);
            const std::vector<uint8_t> before = code(0);
            std::string unit(30, 'm');
            // A fraction: the number takes its widest form.
            if (series == 0) stack_push(val_new_unit(real_from_double(3.5), unit.c_str(), 30));
            // Set for series 1 only; series 2 appends the same text, which is still in ALPHA.
            if (series == 1) set_alpha("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefgh");
            mem_fail_at(n);
            ErrorCode err = series == 1 ? prog_alpha_to_line(false)
                          : series == 2 ? prog_alpha_to_line(true) : prog_x_to_line();
            mem_fail_at(0);
            // Drops the value pushed for this round, so that the next one starts with a fresh
            // stack.
            stack_free_all();
            ASSERT_EQ(stack_init(), E_NONE);
            if (err == E_NONE) break;
            ASSERT_EQ(err, E_INSUFFICIENT_MEMORY);
            EXPECT_EQ(code(0), before) << "series " << series << ", failing allocation " << n;
            ASSERT_LT(n, 10);
        }
    }
}

// Locking works only in program mode and only on a program of the current directory. Once set, the
// lock stops both ALPHA and X from being inserted as lines.
TEST_F(ProgramEditTest, LockAndItsRefusals) {
    EXPECT_EQ(prog_set_lock(true), E_RESTRICTED_OPERATION) << "outside program mode";
    flag_set(FLAG_PROGRAM_MODE);
    ASSERT_EQ(cmd_lock(nullptr), E_NONE);
    EXPECT_TRUE(home.programs[0].flags & PROG_FLAG_LOCKED);
    set_alpha("AB");
    EXPECT_EQ(prog_alpha_to_line(false), E_PROGRAM_LOCKED);
    stack_push(val_new_real(R(1)));
    EXPECT_EQ(prog_x_to_line(), E_PROGRAM_LOCKED);
    ASSERT_EQ(cmd_unlock(nullptr), E_NONE);
    // The value refused above is still in X, so after unlocking it can be inserted without another
    // push.
    EXPECT_EQ(prog_x_to_line(), E_NONE);
    make_other();
    prog_set_position(ProgramPosition{3, 0, -1});
    EXPECT_EQ(prog_set_lock(true), E_RESTRICTED_OPERATION);
    EXPECT_EQ(prog_x_to_line(), E_RESTRICTED_OPERATION);
}

// The position lists a program of directory 3 while HOME is current. In that case the call only
// makes directory 3 current; neither directory gains a program.
TEST_F(ProgramEditTest, GotoNewProgramInProgramModeFirstEntersTheListedDirectory) {
    make_other();
    flag_set(FLAG_PROGRAM_MODE);
    prog_set_position(ProgramPosition{3, 0, -1});
    const int programs = home.program_count;
    ASSERT_TRUE(prog_goto_new_program(false));
    EXPECT_EQ(dir_current(), &other);
    EXPECT_EQ(home.program_count, programs);
    EXPECT_EQ(other.program_count, 1);
}

TEST_F(ProgramEditTest, EquationLineSwitchesBetweenItsForms) {
    append(CMD_NUMBER, arg_real(R(1)));
    // A number is not an equation line, so nothing is switched and false comes back.
    EXPECT_FALSE(prog_toggle_equation_eval(0));
    ProgramEntry *e = prog_current();
    const uint8_t eqn[] = {0xEB, 0x11, 0x83};   // the embedded equation of slot 3
    // The step is written straight into the code, so no equation record needs to exist in slot 3.
    // The whole program, END included, moves up three bytes first; memmove is needed because
    // source and destination overlap.
    std::memmove(e->code + 3, e->code, e->code_length);
    std::memcpy(e->code, eqn, 3);
    e->code_length += 3;
    ASSERT_TRUE(prog_toggle_equation_eval(0));
    // Only the kind in the low bits of the second byte changes, from 1 for a direct number to 5
    // for an indirect one. The slot number stays, so a second switch restores the first form.
    EXPECT_EQ(e->code[1], 0x15);
    ASSERT_TRUE(prog_toggle_equation_eval(0));
    EXPECT_EQ(e->code[1], 0x11);
}

TEST(ProgramEditCommands, HandlersBindTheCommandsOfTheirNames) {
    const struct {
        const char *name;
        int command;
    } names[] = {{"DEL", CMD_DEL},       {"CLP", CMD_CLP},           {"X2LINE", CMD_X2LINE},
                 {"A2LINE", CMD_A2LINE}, {"A2+LINE", CMD_A2PLUSLINE}, {"LOCK", CMD_LOCK}};
    // Looks each name up as typed text, which catches a table entry that has slipped to another
    // command number.
    for (const auto &n : names)
        EXPECT_EQ(key_find_command_by_name(n.name, static_cast<int>(std::strlen(n.name))), n.command) << n.name;
    // Compared as raw bytes over the length the table gives, because this name contains bytes
    // outside ASCII.
    EXPECT_EQ(std::string(command_table[CMD_UNLOCK].name, command_table[CMD_UNLOCK].name_length), "UNL\317\303K");
}

}  // namespace
