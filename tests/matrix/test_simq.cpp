// The simultaneous equations: SIMQ makes the three matrices and shows their
// menu, MATA and MATB open the editor on them, MATX solves and opens the
// editor on the solution.  Sessions run through the keys of the headless
// host and are read back from the screen and the variables.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/continuation.h"
#include "core/exec.h"
#include "display/disp_bitmap.h"
#include "display/menus.h"
#include "display/redisplay.h"
#include "display/screen_reader.h"
#include "host/host_double.h"
#include "matrix/editor_fixture.h"
#include "host/key_driver.h"
#include "matrix/linalg.h"
#include "matrix/mat_commands.h"
#include "matrix/mat_editor.h"
#include "matrix/mat_index.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "numbers/value_compare.h"
#include "memory/variables.h"

namespace {

// Numbers are given as text so that a fraction such as 1.5E-1 is not rounded through a binary
// double before it becomes a CalcReal.
CalcReal S(const char *text) { return real_from_string(text); }

Value *real(const char *x) { return val_new_real(S(x)); }

// Cells are listed in row-major order. The count is not checked here, so the caller must pass
// exactly rows * columns texts. The caller owns the result: comparison values are freed by the
// test, values handed to put are not.
Value *matrix(int rows, int columns, std::initializer_list<const char *> cells) {
    RealMatrixValue *m = val_new_real_matrix(rows, columns);
    int i = 0;
    for (const char *c : cells) val_matrix_set_number(m, i++, S(c));
    return m;
}

// Cells as (re, im) pairs.
Value *cmatrix(int rows, int columns, std::initializer_list<const char *> parts) {
    // The index counts parts, not cells: cell k has its real part at 2k and its imaginary part at
    // 2k + 1. A 2 x 1 matrix therefore needs four texts, and {"1", "-1", "2", "0"} gives 1 - i and
    // 2.
    ComplexMatrixValue *m = val_new_complex_matrix(rows, columns);
    int i = 0;
    for (const char *p : parts) m->body->cells[i++] = S(p);
    return m;
}

// One number as each kind of build should produce it: 34 digits for decimal reals, about 16 for
// binary ones, whose last digits carry the rounding of the elimination.
struct Solved {
    const char *decimal, *binary;
};
// The solution of the system SimqSessionThroughTheKeys types in:
//   4 x - 2 y + 1.5 z = 12,  3 x + 6 y - 4 z = -25,  2 x + y + 8 z = 32.5
// written by tools/gen_simq_reference.py
const Solved kSolution[] = {
    {"5.957446808510638297872340425531915e-1", "0.5957446808510637"},
    {"-1.712765957446808510638297872340426", "-1.7127659574468093"},
    {"4.127659574468085106382978723404255", "4.127659574468084"},
};

// Tests work in two ways. Keys sent through drv_keys come back with the job already finished,
// while commands sent through run can return E_INTERRUPTIBLE and leave a job that finish, or the
// test itself, has to drive. The helpers are static and keep no state: everything they touch is
// the global stack, directory, menu and continuation.
class Simq : public EditorTest {
protected:
    void TearDown() override {
        // Allocation failure is switched off first, so that the cleanup below cannot run into it.
        // A test left early by an ASSERT may still have a job pending; calling it with true lets
        // it give up what it holds before the continuation is cleared.
        mem_fail_at(0);
        if (continuation_job() != nullptr) continuation_job()(true);
        continuation_end();
        mat_set_singular_is_error(false);
        // This has to follow the abort above, because a job stopped halfway still holds its
        // prepared X until then.
        EXPECT_EQ(mat_simq_prepared(), nullptr);
        EditorTest::TearDown();
    }

