// Plotting through the headless host: "PPAR" and its repair, the set-up
// commands and their messages, the renderer's bitmap (axes, ticks, labels,
// the curve), SCAN, the plot screen's keys, and a plot that survives a
// restart.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "commands/program_run_fixture.h"
#include "core/eng.h"
#include "core/fresh_process.h"
#include "core/command_numbers.h"
#include "vornak_keys.h"
#include "display/menus.h"
#include "display/plot.h"
#include "equations/eqn_data.h"
#include "numbers/mem.h"
#include "vornak_engine.h"

namespace {

class Plot : public ProgramRun {
protected:
    static ListValue *ppar() { return val_as_list(var_find("PPAR", 4, nullptr)); }
    static Value *item(int i) { return ppar()->body->items[i]; }
    static double num(int i) {
        RealValue *r = val_as_real(item(i));
        return r ? real_to_double(r->x) : -1e300;
    }
    static std::string unit_of(int i) {
        UnitValue *u = val_as_unit(item(i));
        return u ? std::string(u->text, static_cast<size_t>(u->length)) : std::string("<none>");
    }
    // A plot set up from the keyboard's point of view: the limits written
    // straight into "PPAR".
    static void limits(double x1, double x2, double y1, double y2) {
        PlotParams p;
        plot_read_ppar(&p);
        ASSERT_EQ(p.err, E_NONE);
        ASSERT_TRUE(plot_set_ppar_real(&p, PPAR_X_MIN, real_from_double(x1)));
        ASSERT_TRUE(plot_set_ppar_real(&p, PPAR_X_MAX, real_from_double(x2)));
        ASSERT_TRUE(plot_set_ppar_real(&p, PPAR_Y_MIN, real_from_double(y1)));
        ASSERT_TRUE(plot_set_ppar_real(&p, PPAR_Y_MAX, real_from_double(y2)));
    }
    static ErrorCode named(int command, const char *name) {
        CommandArg a = name_arg(name);
        return exec_invoke(command, &a);
    }
    // Pastes the function and makes it the plot function.
    static void function(const char *label, const std::string &body) {
        paste("LBL \"" + std::string(label) + "\"\n" + body + "END\n");
        ASSERT_EQ(named(CMD_PGMPLOT, label), E_NONE);
    }
    static void plot() {
        drv_command(CMD_PLOT);
        drv_run();
    }
    static void push(Value *v) { ASSERT_EQ(stack_push(v), E_NONE); }
    static int w() { return disp_screen().width; }
    static int h() { return disp_screen().height; }
    static bool px(int x, int y) { return disp_get_pixel(x, y) != 0; }
    static int column_count(int x) {
        int n = 0;
        for (int y = 0; y < h(); y++) n += px(x, y);
        return n;
    }
    static uint64_t art_hash() {
        std::string art = screen_art(0, 0, w(), h());
        uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : art) hash = (hash ^ c) * 1099511628211ull;
        return hash;
    }
    static std::string art() { return screen_art(0, 0, w(), h()); }
    static int tones() { return static_cast<int>(host_double_tones.size()); }
    static void key(int k) { drv_tap(k); }
    static void shifted(int k) {
        drv_tap(KEY_SHIFT);
        drv_tap(k);
    }
    // The plot of y^3 + y = x, x from 0 to 2 and y from 0 to 1.5, its
    // integrals to the accuracy acc.
    static void plot_implicit_cubic(const char *acc) {
        int pos = -1;
        ASSERT_EQ(var_store("EQ", 2, val_new_equation("B^3+B=A", 7, false, &pos), false, false), E_NONE);
        ASSERT_EQ(named(CMD_EQNPLOT, "EQ"), E_NONE);
        ASSERT_EQ(named(CMD_XAXIS, "A"), E_NONE);
        ASSERT_EQ(named(CMD_YAXIS, "B"), E_NONE);
        ASSERT_EQ(var_store("ACC", 3, val_new_real(real_from_string(acc)), false, false), E_NONE);
        limits(0, 2, 0, 1.5);
        plot();
    }
};

// ---- "PPAR" and its repair ---------------------------------------------------------------------------
TEST_F(Plot, MissingPparIsMadeAndViewShowsTheDefaults) {
    ASSERT_EQ(ppar(), nullptr);
    drv_command(CMD_VIEW_P);
    ASSERT_NE(ppar(), nullptr);
    EXPECT_EQ(ppar()->count, PPAR_COUNT);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_PLOT_VIEW);
    EXPECT_EQ(screen_row_text(0), "XMIN=-1.0000");
    EXPECT_EQ(screen_row_text(1), "XMAX=1.0000");
    EXPECT_EQ(screen_row_text(2), "YMIN=-1.0000");
    EXPECT_EQ(screen_row_text(3), "YMAX=1.0000");
}

