// The scientific functions typed on the keys through the headless host, read
// back from the display as a user sees it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/disp_bitmap.h"
#include "display/screen_reader.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"

namespace {

class FunctionKeys : public ::testing::Test {
protected:
    void SetUp() override { drv_start(); }
    void TearDown() override { drv_stop(); }
    // Rows count from 0 at the top, and X is shown on the last one.
    static std::string x_row() { return screen_row_text(disp_screen().rows - 1); }
    static std::string screen() {
        std::string all;
        for (int row = 0; row < disp_screen().rows; row++) all += screen_row_text(row) + "\n";
        return all;
    }
};

TEST_F(FunctionKeys, TypedFunctionsShowTheirResults) {
    struct Case {
        const char *keys;
        const char *shown;
    } cases[] = {
        {"2 K3", "x{128}1.4142"},                  // SQRT
        {"1 S:K5", "x{128}2.7183"},                // E^X
        {"45 SIN", "x{128}0.7071"},                // degrees after memory clear
        {"180 SIN", "x{128}0.0000"},
        {"2 ENTER 10 S:K2", "x{128}1,024.0000"},   // Y^X
        {"0 K2", "Divide by 0"},                // 1/X
        {"2 CHS K5", "x{128}0.6931 i3.1416"},      // LN of a negative real: complex
        {"3 S:K3", "x{128}9.0000"},                // X^2
        {"3 S:K4", "x{128}1,000.0000"},            // 10^X
    };
    for (const Case &c : cases) {
        // Each case gets a fresh start, so no stack contents, mode or message from the case before
        // can satisfy the search. SetUp has already started the host, hence the stop comes first;
        // the last start is left for TearDown to stop.
        drv_stop();
        drv_start();
        drv_keys(c.keys);
        // The whole screen is searched rather than the X row, because an expected text may be a
        // message such as Divide by 0.
        EXPECT_NE(screen().find(c.shown), std::string::npos) << c.keys << ":\n" << screen();
    }
}

TEST_F(FunctionKeys, CubeRootOfMinusEightInComplexMode) {
    drv_keys("8 CHS ENTER 3 K2 S:K2");   // (-8)^(1/3) with flag 74 clear
    // The principal root is wanted, not the real root -2: 2 * (cos 60 + i sin 60) = 1 +
    // 1.7320508i.
    ComplexValue *c = val_as_complex(stack_x());
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(real_to_double(c->re), 1.0, 1e-15);
    EXPECT_NEAR(real_to_double(c->im), 1.7320508075688772, 1e-15);
    EXPECT_NE(x_row().find("x{128}1.0000 i1.7321"), std::string::npos) << x_row();
}

TEST_F(FunctionKeys, MatrixAndUnitArguments) {
    // SIN of a matrix maps every cell
    RealMatrixValue *m = val_new_real_matrix(1, 2);
    // The angles are in degrees. sin 30 may be off by rounding, but sin 90 has to be exactly 1.
    val_matrix_set_number(m, 0, real_from_int(30));
    val_matrix_set_number(m, 1, real_from_int(90));
    ASSERT_EQ(stack_push(m), E_NONE);
    drv_keys("SIN");
    RealMatrixValue *r = val_as_real_matrix(stack_x());
    // The cast gives null when X is of another kind, so the test must stop here before the cells
    // are read.
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(real_to_double(r->body->cells[0].number), 0.5, 1e-15);
    EXPECT_TRUE(real_eq(r->body->cells[1].number, real_from_int(1)));
    EXPECT_NE(x_row().find("x{128}[[ 0.5000 1.0000 ]]"), std::string::npos) << x_row();

    // X^2 of 10_m squares the unit
    const char *unit = "m";
    // The matrix result is still on the stack; the new value goes on top and becomes X.
    ASSERT_EQ(stack_push(val_new_unit(real_from_int(10), unit, 1)), E_NONE);
    drv_keys("S:K3");
    UnitValue *u = val_as_unit(stack_x());
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(real_eq(u->x, real_from_int(100)));
    EXPECT_NE(x_row().find("x{128}100.0000_m{30}2"), std::string::npos) << x_row();
}

}  // namespace