    // A negative number means no argument: the CommandArg then stays as constructed, which SIMQ
    // refuses with E_INVALID_TYPE. Zero is passed on as a real argument, so its refusal can be
    // tested too.
    static ErrorCode run(int command, int number = -1) {
        CommandArg a;
        if (number >= 0) {
            a.kind = AK_NUMBER;
            a.payload.num = number;
        }
        return exec_invoke(command, &a);
    }
    // A command that may start a job, run to its end.
    static ErrorCode finish(ErrorCode e) {
        while (e == E_INTERRUPTIBLE && continuation_job() != nullptr) e = continuation_job()(false);
        // Called even when the command never started a job, so the next command always begins
        // without a continuation.
        continuation_end();
        return e;
    }
    static CalcReal x_real() { return val_as_real(x())->x; }
    // For a real matrix i is a cell, for a complex one it is a part, so 1 means the imaginary part
    // of the first cell. The variable must exist and be a matrix, since the last cast is used
    // without a null check.
    static CalcReal cell(const char *name, int i) {
        Value *v = get(name);
        if (RealMatrixValue *m = val_as_real_matrix(v)) return m->body->cells[i].number;
        return val_as_complex_matrix(v)->body->cells[i];
    }
    static bool same(const Value *a, const Value *b) { return val_equal(a, b); }
    // With no message shown this gives an empty string, so a comparison fails normally instead of
    // reading past the end of the list.
    static std::string message() { return disp_screen().messages.empty() ? std::string() : disp_screen().messages[0]; }
    // The name travels as a length and bytes without a terminating zero, and it has to fit in
    // payload.text.
    static ErrorCode named(int command, const char *name) {
        CommandArg a;
        a.kind = AK_NAME;
        a.length = static_cast<uint16_t>(std::strlen(name));
        std::memcpy(a.payload.text, name, a.length);
        return exec_invoke(command, &a);
    }
    // A subdirectory "SUB" of HOME made current.
    static Directory *enter_subdirectory() {
        // The old directory is returned so that the test can go back with dir_set_current and look
        // at what was left there.
        Directory *home = dir_current();
        EXPECT_EQ(named(CMD_CRDIR, "SUB"), E_NONE);
        EXPECT_EQ(named(CMD_CHDIR, "SUB"), E_NONE);
        EXPECT_NE(dir_current(), home);
        return home;
    }
    // The three matrices as SIMQ 2 makes them, stored directly.
    static void two_unknowns(Value *a, Value *b) {
        put("MATA", a);
        put("MATB", b);
        put("MATX", matrix(2, 1, {"0", "0"}));
        // With this menu up, F1, F2 and F3 mean MATA, MATB and MATX. A failing ASSERT leaves only
        // this helper, not the test that called it.
        ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, MENUID_MATRIX_SIMQ, false), E_NONE);
    }
};

// The tolerance is relative to want: for 4.1277 a decimal build allows a difference of about
// 4.1E-31. A want of zero would accept only an exact zero.
bool close_to(const CalcReal &got, const CalcReal &want) {
#if VORNAK_BINARY
    const CalcReal tolerance = S("1E-14");
#else
    const CalcReal tolerance = S("1E-31");
#endif
    return real_abs(got - want) <= tolerance * real_abs(want);
}

// ---- SIMQ ---------------------------------------------------------------------------------------
TEST_F(Simq, SimqSessionThroughTheKeys) {
    drv_command(CMD_SIMQ);
    drv_keys("3 ENTER");
    ASSERT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_MATRIX_SIMQ);
    Value *zeros3 = matrix(3, 3, {"0", "0", "0", "0", "0", "0", "0", "0", "0"});
    Value *zeros1 = matrix(3, 1, {"0", "0", "0"});
    EXPECT_TRUE(same(get("MATA"), zeros3));
    EXPECT_TRUE(same(get("MATB"), zeros1));
    EXPECT_TRUE(same(get("MATX"), zeros1));
    val_free(zeros3);
    val_free(zeros1);

    drv_keys("F1");   // MATA
    // The target mode reads 3 while the editor is open on a named matrix and 0 again after EXIT;
    // later tests use the 0 to show that no editor was opened.
    ASSERT_EQ(mat_index().index_target_mode, 3);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_MATRIX_EDIT1);
    EXPECT_EQ(x_row(), "1:1=0.0000");
    // Each cell typed, then → (the sixth key of the editor's menu).
    drv_keys("4 F6 2 CHS F6 1.5 F6 3 F6 6 F6 4 CHS F6 2 F6 1 F6 8 F6");
    EXPECT_EQ(x_row(), "1:1=4.0000") << "→ from the last cell wraps to the first";
    drv_keys("EXIT");
    EXPECT_EQ(mat_index().index_target_mode, 0);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_MATRIX_SIMQ) << "back to the equations' menu";
    Value *a = matrix(3, 3, {"4", "-2", "1.5", "3", "6", "-4", "2", "1", "8"});
    EXPECT_TRUE(same(get("MATA"), a));
    val_free(a);

    drv_keys("F2");   // MATB, a column: ↓ is the fourth key
    EXPECT_EQ(std::string(mat_index().index_target_name, mat_index().index_target_length), "MATB");
    // No arrow follows 32.5, so the comparison below also proves that EXIT stores the number still
    // being typed.
    drv_keys("12 F4 25 CHS F4 32.5 EXIT");
    Value *b = matrix(3, 1, {"12", "-25", "32.5"});
    EXPECT_TRUE(same(get("MATB"), b));
    val_free(b);

    drv_keys("F3");   // MATX: solved in slices, then the editor on the solution
    EXPECT_EQ(continuation_job(), nullptr);
    ASSERT_EQ(mat_index().index_target_mode, 3);
    EXPECT_EQ(std::string(mat_index().index_target_name, mat_index().index_target_length), "MATX");
    EXPECT_EQ(mat_index().index_return_menu, MENUID_MATRIX_SIMQ);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_MATRIX_EDIT1);
    EXPECT_EQ(x_row(), "1:1=0.5957");
    for (int i = 0; i < 3; i++) {
#if VORNAK_BINARY
        const CalcReal want = S(kSolution[i].binary);
#else
        const CalcReal want = S(kSolution[i].decimal);
#endif
        EXPECT_TRUE(close_to(cell("MATX", i), want)) << "row " << i + 1;
    }
    // X holds the first element at full precision. The decimal text serves both builds here, since
    // it differs from the binary one by far less than 1E-14.
    EXPECT_TRUE(close_to(x_real(), S(kSolution[0].decimal)));
    drv_keys("F4");
    EXPECT_EQ(x_row(), "2:1=-1.7128");
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_MATRIX_SIMQ);
    // The cursor has been on this cell, which shows -1.7128. Leaving it must store the full value
    // back; the rounded display would miss the tolerance by far.
    EXPECT_TRUE(close_to(cell("MATX", 1), S(kSolution[1].decimal)));
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_MATRIX1) << "the equations' menu leads back to MATRIX";
}