TEST_F(Plot, RepairKeepsWhatTheListHolds) {
    struct Case {
        const char *what;
        int count;          // elements stored; 0: the real 5 instead of a list
        bool string_in_3;
        int count_after;
        double xmin_read;
    };
    const Case cases[] = {
        {"the real 5", 0, false, 18, -1},
        {"ten elements, element 3 is 7", 10, false, 18, 7},
        {"twenty-five elements", 25, false, 25, 7},
        {"a string in element 3", 18, true, 18, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Value *stored;
        if (c.count == 0) {
            stored = val_new_real(real_from_int(5));
        } else {
            ListValue *l = val_new_list(c.count);
            for (int i = 0; i < c.count; i++) l->body->items[i] = val_new_real(real_from_int(i == 3 ? 7 : 4));
            if (c.string_in_3) {
                val_free(l->body->items[3]);
                l->body->items[3] = val_new_string("ABC", 3);
            }
            stored = l;
        }
        store("PPAR", stored);
        PlotParams p;
        plot_read_ppar(&p);
        ASSERT_EQ(p.err, E_NONE);
        EXPECT_EQ(ppar()->count, c.count_after);
        EXPECT_EQ(real_to_double(p.x.min), c.xmin_read);
        if (c.count == 10) {
            EXPECT_EQ(num(9), 4) << "element 9 is kept";
            EXPECT_EQ(num(4), 4) << "the maximum too";
            EXPECT_EQ(num(10), 0);
            EXPECT_EQ(num(11), 0);
            EXPECT_EQ(num(17), 0);
            EXPECT_EQ(p.mode, 4);
        }
        if (c.count == 25) {
            EXPECT_EQ(num(24), 4) << "elements past 18 are kept";
        }
        if (c.string_in_3) {
            EXPECT_EQ(item(3)->kind, VK_STRING) << "the string stays";
        }
        if (c.count == 0) {
            EXPECT_EQ(num(3), -1);
            EXPECT_EQ(num(4), 1);
            EXPECT_EQ(item(1)->kind, VK_STRING);
        }
    }
}

// Every allocation of the repair failing in turn: the read reports memory,
// the list is never left with a hole, and a later read completes it.
TEST_F(Plot, RepairUnderFailingAllocations) {
    for (long n = 1; n < 200; n++) {
        SCOPED_TRACE(n);
        ListValue *l = val_new_list(3);
        for (int i = 0; i < 3; i++) l->body->items[i] = val_new_real(real_from_int(i == 0 ? 9 : 4));
        store("PPAR", l);
        PlotParams p;
        mem_fail_at(n);
        plot_read_ppar(&p);
        mem_fail_at(0);
        ListValue *now = ppar();
        ASSERT_NE(now, nullptr);
        for (int i = 0; i < now->count; i++) ASSERT_NE(now->body->items[i], nullptr) << i;
        EXPECT_EQ(num(0), 9) << "what was there stays";
        if (p.err == E_NONE) break;
        EXPECT_EQ(p.err, E_INSUFFICIENT_MEMORY);
        plot_read_ppar(&p);
        ASSERT_EQ(p.err, E_NONE);
        EXPECT_EQ(ppar()->count, PPAR_COUNT);
        EXPECT_EQ(num(PPAR_X_MAX), 1);
        EXPECT_EQ(item(PPAR_Y_NAME)->kind, VK_STRING);
    }
}

TEST_F(Plot, AListSharedWithTheStackIsCopiedBeforeRepair) {
    ListValue *l = val_new_list(2);
    l->body->items[0] = val_new_real(real_from_int(1));
    l->body->items[1] = val_new_real(real_from_int(2));
    push(val_duplicate(l));
    store("PPAR", l);
    drv_command(CMD_VIEW_P);
    EXPECT_EQ(ppar()->count, 18);
    EXPECT_EQ(val_as_list(stack_x())->count, 2) << "the copy on the stack is untouched";
}

// ---- limits and their units ----------------------------------------------------------------------------
TEST_F(Plot, LimitsConvertTheOtherEndIntoTheNewUnit) {
    struct Case {
        const char *what;
        int command;
        const char *unit;
        double value;
        const char *axis_unit_before;   // "" a plain axis
        double other_before;
        double other_after;
        const char *unit_after;
        const char *message;
    };
    // 1 m in ft = 1 / 0.3048 (Python: Decimal(1) / Decimal("0.3048")).
    const Case cases[] = {
        {"XMAX 100_cm on 0_m ... 2_m", CMD_XMAX, "cm", 100, "m", 0, 0, "cm", "XMAX=100.0000_cm"},
        {"XMIN 2_ft on -1_m ... 1_m", CMD_XMIN, "ft", 2, "m", 1, 3.280839895013123, "ft", "XMIN=2.0000_ft"},
        {"YMIN 3_kg on a metre axis", CMD_YMIN, "kg", 3, "m", 1, 1, "kg", "YMIN=3.0000_kg"},
        {"XMIN 2 on a plain axis", CMD_XMIN, "", 2, "", 1, 1, "<none>", "XMIN=2.0000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        PlotParams p;
        plot_read_ppar(&p);
        const bool x_axis = c.command == CMD_XMIN || c.command == CMD_XMAX;
        const bool minimum = c.command == CMD_XMIN || c.command == CMD_YMIN;
        const int base = x_axis ? PPAR_X_MIN : PPAR_Y_MIN;
        const int other = base + (minimum ? 1 : 0);
        if (*c.axis_unit_before) {
            Value *u = val_new_unit(real_from_int(0), c.axis_unit_before, static_cast<int>(std::strlen(c.axis_unit_before)));
            ASSERT_TRUE(plot_set_ppar_unit(&p, x_axis ? PPAR_X_ITEM : PPAR_Y_ITEM, u));
            val_free(u);
        }
        ASSERT_TRUE(plot_set_ppar_real(&p, other, real_from_double(c.other_before)));
        if (*c.unit) push(val_new_unit(real_from_double(c.value), c.unit, static_cast<int>(std::strlen(c.unit))));
        else push(val_new_real(real_from_double(c.value)));
        drv_command(c.command);
        EXPECT_EQ(num(base + (minimum ? 0 : 1)), c.value);
        EXPECT_NEAR(num(other), c.other_after, 1e-12);
        EXPECT_EQ(unit_of(x_axis ? PPAR_X_ITEM : PPAR_Y_ITEM), c.unit_after);
        UnitValue *u = val_as_unit(item(x_axis ? PPAR_X_ITEM : PPAR_Y_ITEM));
        if (u) {
            EXPECT_TRUE(real_iszero(u->x)) << "the template's number is 0";
        }
        EXPECT_EQ(screen_row_text(0), c.message);
        TearDown();
    }
    SetUp();
}

TEST_F(Plot, LimitShownByTheShiftedViewKeyIsPushedWithItsUnit) {
    push(val_new_unit(real_from_ratio(1, 2), "m", 1));
    drv_command(CMD_XMIN);
    drv_command(CMD_VIEW_P);
    drv_keys("S:F1");
    EXPECT_EQ(screen_row_text(0), "XMIN=0.5000_m");
    UnitValue *u = val_as_unit(stack_x());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(real_to_double(u->x), 0.5);
    EXPECT_EQ(std::string(u->text, static_cast<size_t>(u->length)), "m");
}

TEST_F(Plot, TwoRowViewJoinsTheRangeWithTheEllipsis) {
    drv_stop();
    drv_start();
    eng_repaint(2, 22, 0);   // the smallest display
    limits(-1, 1, -5, -1);
    drv_command(CMD_VIEW_P);
    EXPECT_EQ(screen_row_text(0), "X:-1.0000{26}1.0000");
    EXPECT_EQ(screen_row_text(1), "Y:-5.0000{26}-1.0000");
}

// ---- the plot function, the axes and the menus -------------------------------------------------------------
TEST_F(Plot, PlotMenuShowsTheFunctionAndTheAxes) {
    drv_command(CMD_PLOT_M);
    EXPECT_EQ(screen_row_text(0), "No Plot Function Set");
    function("F", "MVAR \"T\"\nRCL \"T\"\nX^2\n");
    ASSERT_EQ(named(CMD_XAXIS, "T"), E_NONE);
    drv_command(CMD_PLOT_M);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_PLOT);
    EXPECT_EQ(screen_row_text(0), "\"F\"");
    EXPECT_EQ(screen_row_text(1), "X:T Y:<STK>");
}

TEST_F(Plot, AxisNamesTheFunctionDoesNotUseAreCleared) {
    function("F", "MVAR \"T\"\nRCL \"T\"\nX^2\n");
    struct Case {
        const char *x, *y, *shown;
    };
    const Case cases[] = {
        {"Q", "", "X:<STK> Y:<STK>"},   // not a variable of the function
        {"T", "T", "X:T Y:<STK>"},      // the same name twice
        {"", "T", "X:<STK> Y:<STK>"},   // y without x
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_EQ(named(CMD_XAXIS, c.x), E_NONE);
        ASSERT_EQ(named(CMD_YAXIS, c.y), E_NONE);
        drv_command(CMD_PARAM);
        EXPECT_EQ(screen_row_text(0), c.shown);
        EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_PLOT_PARAM);
    }
}

