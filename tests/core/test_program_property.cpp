// Random inserts and deletes against a plain model of the program lines:
// after every edit each fetched line equals what was stored, the label table
// equals a fresh rebuild, and every cached branch target equals a fresh search.
#include <random>

#include "core/program_fixture.h"

namespace {

// The model's record of one step. No END is stored: the boundary between two inner vectors of the
// model stands for it.
struct Line {
    int command;        // as decoded
    CommandArg arg;     // as decoded (kind, number, letter, text)
    std::string text;   // names and long texts
};

// command, arg and literal go to prog_store_step; decoded is what a fetch must give back. The two
// differ only for a number with a unit, which is stored as CMD_NUMBER but read as CMD_N_PLUS_U.
struct Generated {
    int command;
    CommandArg arg;
    const char *literal;   // typed text of a number literal
    Line decoded;
};

const char *const LONG_TEXTS[] = {"", "x", "a longer text of XSTR"};
const char *const NAMES[] = {"P", "QQ", "ABCDEFG"};
const char LETTERS[] = {'A', 'B', 'C'};
const char STACK_LETTERS[] = {'T', 'X'};

Generated generate(std::mt19937 &rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    Generated g{};
    g.literal = nullptr;
    // pick(13) gives 0 to 12, and 12 falls to the default, so about one insert in thirteen is an
    // END that splits a program.
    switch (pick(13)) {
    case 0: g.command = 1; g.arg = arg_none(); break;
    case 1: g.command = 29; g.arg = arg_num(pick(601) - 300); break;
    case 2: g.command = 34; g.arg = arg_num(pick(3000), AK_IND_NUMBER); break;
    case 3: g.command = CMD_LBL; g.arg = arg_num(pick(5)); break;
    case 4: g.command = CMD_LBL; g.arg = arg_letter(LETTERS[pick(3)], AK_LOCAL_LABEL); break;
    case 5: g.command = CMD_LBL; g.arg = arg_letter(STACK_LETTERS[pick(2)], AK_STACK); break;
    case 6: g.command = CMD_LBL; g.arg = arg_name(NAMES[pick(3)]); break;
    case 7: {
        g.command = pick(2) ? CMD_GTO : CMD_XEQ;
        int k = pick(3);
        // Numeric labels are generated only from 0 to 4, so 0 to 4 may find one, while 112 to 115
        // never have a label of the same number.
        g.arg = k == 0 ? arg_num(pick(2) ? pick(5) : 112 + pick(4))
                : k == 1 ? arg_letter(LETTERS[pick(3)], AK_LOCAL_LABEL)
                         : arg_letter(STACK_LETTERS[pick(2)], AK_STACK);
        break;
    }
    // Line numbers run from 0 to 15 whatever the program's length, so targets past its last line
    // occur too.
    case 8: g.command = pick(2) ? CMD_GTOL : CMD_XEQL; g.arg = arg_num(pick(16)); break;
    case 9: {
        g.command = CMD_NUMBER;
        g.arg = arg_real(pick(2) ? real_from_int(pick(2000001) - 1000000) : real_from_string("2.5"));
        // The text need not agree with the value: with the number 7 and the text "2.50", a fetch
        // must still return 7.
        if (pick(2)) g.literal = "2.50";
        break;
    }
    case 10: g.command = CMD_NUMBER; g.arg = arg_real(real_from_int(3)); g.literal = "3_kg"; break;
    case 11: {
        const char *t = LONG_TEXTS[pick(3)];
        g.command = CMD_XSTR;
        g.arg = arg_long(t, static_cast<int>(std::strlen(t)));
        break;
    }
    default: g.command = CMD_END; g.arg = arg_none(); break;
    }
    Line &d = g.decoded;
    d.command = g.command;
    d.arg = g.arg;
    if (g.command == CMD_NUMBER && g.literal && std::strchr(g.literal, '_')) {
        // Only the copy changes kind. Its number stays 3 from g.arg, and expect_same_lines
        // compares both that and the unit text.
        d.command = CMD_N_PLUS_U;
        d.arg.kind = AK_LONG_TEXT;
        d.text = "kg";
    } else if (g.arg.kind == AK_NAME) {
        d.text.assign(g.arg.payload.text, g.arg.length);
    } else if (g.arg.kind == AK_LONG_TEXT) {
        d.text.assign(g.arg.payload.long_text, g.arg.length);
    }
    return g;
}

class ProgramPropertyTest : public ProgramTest {
protected:
    // Starts as one empty program and never gets shorter than one, which the remainder by
    // model.size() in the test depends on.
    std::vector<std::vector<Line>> model{{}};

    void expect_same_lines() {
        ASSERT_EQ(home.program_count, static_cast<int>(model.size()));
        for (int p = 0; p < home.program_count; p++) {
            prog_set_position(ProgramPosition{2, p, -1});
            int off = 0;
            for (const Line &want : model[p]) {
                int cmd;
                CommandArg got;
                prog_fetch_step(&off, &cmd, &got, false, nullptr);
                ASSERT_EQ(cmd, want.command) << "program " << p;
                ASSERT_EQ(got.kind, want.arg.kind);
                switch (got.kind) {
                case AK_NUMBER: case AK_IND_NUMBER: ASSERT_EQ(got.payload.num, want.arg.payload.num); break;
                case AK_STACK: case AK_LOCAL_LABEL: ASSERT_EQ(got.payload.letter, want.arg.payload.letter); break;
                case AK_NAME: ASSERT_EQ(std::string(got.payload.text, got.length), want.text); break;
                case AK_LONG_TEXT: ASSERT_EQ(std::string(got.payload.long_text, got.length), want.text); break;
                case AK_LITERAL: ASSERT_TRUE(real_eq(got.number, want.arg.number)); break;
                default: break;
                }
                // The switch has compared only the unit text of such a step, so its number is
                // checked here.
                if (cmd == CMD_N_PLUS_U) {
                    ASSERT_TRUE(real_eq(got.number, want.arg.number));
                }
            }
            int cmd;
            CommandArg got;
            prog_fetch_step(&off, &cmd, &got, false, nullptr);
            // After the last modelled line must come END, and it must finish exactly at
            // code_length, so leftover bytes fail the test.
            ASSERT_EQ(cmd, CMD_END);
            ASSERT_EQ(off, home.programs[p].code_length);
        }
    }