TEST_F(Simq, SimqResizesWhatIsInScope) {
    put("MATA", matrix(2, 2, {"1", "2", "3", "4"}));
    put("MATB", val_new_string("AB", 2));
    put("MATX", cmatrix(1, 1, {"5", "6"}));
    ASSERT_EQ(run(CMD_SIMQ, 3), E_NONE);
    // Values keep their storage position, not their row and column: the 3 that began row 2 of the
    // 2 x 2 matrix becomes the third cell of row 1, and the 4 starts row 2.
    Value *a = matrix(3, 3, {"1", "2", "3", "4", "0", "0", "0", "0", "0"});
    Value *b = matrix(3, 1, {"0", "0", "0"});
    Value *x = cmatrix(3, 1, {"5", "6", "0", "0", "0", "0"});
    EXPECT_TRUE(same(get("MATA"), a)) << "four values kept in row-major order";
    EXPECT_TRUE(same(get("MATB"), b)) << "a string is replaced by zeros";
    EXPECT_TRUE(same(get("MATX"), x)) << "a complex matrix stays complex";
    val_free(a);
    val_free(b);
    val_free(x);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_MATRIX_SIMQ);

    // A "MATA" of a parent directory is not in scope: a new one is made here.
    put("MATA", matrix(1, 1, {"7"}));
    Directory *home = enter_subdirectory();
    ASSERT_EQ(run(CMD_SIMQ, 1), E_NONE);
    EXPECT_TRUE(real_iszero(cell("MATA", 0)));
    // Back in the parent, the 7 must have survived the SIMQ run in the subdirectory.
    dir_set_current(home);
    EXPECT_EQ(real_to_double(cell("MATA", 0)), 7);
}