TEST_F(Plot, EquationFunctionIsShownAndPlotted) {
    int pos = -1;
    ASSERT_EQ(var_store("EQ", 2, val_new_equation("A*B", 3, false, &pos), false, false), E_NONE);
    ASSERT_EQ(named(CMD_EQNPLOT, "EQ"), E_NONE);
    ASSERT_EQ(named(CMD_XAXIS, "B"), E_NONE);
    drv_command(CMD_PLOT_M);
    EXPECT_EQ(screen_row_text(0), "'A*B'");
    EXPECT_EQ(screen_row_text(1), "X:B Y:<STK>") << "B is a variable of the equation";
    drv_keys("S:F1");   // shows the function and pushes a copy
    EXPECT_EQ(stack_x()->kind, VK_EQUATION);
    EXPECT_EQ(named(CMD_EQNPLOT, "NONE"), E_NONEXISTENT);
    ASSERT_EQ(var_store("R", 1, val_new_real(real_from_int(1)), false, false), E_NONE);
    EXPECT_EQ(named(CMD_EQNPLOT, "R"), E_INVALID_TYPE);
    ASSERT_EQ(var_store("A", 1, val_new_real(real_from_string("0.5")), false, false), E_NONE);
    plot();
    EXPECT_FALSE(exec_program_running());
    EXPECT_TRUE(plot_screen().active) << screen_row_text(0);
    EXPECT_EQ(num(PPAR_COLUMN), w() + 1) << "every column was evaluated";
    EXPECT_NEAR(num(PPAR_LAST_Y), 0.5 * (1 + 2.0 / 130), 1e-12) << "A*B at the column right of the display";
}

TEST_F(Plot, ShiftedPlotMenuKeys) {
    function("F", "MVAR \"T\"\nRCL \"T\"\n");
    ASSERT_EQ(named(CMD_XAXIS, "T"), E_NONE);
    drv_command(CMD_PLOT_M);
    drv_keys("S:F2");
    EXPECT_EQ(screen_row_text(0), "\"F\"");
    EXPECT_EQ(text_of(stack_x()), "F") << "a copy of the function";
    drv_keys("S:F3");
    EXPECT_EQ(screen_row_text(0), "X:T Y:<STK>");
    flag_clear(FLAG_PRINTER);
    drv_keys("S:F4");
    EXPECT_EQ(screen_row_text(0), "Printing Is Disabled");
    flag_set(FLAG_PRINTER);
    drv_keys("S:F4");
    EXPECT_EQ(screen_row_text(0), "Variables Printed");
    drv_keys("S:F5");
    EXPECT_EQ(screen_row_text(0), "XMIN=-1.0000");
    EXPECT_EQ(text_of(stack_x()), "F") << "the limit view pushes nothing";
}

TEST_F(Plot, PlotMenuInProgramModeShowsNothing) {
    disp_clear_messages();
    flag_set(FLAG_PROGRAM_MODE);
    EXPECT_EQ(exec_invoke(CMD_PLOT_M, nullptr), E_NONE);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_PLOT);
    EXPECT_EQ(disp_screen().message_rows, 0);
    flag_clear(FLAG_PROGRAM_MODE);
}

TEST_F(Plot, FunctionNamesThatCannotBePlotted) {
    struct Case {
        const char *what;
        Value *function;
        ErrorCode expected;
    };
    const Case cases[] = {
        {"a name of 9 characters", val_new_string("ABCDEFGHI", 9), E_NAME_TOO_LONG},
        {"an empty name", val_new_string("", 0), E_LABEL_NOT_FOUND},
        {"a missing label", val_new_string("NOPE", 4), E_LABEL_NOT_FOUND},
        {"no function", val_new_real(real_from_int(0)), E_NONEXISTENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlotParams p;
        plot_read_ppar(&p);
        ASSERT_TRUE(plot_set_ppar_object(&p, PPAR_FUNCTION, c.function));
        EXPECT_EQ(exec_invoke(CMD_PLOT, nullptr), c.expected);
        EXPECT_EQ(text_of(item(PPAR_FUNCTION)) == "<not a string>", c.expected == E_NONEXISTENT) << "kept";
        EXPECT_FALSE(exec_program_running());
        EXPECT_EQ(rtn_depth(), 0);
    }
}

TEST_F(Plot, AxisFromAnIndirectNumberIsRefused) {
    ASSERT_EQ(var_store("N", 1, val_new_real(real_from_int(3)), false, false), E_NONE);
    CommandArg a;
    a.kind = AK_IND_NAME;
    a.length = 1;
    a.payload.text[0] = 'N';
    EXPECT_EQ(exec_invoke(CMD_XAXIS, &a), E_INVALID_TYPE);
}

TEST_F(Plot, VariableMenusOfTheFunctionAndTheirExits) {
    EXPECT_EQ(exec_invoke(CMD_CONST, nullptr), E_NONEXISTENT);
    function("F", "MVAR \"T\"\nMVAR \"K\"\nRCL \"T\"\nRCL* \"K\"\n");
    drv_command(CMD_PARAM);
    drv_keys("F2");   // YAXIS before any x axis
    EXPECT_EQ(screen_row_text(0), "Restricted Operation");
    drv_keys("F1");   // choose x: the variable menu
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    drv_keys("F2");   // its first variable key, after the stack key
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_PLOT_PARAM) << "XAXIS brings PARAM back";
    EXPECT_EQ(screen_row_text(0), "X:T Y:<STK>");
    drv_keys("F1");
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_PLOT_PARAM) << "back to PARAM";
    drv_command(CMD_CONST);
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_VARMENU);
    drv_keys("EXIT");
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_PLOT) << "back to the plot menu";
}

// ---- the renderer ------------------------------------------------------------------------------------------------
TEST_F(Plot, FrameOfTheDefaultRanges) {
    function("F", "X^2\n");
    plot();
    EXPECT_TRUE(plot_screen().active);
    EXPECT_EQ(disp_screen().message_rows, MESSAGE_ROWS_GRAPHICS);
    // The axes cross at column 65 and row 32.
    for (int y = 0; y < h(); y++) EXPECT_TRUE(px(65, y)) << y;
    for (int x = 0; x < w(); x++) EXPECT_TRUE(px(x, 32) || x < 0) << x;
    // Ticks at -1, 0 and 1 on the x axis: rows 31 and 33 set at columns 0, 65, 130.
    for (int x : {0, 130}) {
        EXPECT_TRUE(px(x, 31)) << x;
        EXPECT_TRUE(px(x, 33)) << x;
    }
    // The tick labels: "-1" and "1" under the x axis at both ends, "1" and
    // "-1" right of the y axis at its top and bottom.
    EXPECT_EQ(screen_art(0, 34, 7, 5), ".....#.\n....##.\n###..#.\n.....#.\n....###\n");
    EXPECT_EQ(screen_art(128, 34, 3, 5), ".#.\n##.\n.#.\n.#.\n###\n");
    EXPECT_EQ(screen_art(67, 0, 3, 5), ".#.\n##.\n.#.\n.#.\n###\n");
    EXPECT_EQ(screen_art(67, 59, 7, 5), ".....#.\n....##.\n###..#.\n.....#.\n....###\n");
    // The curve: x = 0 at the axis, x = +-1 at the top corners.
    EXPECT_TRUE(px(0, 0));
    EXPECT_TRUE(px(130, 0));
    EXPECT_EQ(art_hash(), 4449112367850137561ull) << art();
}