    void expect_labels_fresh() {
        // The entries are copied before the rebuild replaces them. The rebuilt table stays in
        // place, so the next edit starts from a fresh one.
        std::vector<LabelEntry> before;
        for (int i = 0; i < home.label_count; i++) before.push_back(*prog_label_at(&home, i));
        prog_rebuild_labels();
        ASSERT_EQ(home.label_count, static_cast<int>(before.size()));
        for (int i = 0; i < home.label_count; i++) {
            const LabelEntry &a = before[i], &b = *prog_label_at(&home, i);
            ASSERT_EQ(a.length, b.length);
            ASSERT_EQ(std::string(a.name, a.length), std::string(b.name, b.length));
            ASSERT_EQ(a.program, b.program);
            ASSERT_EQ(a.offset, b.offset);
        }
    }

    // Every filled cache equals a fresh search; with run, the caches are
    // filled first (as execution does) and the resolved targets checked too.
    void expect_targets_fresh(bool run) {
        for (int p = 0; p < home.program_count; p++) {
            prog_set_position(ProgramPosition{2, p, -1});
            int off = 0, cmd = 0;
            while (cmd != CMD_END) {
                const int at = off;
                CommandArg a;
                prog_fetch_step(&off, &cmd, &a, run, nullptr);
                if (!prog_step_has_target(cmd, a.kind)) continue;
                // The cached target is four bytes, high byte first, two bytes into the step: 00 00
                // 01 2C reads as 300, and FF FF FF FF as -1, meaning nothing is cached.
                const uint8_t *c = home.programs[p].code + at + 2;
                int32_t cached = static_cast<int32_t>(static_cast<uint32_t>(c[0]) << 24 | c[1] << 16 | c[2] << 8 | c[3]);
                int32_t fresh;
                if (cmd == CMD_GTOL || cmd == CMD_XEQL) {
                    fresh = prog_line_to_target(a.payload.num);
                } else {
                    // The search is given only the argument, so the current offset is first set
                    // just past this step, then put back to -1.
                    prog_set_offset(off);
                    fresh = prog_find_local_label(&a);
                    prog_set_offset(-1);
                }
                if (run) {
                    ASSERT_EQ(a.target, fresh);
                }
                if (cached != -1) {
                    ASSERT_EQ(cached, fresh) << "program " << p << " offset " << at;
                }
            }
        }
    }
};

TEST_F(ProgramPropertyTest, RandomEditsKeepStepsLabelsAndTargetsExact) {
    // The standard fixes the output of mt19937 and only remainders are taken from it, so this seed
    // gives the same edits with every library.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 1500; round++) {
        SCOPED_TRACE(round);
        const int p = static_cast<int>(rng() % model.size());
        std::vector<Line> &lines = model[p];
        const int k = static_cast<int>(rng() % (lines.size() + 1));   // size: END
        prog_set_position(ProgramPosition{2, p, -1});
        const int offset = prog_line_to_offset(k + 1);
        if (rng() % 3 == 0) {
            prog_delete_step(offset);
            if (k < static_cast<int>(lines.size())) {
                lines.erase(lines.begin() + k);
            } else if (p + 1 < static_cast<int>(model.size())) {
                // Deleting an END joins the next program onto this one; deleting the END of the
                // last program leaves the model as it was. Erasing a later element keeps the
                // reference lines valid.
                lines.insert(lines.end(), model[p + 1].begin(), model[p + 1].end());
                model.erase(model.begin() + p + 1);
            }
        } else {
            Generated g = generate(rng);
            ASSERT_TRUE(prog_store_step(offset, g.command, &g.arg, g.literal));
            if (g.command == CMD_END) {
                // With lines a b c and k = 1, this program keeps a and a new one after it gets b
                // c. The tail must be copied before the resize, and lines must not be used after
                // the insert, which may reallocate the model.
                std::vector<Line> tail(lines.begin() + k, lines.end());
                lines.resize(k);
                model.insert(model.begin() + p + 1, tail);
                EXPECT_EQ(prog_state().pos.program, p + 1);
            } else {
                lines.insert(lines.begin() + k, g.decoded);
            }
        }
        // Runs without filling caches, so it sees just what the edit left behind. A filling pass
        // closes every fourth round, and the edits that follow must then correct or clear those
        // cached targets.
        expect_targets_fresh(false);
        expect_same_lines();
        expect_labels_fresh();
        if (round % 4 == 0) expect_targets_fresh(true);
        // A failed ASSERT in a helper returns only from that helper, so the loop has to be stopped
        // here.
        if (HasFatalFailure()) return;
    }
    // Shows that the run really ended with several programs, not just one that was never split.
    EXPECT_GT(model.size(), 1u);
}

}  // namespace