TEST_F(Simq, SimqRefusalsChangeNothing) {
    struct Case {
        const char *what;
        CommandArg arg;
        ErrorCode want;
    };
    CommandArg zero, indirect, none;
    zero.kind = AK_NUMBER;
    zero.payload.num = 0;
    indirect.kind = AK_IND_NUMBER;
    indirect.payload.num = 3;
    const Case cases[] = {
        {"SIMQ 0", zero, E_DIMENSION_ERROR},
        {"IND", indirect, E_INVALID_TYPE},
        {"no number", none, E_INVALID_TYPE},
    };
    for (const Case &c : cases) {
        // exec_invoke takes a pointer to a modifiable argument, so each case passes a copy of its
        // constant one.
        CommandArg arg = c.arg;
        EXPECT_EQ(exec_invoke(CMD_SIMQ, &arg), c.want) << c.what;
        EXPECT_EQ(get("MATA"), nullptr) << c.what;
        EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], -1) << c.what;
    }
    // Memory running out at any allocation: nothing stored, the menu as it
    // was, nothing leaked.
    put("MATA", matrix(1, 1, {"9"}));
    // A separate copy, because resizing may change the stored matrix itself. It is made before the
    // live blocks are counted, so it belongs to the baseline.
    Value *before = val_duplicate(get("MATA"));
    const long live = mem_live_blocks();
    ErrorCode e = E_INSUFFICIENT_MEMORY;
    // Pass k makes the k-th allocation fail. The loop ends at the first k beyond what SIMQ
    // allocates, where the command succeeds; the check after the loop rules out an end through
    // some other error.
    for (long k = 1; e == E_INSUFFICIENT_MEMORY; k++) {
        mem_fail_at(k);
        e = run(CMD_SIMQ, 2);
        // Switched off before the checks, so that only the command itself meets the failure.
        mem_fail_at(0);
        if (e != E_INSUFFICIENT_MEMORY) break;
        EXPECT_EQ(get("MATB"), nullptr) << "allocation " << k;
        EXPECT_TRUE(same(get("MATA"), before)) << "allocation " << k;
        EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], -1) << "allocation " << k;
        EXPECT_EQ(mem_live_blocks(), live) << "allocation " << k;
    }
    EXPECT_EQ(e, E_NONE);
    EXPECT_EQ(val_as_real_matrix(get("MATA"))->rows, 2);
    val_free(before);
}

// ---- MATA, MATB, MATX ------------------------------------------------------------------------------
TEST_F(Simq, MatxFindsItsMatricesOrSaysWhy) {
    struct Case {
        const char *what;
        Value *a, *b;
        ErrorCode want;
    };
    const Case cases[] = {
        {"no MATB", matrix(1, 1, {"1"}), nullptr, E_NONEXISTENT},
        {"no MATA", nullptr, matrix(1, 1, {"1"}), E_NONEXISTENT},
        {"MATB a string", matrix(1, 1, {"1"}), val_new_string("B", 1), E_ALPHA_DATA_IS_INVALID},
        {"MATA a string", val_new_string("A", 1), matrix(1, 1, {"1"}), E_ALPHA_DATA_IS_INVALID},
        {"MATA a list", val_new_list(0), matrix(1, 1, {"1"}), E_INVALID_TYPE},
        {"MATB a real", matrix(1, 1, {"1"}), real("2"), E_INVALID_TYPE},
        {"MATA not square", matrix(1, 2, {"1", "2"}), matrix(1, 1, {"1"}), E_DIMENSION_ERROR},
        {"MATB of other rows", matrix(1, 1, {"1"}), matrix(2, 1, {"1", "2"}), E_DIMENSION_ERROR},
        {"a text cell", matrix(1, 1, {"1"}), nullptr, E_ALPHA_DATA_IS_INVALID},
    };
    for (const Case &c : cases) {
        // The sum must be 2 on the first pass as well, before this test has stored either
        // variable, so purging a missing name counts as success.
        int purged = var_purge("MATA", 4, false, true, true) + var_purge("MATB", 4, false, true, true);
        ASSERT_EQ(purged, 2);
        if (c.a) put("MATA", c.a);
        if (c.b) put("MATB", c.b);
        // Setting a text cell can fail and has to be asserted, so this MATB is built here and its
        // table entry holds a null.
        if (std::strcmp(c.what, "a text cell") == 0) {
            RealMatrixValue *b = val_new_real_matrix(1, 1);
            ASSERT_TRUE(val_matrix_set_text(b, 0, "T", 1));
            put("MATB", b);
        }
        put("MATX", real("5"));
        // The 3 in X and the 5 in MATX are markers: after each refusal both must still be there.
        // The 3 is dropped at the end of the pass so that the stack does not grow.
        ASSERT_EQ(stack_push_quiet(real("3")), E_NONE);
        EXPECT_EQ(finish(run(CMD_MATX)), c.want) << c.what;
        EXPECT_EQ(real_to_double(x_real()), 3) << c.what;
        EXPECT_EQ(real_to_double(val_as_real(get("MATX"))->x), 5) << c.what << ": MATX untouched";
        EXPECT_EQ(mat_index().index_target_mode, 0) << c.what;
        EXPECT_EQ(mat_simq_prepared(), nullptr) << c.what;
        stack_discard_x();
    }
}