TEST_F(Plot, LimitsAreOrderedAndEqualLimitsRefused) {
    function("F", "X^2\n");
    limits(2, 1, -1, 1);
    plot();
    EXPECT_EQ(num(PPAR_X_MIN), 1);
    EXPECT_EQ(num(PPAR_X_MAX), 2);
    drv_keys("EXIT");
    limits(1, 1, -1, 1);
    plot();
    EXPECT_FALSE(plot_screen().active);
    EXPECT_EQ(screen_row_text(0), "Invalid Data");
}

TEST_F(Plot, FailedPointsBreakTheCurve) {
    // 1/x: column 65 is exactly x = 0 and stays empty; the next column
    // starts again with a single pixel.
    function("R", "1/X\n");
    plot();
    EXPECT_TRUE(plot_screen().active);
    EXPECT_EQ(column_count(65), h()) << "only the y axis";
    // 1000x + 5: column 64 lies far below the display and column 65 far
    // above it; no line joins them.
    function("L", "1000\n*\n5\n+\n");
    drv_keys("EXIT");
    plot();
    EXPECT_EQ(column_count(64), 3) << "the x axis and its tick only: " << art();
    EXPECT_EQ(art_hash(), art_hash());
}

TEST_F(Plot, ScanFindsTheRange) {
    struct Case {
        const char *what;
        const char *body;
        double lo, hi;   // the samples' extremes widened by a tenth of their span
    };
    // x^2 sampled at columns 0, 10, ... 130 of -2 ... 2: the smallest
    // sample is (2/13)^2 = 4/169, the largest 4 (Python fractions).
    const double small = 4.0 / 169, span = 4 - small;
    const Case cases[] = {
        {"x squared", "X^2\n", small - span / 10, 4 + span / 10},
        {"a constant", "3\n", 2, 4},
        {"every point fails", "0\n1/X\n", -1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        function("S", c.body);
        limits(-2, 2, -1, 1);
        drv_command(CMD_SCAN);
        drv_run();
        EXPECT_FALSE(exec_program_running());
        EXPECT_NEAR(num(PPAR_Y_MIN), c.lo, 1e-12);
        EXPECT_NEAR(num(PPAR_Y_MAX), c.hi, 1e-12);
        EXPECT_EQ(num(PPAR_COLUMN), 140) << "14 samples";
        EXPECT_EQ(screen_row_text(2).substr(0, 5), "YMIN=");
        EXPECT_FALSE(plot_screen().active);
        TearDown();
    }
    SetUp();
}

TEST_F(Plot, PlotLeavesTheStackAsItWas) {
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic);
        SetUp();
        if (dynamic) drv_command(CMD_NSTK);
        push(val_new_real(real_from_int(42)));
        const int top = stack_top_index();
        function("D", "ENTER\nENTER\nX^2\n");   // leaves extra levels
        plot();
        EXPECT_EQ(stack_top_index(), top);
        EXPECT_EQ(x(), 42);
        TearDown();
    }
    SetUp();
}

TEST_F(Plot, PlotFromARunningProgramLetsItGoOn) {
    function("F", "X^2\n");
    run(paste("LBL \"P\"\nPLOT\n7\nEND\n"));
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(x(), 7) << "the step after PLOT ran";
    EXPECT_FALSE(plot_screen().active);
    EXPECT_TRUE(px(0, 0)) << "the plot stays";
}

TEST_F(Plot, TickLabelTexts) {
    struct Case {
        int64_t n;
        int e;
        bool point;
        const char *text;
    };
    const Case cases[] = {
        {5, 3, true, "5\x18" "3"}, {0, 5, true, "0"},      {5, 2, true, "500"},  {-2, 0, true, "-2"},
        {5, -2, true, "0.05"},     {-15, -1, true, "-1.5"}, {0, -2, true, "0.00"}, {5, -2, false, "0,05"},
        {2, 4, true, "2\x18" "4"}, {-3, -4, true, "-3\x18-4"},
    };
    for (const Case &c : cases) {
        flag_put(FLAG_DECIMAL_POINT, c.point);
        char buf[32];
        EXPECT_EQ(std::string(buf, static_cast<size_t>(plot_format_tick_text(c.n, c.e, buf))), c.text)
            << c.n << " e" << c.e;
    }
    flag_set(FLAG_DECIMAL_POINT);
}

// Labels show at most 4 significant digits in the display's format, and
// the zeros that lead a fraction are not among them.
TEST_F(Plot, LabelNumbersCountSignificantDigitsOnly) {
    struct Case {
        bool fix;        // FIX, else ALL
        int digits;
        const char *x;
        const char *text;
    };
    const Case cases[] = {
        {true, 4, "0.01538", "0.0154"},  {true, 4, "-0.01538", "-0.0154"}, {true, 4, "0.5", "0.5000"},
        {true, 4, "0.12345", "0.1235"},  {true, 4, "0.0001", "0.0001"},    {true, 4, "0.99994", "0.9999"},
        {true, 4, "0.99996", "1.000"},   {true, 4, "1.53849", "1.538"},    {true, 4, "1234.5678", "1235"},
        {true, 9, "0.01538", "0.0154"},  {true, 3, "0.01538", "0.015"},    {true, 2, "0.01538", "0.02"},
        {true, 4, "0", "0.0000"},        {false, 0, "0.01538", "1.538\x18-2"}, {false, 0, "0.25", "0.25"},
    };
    for (const Case &c : cases) {
        flag_set(FLAG_FIX_OR_ALL);
        flag_put(FLAG_ENG_OR_ALL, !c.fix);
        flag_set_display_digits(c.digits);
        char buf[32];
        int n = plot_format_label_number(real_from_string(c.x), buf, sizeof buf);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.text) << (c.fix ? "FIX " : "ALL ") << c.digits << " " << c.x;
    }
}

