// The solver's and integrator's section of the state file: a field that
// would index out of its array or name an impossible state makes the file
// corrupt, whole files with such a field load as cleared memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/state_fixture.h"
#include "matrix/solve_state_own.h"

namespace {

// A field out of range fails the whole load, which clears memory.
TEST_F(StateTest, CorruptSolveFieldFailsTheWholeLoad) {
    integ_state_own().estimates = 40;
    std::vector<uint8_t> bytes = save();
    ASSERT_FALSE(bytes.empty());
    LoadResult r = load(bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(integ_state().estimates, 0);

    integ_state_own().estimates = 3;
    solver_state_own().which = 2;
    bytes = save();
    r = load(bytes);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(integ_state().estimates, 3);
    EXPECT_EQ(solver_state().which, 2);
}

}  // namespace

namespace {

// The section as files of older versions hold it, written field by field:
// version 7 keeps the remembered guesses as reals and has no unit values,
// version 8 has them but no directory ids in the return points and no
// stall count.
class OldSolveSection : public StateTest {
protected:
    static void name(const char *text) {
        char bytes[7] = {};
        std::memcpy(bytes, text, std::strlen(text));
        ASSERT_TRUE(state_write_bytes(bytes, 7));
        ASSERT_TRUE(state_write_int32(static_cast<int32_t>(std::strlen(text))));
    }
    static void reals(int n, int first) {
        for (int i = 0; i < n; i++) ASSERT_TRUE(state_write_real(real_from_int(first + i)));
    }
    static void ints(std::initializer_list<int32_t> values) {
        for (int32_t v : values) ASSERT_TRUE(state_write_int32(v));
    }
    static void none() { ASSERT_TRUE(state_write_value(nullptr)); }
    // The head of either record: reserved, chosen, program, active, its
    // program, saved T, variable.
    static void head(const char *chosen, const char *variable) {
        ints({0});
        none();
        name(chosen);
        none();
        name(chosen);
        none();
        name(variable);
    }
    static void write_section(int version) {
        head("FS", "X");
        ints({1, 4, 7});                 // ret: flag, program, line (no directory before 9)
        ints({3, 2, 1, -10});            // state, which, toggle, restart_window
        reals(15, 100);                  // restart_x ... second_x
        for (int i = 0; i < 10; i++) {
            name(i == 0 ? "A" : "");
            if (version >= 8) {
                if (i == 0) {
                    Value *v = val_new_real(real_from_int(5));
                    ASSERT_TRUE(state_write_value(v));
                    val_free(v);
                } else {
                    none();
                }
            } else {
                ASSERT_TRUE(state_write_real(real_from_int(i == 0 ? 5 : 0)));
            }
        }
        ints({250, -2});                 // last_progress_ms, start_depth
        if (version >= 8) none();        // guess_unit
        head("FI", "U");
        ints({0, 9, 3});                 // ret without directory
        ints({0});                       // phase
        reals(6, 200);                   // llim ... change
        ints({3, 0, 0, 3});              // level, reserved2, done_points, estimates
        reals(2, 300);                   // step, sum
        reals(5, 400);                   // work
        reals(6, 500);                   // estimate
        ints({4});                       // points
        reals(5, 600);                   // u ... result
        ints({-2});                      // start_depth
        if (version >= 8) {
            none();
            none();
        }
    }
    // Writes the section, reads it back as that version; true when it read
    // exactly the bytes written.
    static bool read_back(int version) {
        std::FILE *f = std::tmpfile();
        state_set_stream(f);
        write_section(version);
        long written = std::ftell(f);
        std::rewind(f);
        bool decimal = state_session().file_decimal;
        state_set_file_decimal(!VORNAK_BINARY);
        bool ok = solve_read_state(version) && std::ftell(f) == written;
        state_set_file_decimal(decimal);
        std::fclose(f);
        state_set_stream(nullptr);
        return ok;
    }
};

TEST_F(OldSolveSection, VersionsSevenAndEight) {
    for (int version : {7, 8}) {
        SCOPED_TRACE(version);
        solver_state_own().stall_count = 12;
        solver_state_own().guess_unit = val_new_unit(real_from_int(1), "m", 1);
        integ_state_own().limit_unit = val_new_unit(real_from_int(1), "s", 1);
        ASSERT_TRUE(read_back(version));
        const SolverState &s = solver_state();
        EXPECT_EQ(std::string(s.chosen_program, static_cast<size_t>(s.chosen_program_len)), "FS");
        EXPECT_EQ(std::string(s.variable, static_cast<size_t>(s.variable_len)), "X");
        EXPECT_EQ(s.ret.flag, 1);
        EXPECT_EQ(s.ret.dir, 2) << "HOME before directory ids";
        EXPECT_EQ(s.ret.program, 4);
        EXPECT_EQ(s.ret.offset, 7) << "no marker: the number is kept";
        EXPECT_EQ(s.state, 3);
        EXPECT_EQ(s.restart_window, -10);
        EXPECT_EQ(s.stall_count, 0) << "no stall count before version 24";
        EXPECT_EQ(real_to_double(s.x1), 101);
        EXPECT_EQ(real_to_double(s.second_x), 114);
        EXPECT_EQ(std::string(s.memo_name[0], static_cast<size_t>(s.memo_len[0])), "A");
        RealValue *memo = val_as_real(s.memo_value[0]);
        ASSERT_NE(memo, nullptr) << "a real remembered value";
        EXPECT_EQ(real_to_double(memo->x), 5);
        EXPECT_EQ(s.start_depth, -2);
        EXPECT_EQ(s.guess_unit, nullptr);
        EXPECT_TRUE(real_isnan(s.prev_diff));
        const IntegratorState &g = integ_state();
        EXPECT_EQ(std::string(g.variable, static_cast<size_t>(g.variable_len)), "U");
        EXPECT_EQ(g.ret.dir, 2);
        EXPECT_EQ(g.ret.program, 9);
        EXPECT_EQ(g.level, 3);
        EXPECT_EQ(g.estimates, 3);
        EXPECT_EQ(real_to_double(g.estimate[5]), 505);
        EXPECT_EQ(g.points, 4);
        EXPECT_EQ(real_to_double(g.result), 604);
        EXPECT_EQ(g.limit_unit, nullptr);
        EXPECT_EQ(g.integrand_unit, nullptr);
        solve_clear_state();
    }
}

// With no solve and no integration running, the return points are written
// as zeros whatever they held.
TEST_F(StateTest, IdleReturnPointsAreWrittenAsZeros) {
    solver_state_own().ret = SolveReturnPoint{1, 2, 3, 4};
    integ_state_own().ret = SolveReturnPoint{1, 2, 3, 4};
    std::FILE *f = std::tmpfile();
    state_set_stream(f);
    ASSERT_TRUE(solve_write_state());
    long size = std::ftell(f);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::rewind(f);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    state_set_stream(nullptr);
    // reserved, three empty values, three names with lengths, then the flag
    const size_t solver_ret = 4 + 3 * 1 + 3 * 11;
    int32_t fields[4];
    std::memcpy(fields, bytes.data() + solver_ret, sizeof fields);
    EXPECT_EQ(fields[0], 1) << "the flag is kept";
    EXPECT_EQ(fields[1], 0);
    EXPECT_EQ(fields[2], 0);
    EXPECT_EQ(fields[3], 0);
}

}  // namespace

namespace {

// A solve started by the integrator (or the plot) returns into it: its
// return point names that engine's marker and keeps it through a save.
TEST_F(StateTest, ReturnIntoTheIntegratorSurvivesALoad) {
    ASSERT_EQ(rtn_push(0, RTN_MARKER_SOLVER, 0), E_NONE);
    solver_state_own().ret = SolveReturnPoint{1, 0, RTN_MARKER_INTEG, 0};
    solver_state_own().state = 4;
    std::vector<uint8_t> bytes = save();
    ASSERT_FALSE(bytes.empty());
    solver_state_own().ret = SolveReturnPoint{};
    LoadResult r = load(bytes);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(rtn_solver_active());
    EXPECT_EQ(solver_state().ret.flag, 1);
    EXPECT_EQ(solver_state().ret.dir, 0);
    EXPECT_EQ(solver_state().ret.program, RTN_MARKER_INTEG);
    EXPECT_EQ(solver_state().state, 4);
}

}  // namespace