TEST_F(Simq, EquationMatricesOfAParentAreNotWritable) {
    put("MATA", matrix(1, 1, {"1"}));
    put("MATB", matrix(1, 1, {"4"}));
    Directory *home = enter_subdirectory();
    const int child = dir_current()->id;
    // The editor would write into the parent's matrix, so opening it is refused, although MATX may
    // read the same matrix.
    EXPECT_EQ(run(CMD_MATA), E_VARIABLE_NOT_WRITABLE);
    EXPECT_EQ(run(CMD_MATB), E_VARIABLE_NOT_WRITABLE);
    // Solving reads them from the parent and stores the solution here.
    ASSERT_EQ(finish(run(CMD_MATX)), E_NONE);
    EXPECT_EQ(real_to_double(cell("MATX", 0)), 4);
    EXPECT_EQ(mat_index().index_target_dir, child);
    // Taking the menu away leaves the editor while its target directory is still the current one.
    ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, -1, false), E_NONE);
    dir_set_current(home);
    EXPECT_EQ(var_find("MATX", 4, nullptr), nullptr);
}

TEST_F(Simq, ComplexSolutionOpensWithAComplexX) {
    struct Case {
        const char *what;
        Value *a, *b, *want;
    };
    // x + i y = 1 + i, 2 y = 4: y = 2, x = 1 - i.  Then a real A with a
    // complex B: x + y = 1 + i, 2 y = 4: y = 2, x = -1 + i.
    const Case cases[] = {
        {"complex A", cmatrix(2, 2, {"1", "0", "0", "1", "0", "0", "2", "0"}), matrix(2, 1, {"1", "4"}),
         nullptr},
        {"complex A and B", cmatrix(2, 2, {"1", "0", "0", "1", "0", "0", "2", "0"}),
         cmatrix(2, 1, {"1", "1", "4", "0"}), cmatrix(2, 1, {"1", "-1", "2", "0"})},
        {"complex B", matrix(2, 2, {"1", "1", "0", "2"}), cmatrix(2, 1, {"1", "1", "4", "0"}),
         cmatrix(2, 1, {"-1", "1", "2", "0"})},
    };
    for (const Case &c : cases) {
        two_unknowns(c.a, c.b);
        ASSERT_EQ(stack_push_quiet(real("7")), E_NONE);
        stack_set_lastx(real("8"));
        ASSERT_EQ(finish(run(CMD_MATX)), E_NONE) << c.what;
        // A null want stands for the first case, x + i y = 1 and 2 y = 4: y = 2, so x = 1 - 2i.
        Value *want = c.want ? c.want : cmatrix(2, 1, {"1", "-2", "2", "0"});
        EXPECT_TRUE(same(get("MATX"), want)) << c.what;
        const ComplexValue *z = val_as_complex(x());
        ASSERT_NE(z, nullptr) << c.what;
        const ComplexMatrixValue *m = val_as_complex_matrix(want);
        EXPECT_TRUE(z->re == m->body->cells[0] && z->im == m->body->cells[1]) << c.what;
        val_free(want);
        // An index of 0 means one level: the 7 was replaced by the first element of the solution.
        // Had it been pushed up, the index would be 1.
        EXPECT_EQ(stack_top_index(), 0) << c.what << ": the old X is released, not pushed";
        EXPECT_EQ(real_to_double(val_as_real(stack_lastx_value())->x), 8) << c.what << ": LASTx untouched";
        ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, -1, false), E_NONE);
        stack_discard_x();
    }
}

TEST_F(Simq, SingularMatrixBothWays) {
    // A consistent singular system: the tiny pivot gives the exact [3 0].
    for (bool is_error : {true, false}) {
        mat_set_singular_is_error(is_error);
        // Elimination leaves 0 y = 0. With the tiny pivot y becomes 0 / tiny = 0, and x + 2 y = 3
        // then gives exactly 3, so the test can compare without a tolerance.
        two_unknowns(matrix(2, 2, {"1", "2", "2", "4"}), matrix(2, 1, {"3", "6"}));
        drv_keys("F3");
        if (is_error) {
            EXPECT_EQ(message(), "Singular Matrix");
            EXPECT_EQ(mat_index().index_target_mode, 0);
            EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_MATRIX_SIMQ);
            EXPECT_TRUE(real_iszero(cell("MATX", 0))) << "MATX unchanged";
        } else {
            EXPECT_EQ(mat_index().index_target_mode, 3);
            EXPECT_EQ(real_to_double(cell("MATX", 0)), 3);
            EXPECT_TRUE(real_iszero(cell("MATX", 1)));
            EXPECT_EQ(x_row(), "1:1=3.0000");
        }
        EXPECT_EQ(mat_simq_prepared(), nullptr);
        ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, -1, false), E_NONE);
    }
}