TEST_F(Plot, FramesOfOtherRanges) {
    struct Case {
        const char *what;
        double x1, x2, y1, y2;
        uint64_t hash;
    };
    const Case cases[] = {
        {"x 0 ... 0.05: ticks every 0.01", 0, 0.05, -1, 1, 8512422464051653365ull},
        {"x 0 ... 20000: 0 and 2E4", 0, 20000, -1, 1, 7019513531155803429ull},
        {"x 1 ... 2: y axis at column 0", 1, 2, -1, 1, 4910971378790473110ull},
        {"y 5 ... 6: x axis on the bottom row", -1, 1, 5, 6, 15993178091197964976ull},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        function("K", "0\n");
        limits(c.x1, c.x2, c.y1, c.y2);
        plot();
        EXPECT_EQ(art_hash(), c.hash) << art();
        TearDown();
    }
    SetUp();
}

// ---- the plot screen ------------------------------------------------------------------------------------------
TEST_F(Plot, CursorMovesAndShowsItsCoordinates) {
    function("F", "X^2\n");
    plot();
    int cx, cy;
    EXPECT_FALSE(disp_get_pixel_cursor(&cx, &cy)) << "parked hidden";
    EXPECT_EQ(cx, 65);
    EXPECT_EQ(cy, 32);
    const int before = tones();
    key(KEY_ENTER);
    EXPECT_EQ(tones(), before + 1) << "no mark while the cursor is hidden";
    key(KEY_6);
    ASSERT_TRUE(disp_get_pixel_cursor(&cx, &cy));
    EXPECT_EQ(cx, 66);
    EXPECT_EQ(cy, 32);
    // x = -1 + 2 x 66/130, y = 1 - 2 x 32/63 in FIX 4, at most 4 significant digits.
    EXPECT_EQ(screen_small_text(0, plot_screen().label_width, -2), "<X>=0.0154 <Y>=-0.0159");
    key(KEY_7);
    ASSERT_TRUE(disp_get_pixel_cursor(&cx, &cy));
    EXPECT_EQ(cx, 65);
    EXPECT_EQ(cy, 31);
    EXPECT_EQ(screen_small_text(0, plot_screen().label_width, -2), "<X>=0.0000 <Y>=0.0159");
    EXPECT_TRUE(plot_screen().active);
}

TEST_F(Plot, HeldCursorKeyStepsFiveUntilTheEdge) {
    function("F", "X^2\n");
    plot();
    EXPECT_EQ(drv_press(KEY_6), 2) << "a cursor key repeats";
    drv_release();
    int kinds = 0, cx = 0, cy = 0;
    while (eng_repeat() == 2 && kinds < 100) kinds++;
    disp_get_pixel_cursor(&cx, &cy);
    EXPECT_EQ(cx, 130);
    EXPECT_EQ(kinds, 12) << "66 + 5 x 12 = 126, then the edge";
}

TEST_F(Plot, StepOffTheEdgePansAQuarter) {
    function("F", "X^2\n");
    plot();
    disp_move_pixel_cursor(130, 32, true);
    key(KEY_6);
    EXPECT_TRUE(plot_screen().active);
    EXPECT_NEAR(num(PPAR_X_MIN), -0.5, 1e-15);
    EXPECT_NEAR(num(PPAR_X_MAX), 1.5, 1e-15);
    int cx, cy;
    EXPECT_FALSE(disp_get_pixel_cursor(&cx, &cy));
    EXPECT_EQ(cx, 99);
    EXPECT_EQ(cy, 32);
}

TEST_F(Plot, MarksEvaluateTheFunctionAndTheLastTwoAreKept) {
    function("F", "X^2\n");
    plot();
    const int depth = stack_top_index();
    for (int k = 0; k < 3; k++) {
        key(KEY_6);
        key(KEY_6);
        key(KEY_ENTER);
        drv_run();
        EXPECT_TRUE(plot_screen().active) << k;
    }
    // Marks at columns 67, 69 and 71: the cursor moves on from where it was.
    const double x2 = -1 + 2.0 * 69 / 130, x3 = -1 + 2.0 * 71 / 130;
    EXPECT_NEAR(num(PPAR_MARK1_X), x2, 1e-15);
    EXPECT_NEAR(num(PPAR_MARK2_X), x3, 1e-15);
    EXPECT_EQ(num(PPAR_RESULT_KIND), PLOT_RESULT_Y);
    EXPECT_NEAR(num(PPAR_RESULT), x3 * x3, 1e-15);
    ComplexValue *c = val_as_complex(stack_x());
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(real_to_double(c->re), x3, 1e-15);
    EXPECT_NEAR(real_to_double(c->im), x3 * x3, 1e-15);
    EXPECT_EQ(stack_top_index(), depth);
    EXPECT_EQ(screen_small_text(0, plot_screen().label_width, -2), "<Y>=0.0085") << "the result label, 4 significant digits at most";
    // The two marks show as 3 x 3 blocks around the cursor's rows.
    EXPECT_TRUE(px(68, 31) && px(70, 33) && px(72, 31) && px(70, 31));
}

TEST_F(Plot, ZoomInThenOutGivesTheRangeBack) {
    function("F", "X^2\n");
    plot();
    key(KEY_ADD);
    drv_run();
    EXPECT_EQ(num(PPAR_X_MIN), -0.5);
    EXPECT_EQ(num(PPAR_Y_MAX), 0.5);
    key(KEY_SUB);
    drv_run();
    EXPECT_EQ(num(PPAR_X_MIN), -1);
    EXPECT_EQ(num(PPAR_X_MAX), 1);
    EXPECT_EQ(num(PPAR_Y_MIN), -1);
    EXPECT_EQ(num(PPAR_Y_MAX), 1);
    EXPECT_TRUE(plot_screen().active);
}

TEST_F(Plot, CentringAndZoomingToMarks) {
    function("F", "X^2\n");
    plot();
    int before = tones();
    key(KEY_0);
    EXPECT_EQ(tones(), before + 1) << "no marks";
    key(KEY_6);
    key(KEY_ENTER);
    drv_run();
    key(KEY_ENTER);   // a second mark on the same x
    drv_run();
    before = tones();
    key(KEY_0);
    EXPECT_EQ(tones(), before + 1) << "marks on the same x";
    key(KEY_6);
    key(KEY_5);
    drv_run();
    EXPECT_NEAR(num(PPAR_X_MIN), -1 + 2.0 * 2 / 130, 1e-15);
    EXPECT_TRUE(std::isnan(real_to_double(val_as_real(item(PPAR_MARK1_X))->x))) << "marks cleared";
}

TEST_F(Plot, ZoomingFarInEndsWithoutHanging) {
    function("F", "X^2\n");
    limits(1, 2, 1, 2);   // a centre away from 0: the limits meet at its resolution
    plot();
    for (int k = 0; k < 200 && plot_screen().active; k++) {
        key(KEY_ADD);
        drv_run();
    }
    EXPECT_FALSE(plot_screen().active) << "the limits end up equal";
    EXPECT_EQ(screen_row_text(0), "Invalid Data");
}