TEST_F(Simq, SeveralRightHandSidesGiveSeveralSolutionColumns) {
    put("MATA", matrix(3, 3, {"2", "0", "0", "0", "4", "0", "0", "0", "5"}));
    put("MATB", matrix(3, 2, {"2", "1", "8", "2", "5", "10"}));
    put("MATX", matrix(3, 1, {"0", "0", "0"}));
    ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, MENUID_MATRIX_SIMQ, false), E_NONE);
    drv_keys("F3");
    // A is diagonal, so each row of B is divided by 2, 4 or 5: (2, 1) gives 1 and 0.5, (8, 2)
    // gives 2 and 0.5, (5, 10) gives 1 and 2.
    Value *want = matrix(3, 2, {"1", "0.5", "2", "0.5", "1", "2"});
    EXPECT_TRUE(same(get("MATX"), want)) << "MATX takes the shape of the solution";
    val_free(want);
    // The solution's first element is typed over, not lifted.
    drv_keys("7 F6");
    EXPECT_EQ(x_row(), "1:2=0.5000");
    EXPECT_EQ(stack_top_index(), 0);
    EXPECT_EQ(real_to_double(cell("MATX", 0)), 7);
}

TEST_F(Simq, ExitStopsTheSolution) {
    // Large enough that one slice does not finish the solution, which leaves a job to interrupt
    // after the first call.
    const int n = 30;
    RealMatrixValue *a = val_new_real_matrix(n, n);
    RealMatrixValue *b = val_new_real_matrix(n, 1);
    for (int i = 0; i < n; i++) {
        // i * (n + 1) walks the diagonal: for i = 2 it is 62, which is row 2, column 2 counted
        // from zero.
        a->body->cells[i * (n + 1)].number = real_from_int(2);
        b->body->cells[i].number = real_from_int(i);
    }
    put("MATA", a);
    put("MATB", b);
    put("MATX", real("5"));
    ASSERT_EQ(stack_push_quiet(real("1")), E_NONE);
    // The pointer is kept, not the value, so the later check shows that X is the very same object
    // and not an equal copy.
    Value *x_before = x();
    ASSERT_EQ(run(CMD_MATX), E_INTERRUPTIBLE);
    ASSERT_NE(continuation_job(), nullptr);
    // The X for the editor is made before solving begins and waits here while the job runs.
    EXPECT_NE(mat_simq_prepared(), nullptr);
    EXPECT_EQ(continuation_job()(false), E_INTERRUPTIBLE);
    EXPECT_EQ(continuation_job()(true), E_INTERRUPTED);
    continuation_end();
    EXPECT_EQ(mat_simq_prepared(), nullptr) << "the prepared X is released";
    EXPECT_EQ(x(), x_before);
    EXPECT_EQ(real_to_double(val_as_real(get("MATX"))->x), 5);
    EXPECT_EQ(mat_index().index_target_mode, 0);
    EXPECT_FALSE(mat_job_active());
}

TEST_F(Simq, FlagsKeptAndNoTrace) {
    two_unknowns(matrix(2, 2, {"2", "0", "0", "4"}), matrix(2, 1, {"2", "8"}));
    flag_set(66);   // GROW
    flag_set(77);
    flag_set(FLAG_PRINTER);
    flag_set(FLAG_PRINT_TRACE);
    flag_set(FLAG_PRINT_RUNNING);
    // Emptied after the flags are set, so anything found later was printed by one of the three
    // commands despite tracing being on.
    host_double_printed.clear();
    for (int command : {CMD_MATA, CMD_MATB, CMD_MATX}) {
        ASSERT_EQ(finish(run(command)), E_NONE) << command;
        EXPECT_EQ(mat_index().index_target_mode, 3) << command;
        EXPECT_EQ(flag_byte(66), 1) << command;
        EXPECT_EQ(flag_byte(77), 1) << command;
        EXPECT_TRUE(host_double_printed.empty()) << command;
        ASSERT_EQ(menu_set_level(MENU_LEVEL_APP, MENUID_MATRIX_SIMQ, false), E_NONE);
        flag_set(66);   // leaving the editor went back to WRAP
    }
    // MATX ran last, and opening the editor on MATA and MATB changed neither, so 4 y = 8 still
    // gives 2.
    EXPECT_EQ(real_to_double(cell("MATX", 1)), 2);
}

}  // namespace