TEST_F(Plot, HugeValuesAndRangesFinish) {
    function("H", "1E30\n*\n");
    plot();
    EXPECT_TRUE(plot_screen().active);
#if !VORNAK_BINARY
    drv_keys("EXIT");
    limits(0, 0, 0, 0);
    PlotParams p;
    plot_read_ppar(&p);
    ASSERT_TRUE(plot_set_ppar_real(&p, PPAR_X_MIN, real_from_string("-1E400")));
    ASSERT_TRUE(plot_set_ppar_real(&p, PPAR_X_MAX, real_from_string("1E400")));
    ASSERT_TRUE(plot_set_ppar_real(&p, PPAR_Y_MIN, real_from_string("-1E6000")));
    ASSERT_TRUE(plot_set_ppar_real(&p, PPAR_Y_MAX, real_from_string("1E6000")));
    plot();
    EXPECT_TRUE(plot_screen().active);
#endif
}

TEST_F(Plot, LeavingAndOtherKeys) {
    function("F", "X^2\n");
    plot();
    const int before = tones();
    key(KEY_RUN_STOP);
    shifted(KEY_9);
    EXPECT_EQ(tones(), before + 2) << "keys without a plot action beep";
    EXPECT_TRUE(plot_screen().active);
    key(KEY_BACKSPACE);
    EXPECT_FALSE(plot_screen().active);
    EXPECT_NE(disp_screen().message_rows, MESSAGE_ROWS_GRAPHICS);
    plot();
    key(KEY_EXIT);
    EXPECT_FALSE(plot_screen().active);
    plot();
    EXPECT_FALSE(host_double_quit_requested);
    shifted(KEY_EXIT);
    EXPECT_TRUE(host_double_quit_requested) << "shifted EXIT turns the calculator off";
}

TEST_F(Plot, PrintingThePlot) {
    function("F", "X^2\n");
    plot();
    flag_clear(FLAG_PRINTER);
    int before = tones();
    shifted(KEY_SUB);
    EXPECT_EQ(tones(), before + 1);
    EXPECT_TRUE(host_double_printed.empty());
    flag_set(FLAG_PRINTER);
    shifted(KEY_SUB);
    const std::vector<std::string> expected = {
        "", "\"F\"", "", "<graphics>", "", "X AXIS: <STK>", " MIN=            -1.0000", " MAX=             1.0000",
        "Y AXIS: <STK>", " MIN=            -1.0000", " MAX=             1.0000"};
    EXPECT_EQ(host_double_printed, expected);
    EXPECT_TRUE(plot_screen().active);
}

TEST_F(Plot, PlotScreenSurvivesARestart) {
    namespace fs = std::filesystem;
    fs::path path = fs::temp_directory_path() / ("vornak_plot_" + std::to_string(::getpid()) + ".vnx");
    function("F", "X^2\n");
    plot();
    key(KEY_6);
    eng_save_state(path.string().c_str());
    drv_stop();
    drv_start(1, path.string().c_str());
    EXPECT_TRUE(plot_screen().active) << screen_row_text(0) << " " << (host_double_messages.empty() ? "" : host_double_messages[0]);
    ASSERT_NE(ppar(), nullptr);
    EXPECT_EQ(num(PPAR_MODE), PLOT_MODE_DRAW);
    EXPECT_EQ(num(PPAR_COLUMN), 132);
    key(KEY_ADD);   // the keys still go to the plot
    drv_run();
    EXPECT_EQ(num(PPAR_X_MIN), -0.5);
    EXPECT_TRUE(plot_screen().active);
    key(KEY_EXIT);
    EXPECT_FALSE(plot_screen().active);
    fs::remove(path);
}

// ---- the solver and the integrator between the marks -------------------------------------------------------------
// Marks at two columns of the default -1 ... 1 plot.
static void mark_columns(int c1, int c2) {
    for (int c : {c1, c2}) {
        disp_move_pixel_cursor(c, 32, true);
        drv_tap(KEY_ENTER);
        drv_run();
    }
}

TEST_F(Plot, RootBetweenTheMarks) {
    // A^2 - 0.25 has its root at 0.5 between columns 65 (x = 0) and 130
    // (x = 1).  The solver needs the x axis as a variable.
    function("F", "MVAR \"A\"\nRCL \"A\"\nX^2\n0.25\n-\n");
    ASSERT_EQ(named(CMD_XAXIS, "A"), E_NONE);
    plot();
    int before = tones();
    shifted(KEY_7);
    EXPECT_EQ(tones(), before + 1) << "no marks yet";
    mark_columns(65, 130);
    shifted(KEY_7);
    drv_run();
    EXPECT_TRUE(plot_screen().active);
    EXPECT_EQ(num(PPAR_RESULT_KIND), PLOT_RESULT_ROOT);
    EXPECT_NEAR(num(PPAR_RESULT), 0.5, 1e-12);
    EXPECT_NEAR(x(), 0.5, 1e-12) << "the root is pushed";
    EXPECT_EQ(screen_small_text(0, plot_screen().label_width, -2), "A=0.5000");
    // The X-shaped mark around the root on the x axis (column 98).
    EXPECT_TRUE(px(98 - 2, 30) && px(98 + 4, 36) && !px(98 - 1, 31));
}

TEST_F(Plot, IntegralBetweenTheMarks) {
    // f(x) = x from 0 to 1 is 0.5; the columns between are shaded.
    function("I", "MVAR \"A\"\nRCL \"A\"\n");
    ASSERT_EQ(named(CMD_XAXIS, "A"), E_NONE);
    plot();
    shifted(KEY_8);
    mark_columns(65, 130);
    shifted(KEY_8);
    drv_run();
    EXPECT_TRUE(plot_screen().active);
    EXPECT_EQ(num(PPAR_RESULT_KIND), PLOT_RESULT_INTEGRAL);
    EXPECT_NEAR(num(PPAR_RESULT), 0.5, 1e-9);
    EXPECT_NEAR(x(), 0.5, 1e-9);
    EXPECT_EQ(var_find("LLIM", 4, nullptr), nullptr) << "the limits were locals of the run";
    // Solid lines at the marks, a pattern in between (c + y even).
    EXPECT_TRUE(px(130, 10) && px(130, 11));
    EXPECT_TRUE(px(100, 22) && !px(100, 23));
    // The integral sign, then "=" and the value.
    EXPECT_EQ(screen_art(0, 0, 3, 6), "..#\n..#\n..#\n..#\n..#\n##.\n");
    EXPECT_EQ(screen_small_text(5, plot_screen().label_width, -2), "=0.5000");
}

// A function that takes x from the stack, x^2 - 1 over -2 ... 2 with marks
// around the root -1, under a caller's stack of 11, 22, 33, 44: the root
// and the integral between the marks are found, shown and pushed, and the
// caller's stack is kept under the marks' values and the result, in both
// stack modes.  The integral's reference is (b^3 - a^3) / 3 - (b - a).
TEST_F(Plot, StackFunctionRootAndIntegralKeepTheCallersStack) {
    for (bool dynamic : {false, true}) {
        for (int op : {KEY_7, KEY_8}) {
            SCOPED_TRACE(std::string(dynamic ? "dynamic " : "four levels ") + (op == KEY_7 ? "root" : "integral"));
            SetUp();
            if (dynamic) drv_command(CMD_NSTK);
            function("PF", "X^2\n1\n-\n");
            limits(-2, 2, -2, 2);
            for (int v : {11, 22, 33, 44}) push(val_new_real(real_from_int(v)));
            const int depth = stack_top_index();
            plot();
            ASSERT_TRUE(plot_screen().active);
            mark_columns(20, 45);
            const double a = -2 + 4.0 * 20 / 130, b = -2 + 4.0 * 45 / 130;
            const int before = tones();
            shifted(op);
            drv_run();
            EXPECT_EQ(tones(), before) << "the key was refused";
            EXPECT_TRUE(plot_screen().active);
            EXPECT_EQ(rtn_depth(), 0);
            if (op == KEY_7) {
                EXPECT_EQ(num(PPAR_RESULT_KIND), PLOT_RESULT_ROOT);
                EXPECT_NEAR(x(), -1, 1e-12) << "the root is pushed";
                EXPECT_EQ(screen_small_text(0, plot_screen().label_width, -2), "<X>=-1.000");
            } else {
                const double integral = (b * b * b - a * a * a) / 3 - (b - a);
                EXPECT_EQ(num(PPAR_RESULT_KIND), PLOT_RESULT_INTEGRAL);
                EXPECT_NEAR(x(), integral, 1e-9) << "the integral is pushed";
            }
            key(KEY_EXIT);
            EXPECT_FALSE(plot_screen().active);
            // The marks' (x, f(x)) and the result on top of what was there.
            if (dynamic) {
                ASSERT_EQ(stack_top_index(), depth + 3);
                for (int i = 0; i < 4; i++) EXPECT_EQ(x(3 + i), 44 - 11 * i) << i;
            } else {
                EXPECT_EQ(x(3), 44) << "T";
            }
            ComplexValue *m = val_as_complex(level(1));
            ASSERT_NE(m, nullptr);
            EXPECT_NEAR(real_to_double(m->re), b, 1e-15);
            TearDown();
        }
    }
    SetUp();
}

// A cursor operation that cannot start beeps and changes nothing: the
// stack is the caller's and the plot screen keeps the keys.  The integral
// with ACC a string; the root of a function whose label went away.
TEST_F(Plot, CursorOperationThatCannotStartKeepsTheStack) {
    for (int op : {KEY_7, KEY_8}) {
        SCOPED_TRACE(op == KEY_7 ? "root" : "integral");
        SetUp();
        function("F", "MVAR \"A\"\nRCL \"A\"\nX^2\n0.25\n-\n");
        ASSERT_EQ(named(CMD_XAXIS, "A"), E_NONE);
        for (int v : {11, 22, 33, 44}) push(val_new_real(real_from_int(v)));
        plot();
        mark_columns(65, 130);
        if (op == KEY_8) {
            store("ACC", val_new_string("A", 1));
        } else {
            val_free(item(PPAR_FUNCTION));
            ppar()->body->items[PPAR_FUNCTION] = val_new_string("GONE", 4);
        }
        const int before = tones();
        shifted(op);
        drv_run();
        EXPECT_EQ(tones(), before + 1) << "refused";
        EXPECT_TRUE(plot_screen().active);
        EXPECT_FALSE(exec_program_running());
        EXPECT_EQ(rtn_depth(), 0);
        EXPECT_EQ(var_find_local("STK", 3, true), nullptr) << "no function frame is left open";
        key(KEY_EXIT);
        ComplexValue *m = val_as_complex(level(0));
        ASSERT_NE(m, nullptr) << "the second mark's value is still X";
        EXPECT_EQ(x(2), 44);
        EXPECT_EQ(x(3), 33);
        TearDown();
    }
    SetUp();
}

// An evaluation that fails with an error the plot does not skip stops the
// run with its message, and the caller's stack comes back: while drawing,
// and while the root between the marks is searched.  The function fails
// once flag 01 is set.
TEST_F(Plot, FailedEvaluationGivesTheCallerItsStack) {
    for (bool root : {false, true}) {
        SCOPED_TRACE(root ? "root" : "drawing");
        SetUp();
        function("F", "MVAR \"A\"\nRCL \"A\"\nX^2\n0.25\n-\nFS? 01\nRCL \"ZZ\"\n");
        ASSERT_EQ(named(CMD_XAXIS, "A"), E_NONE);
        for (int v : {11, 22, 33, 44}) push(val_new_real(real_from_int(v)));
        if (root) {
            plot();
            mark_columns(65, 130);
            flag_set(1);
            shifted(KEY_7);
        } else {
            flag_set(1);
            drv_command(CMD_PLOT);
        }
        drv_run();
        EXPECT_FALSE(exec_program_running());
        EXPECT_FALSE(plot_screen().active);
        EXPECT_NE(host_double_messages.empty() ? screen_row_text(0) : host_double_messages.back(), "");
        EXPECT_EQ(rtn_depth(), 0);
        EXPECT_EQ(var_find_local("STK", 3, true), nullptr) << "the function frame is closed";
        const int base = root ? 2 : 0;   // the marks' values above the caller's stack
        EXPECT_EQ(x(base), 44);
        EXPECT_EQ(x(base + 1), 33);
        // The keys work on the caller's stack from here.
        drv_keys("+");
        EXPECT_EQ(x(base == 0 ? 0 : 1), base == 0 ? 77 : 44);
        TearDown();
    }
    SetUp();
}

// The root of a stack function saved after it was found and the plot
// screen left, loaded in a new process: the stack as it was left, no plot
// screen, no run in progress.
TEST_F(Plot, StackFunctionRootSurvivesARestart) {
    namespace fs = std::filesystem;
    if (const char *path = fresh_process_state()) {
        drv_stop();
        drv_start(1, path);
        EXPECT_FALSE(plot_screen().active);
        EXPECT_FALSE(exec_program_running());
        EXPECT_EQ(rtn_depth(), 0);
        EXPECT_NEAR(x(), -1, 1e-12);
        EXPECT_EQ(x(3), 44);
        drv_keys("1 +");
        EXPECT_NEAR(x(), 0, 1e-12) << "the keys reach the calculator, not the plot";
        return;
    }
    const fs::path path = fs::temp_directory_path() / ("vornak_plot_root_" + std::to_string(::getpid()) + ".vnx");
    function("PF", "X^2\n1\n-\n");
    limits(-2, 2, -2, 2);
    for (int v : {11, 22, 33, 44}) push(val_new_real(real_from_int(v)));
    plot();
    mark_columns(20, 45);
    shifted(KEY_7);
    drv_run();
    key(KEY_EXIT);
    ASSERT_FALSE(plot_screen().active);
    eng_save_state(path.string().c_str());
    fresh_process_load(path.string());
    fs::remove(path);
}

TEST_F(Plot, YAxisVariableIsSolvedForAtEachColumn) {
    // A^2 - B as a function of two variables: the y variable B is solved
    // for at every x, from the y range as the guesses.
    function("C", "MVAR \"A\"\nMVAR \"B\"\nRCL \"A\"\nX^2\nRCL \"B\"\n-\n");
    ASSERT_EQ(named(CMD_XAXIS, "A"), E_NONE);
    ASSERT_EQ(named(CMD_YAXIS, "B"), E_NONE);
    limits(-1, 1, 0, 1);
    plot();
    EXPECT_TRUE(plot_screen().active);
    EXPECT_FALSE(exec_program_running());
    // B = A^2: at x = 0.5 (column 98) the point is at y = 0.25, row 47.
    EXPECT_TRUE(px(98, 47) || px(98, 48) || px(98, 46)) << art();
}


// ---- equations ------------------------------------------------------------------------------------------------
// An equation draws the same curve as a program computing the same values:
// y = f(x) runs the equation's program for each column; with a y variable
// the solver finds y at each column from the equation.
TEST_F(Plot, EquationDrawsWhatTheSameProgramDraws) {
    struct Case {
        const char *what, *equation, *program, *x, *y;
        double y1, y2;
    } cases[] = {
        {"y = f(x)", "A^2-0.25", "MVAR \"A\"\nRCL \"A\"\nX^2\n0.25\n-\n", "A", "", -1, 1},
        {"f(x, y) = 0", "B=A^2", "MVAR \"A\"\nMVAR \"B\"\nRCL \"A\"\nX^2\nRCL \"B\"\n-\n", "A", "B", 0, 1},
        {"implicit y", "B^3+B=A", "MVAR \"A\"\nMVAR \"B\"\nRCL \"B\"\n3\nY^X\nRCL \"B\"\n+\nRCL \"A\"\n-\n", "A", "B",
         -1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        function("F", c.program);
        ASSERT_EQ(named(CMD_XAXIS, c.x), E_NONE);
        ASSERT_EQ(named(CMD_YAXIS, c.y), E_NONE);
        limits(-1, 1, c.y1, c.y2);
        plot();
        ASSERT_TRUE(plot_screen().active) << screen_row_text(0);
        const uint64_t program_art = art_hash();
        const double program_last = num(PPAR_LAST_Y);
        TearDown();

        SetUp();
        int pos = -1;
        ASSERT_EQ(var_store("EQ", 2, val_new_equation(c.equation, static_cast<int>(std::strlen(c.equation)), false, &pos),
                            false, false),
                  E_NONE);
        ASSERT_EQ(named(CMD_EQNPLOT, "EQ"), E_NONE);
        ASSERT_EQ(named(CMD_XAXIS, c.x), E_NONE);
        ASSERT_EQ(named(CMD_YAXIS, c.y), E_NONE);
        limits(-1, 1, c.y1, c.y2);
        plot();
        ASSERT_TRUE(plot_screen().active) << screen_row_text(0);
        EXPECT_EQ(art_hash(), program_art) << art();
        EXPECT_NEAR(num(PPAR_LAST_Y), program_last, 1e-12) << "the point of the last column";
        EXPECT_EQ(var_find_local("REF", 3, true), nullptr);
        EXPECT_EQ(stack_top_index(), 3) << "the plot left the stack as it was";
        TearDown();
    }
    SetUp();
}

// The integral between the marks of an equation in x and y integrates the
// y that the solver finds at each sample: y^3 + y = x from 0 to 2 is
// 3/4 + 1/2 (x = y^3 + y, dx = (3y^2 + 1) dy, y from 0 to 1).
TEST_F(Plot, IntegralOfAnImplicitlyDefinedQuantity) {
    plot_implicit_cubic("1E-9");
    ASSERT_TRUE(plot_screen().active);
    mark_columns(0, 130);
    shifted(KEY_8);
    drv_run();
    EXPECT_TRUE(plot_screen().active);
    EXPECT_EQ(num(PPAR_RESULT_KIND), PLOT_RESULT_INTEGRAL);
    EXPECT_NEAR(num(PPAR_RESULT), 1.25, 1e-8);
    EXPECT_NEAR(x(), 1.25, 1e-8);
    EXPECT_EQ(screen_small_text(5, plot_screen().label_width, -2), "=1.250");

    // The root between the marks: where y = 0, that is x = 0.  A = B^3+B
    // isolates, so with DIRECT on it is a direct solution, noted as such;
    // with NUMERIC the search finds the same root.
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct" : "numeric");
        flag_put(FLAG_DIRECT_SOLVE, direct);
        mark_columns(20, 100);
        shifted(KEY_7);
        drv_run();
        EXPECT_EQ(num(PPAR_RESULT_KIND), direct ? PLOT_RESULT_ROOT_NOTE : PLOT_RESULT_ROOT);
        EXPECT_NEAR(num(PPAR_RESULT), 0, 1e-12);
    }
}


// A state saved while the integral between the marks solves for y at a
// sample loads with the integration's way back into the plot: R/S finishes
// it, the plot records the same integral and the plot screen takes the keys.
TEST_F(Plot, ImplicitIntegralSurvivesARestart) {
    namespace fs = std::filesystem;
    fs::path path = fs::temp_directory_path() / ("vornak_plot_integ_" + std::to_string(::getpid()) + ".vnx");
    plot_implicit_cubic("1E-6");
    mark_columns(0, 130);
    bool enqueued;
    int repeat;
    host_double_slice_steps = 5;
    for (int k : {KEY_SHIFT, KEY_8}) {
        eng_keydown(k, &enqueued, &repeat);
        eng_keyup();
    }
    for (int i = 0; i < 60 && exec_program_running(); i++) {
        host_double_clock_ms += 10;
        eng_keydown(0, &enqueued, &repeat);
    }
    host_double_slice_steps = 0;
    ASSERT_TRUE(exec_program_running());
    ASSERT_TRUE(rtn_solver_active()) << "inside the solve for a sample";
    eng_save_state(path.string().c_str());
    drv_stop();
    drv_start(1, path.string().c_str());
    fs::remove(path);
    ASSERT_TRUE(rtn_solver_active());
    drv_keys("R/S");
    drv_run();
    EXPECT_TRUE(plot_screen().active) << screen_row_text(0);
    EXPECT_EQ(num(PPAR_RESULT_KIND), PLOT_RESULT_INTEGRAL);
    EXPECT_NEAR(num(PPAR_RESULT), 1.25, 1e-6);
}

}  // namespace
