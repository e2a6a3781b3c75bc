// The amortization schedule through the headless host: AMORT from the TVM
// variables, #P and NEXT stepping through the schedule, the status rows on
// the display, INT, PRIN, BAL, the TABLE menu and GO's print-out, checked
// against schedules computed independently (tools/gen_amort_reference.py).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "commands/finance.h"
#include "core/command_numbers.h"
#include "core/continuation.h"
#include "core/eng.h"
#include "core/exec.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "display/menus.h"
#include "display/print_lines.h"
#include "display/screen_reader.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/flags.h"
#include "numbers/number_text.h"
#include "numbers/ref_table.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "display/disp_own.h"

namespace {

// Positions in the flat cell array of the AMORT matrix, fifteen in all with C_PV at 14. The order
// matters: the tests walk INT, PRIN, BAL as C_INT + k and FIRST, LAST, INCR as C_FIRST + k, and
// the hand-made states are filled by the same numbers.
enum { C_RATE, C_BEGIN, C_PMT, C_NUM_P, C_FIRST_PAID, C_LAST_PAID, C_INT, C_PRIN, C_BAL,
       C_FIRST, C_LAST, C_INCR, C_I_YR, C_P_YR, C_PV };

// Fixture for the amortization commands. A test stores the TVM variables, runs AMORT to build the
// state matrix in the variable AMORT, and then steps it by command or by key. Results are checked
// in three places: the cells of that matrix, the X register and the rows of the screen. FIX 2 is
// set before any loan is stored, because AMORT rounds its inputs to the display format and the
// expected cents depend on it.
class Amortization : public ::testing::Test {
protected:
    // Without the header row the status rows start at the top.
    void SetUp() override {
        drv_start();
        disp_modes_own().header_on = false;
        set_fix(2);
        drv_command(CMD_TVM);
    }
    void TearDown() override {
        disp_modes_own().header_on = true;
        drv_stop();
    }
    // Flag 40 on with 41 off selects FIX, and the digit count is spread over flags 39 down to 36
    // with the lowest bit in 39. For n = 2 only flag 38 ends up set; for n = 9 it is flags 39 and
    // 36.
    static void set_fix(int n) {
        flag_set(40);
        flag_clear(41);
        for (int b = 0; b < 4; b++) flag_put(39 - b, (n >> b) & 1);
    }
    // A failed ASSERT here returns from this helper only, so the calling test records the failure
    // but goes on with the old value of the variable.
    static void store(const char *name, const char *number) {
        Value *v = val_new_real(real_from_string(number));
        ASSERT_EQ(var_store(name, static_cast<int>(std::strlen(name)), v, false, true), E_NONE) << name;
    }
    // 1000 borrowed at 12 % a year, paid back by 100 a month.
    static void car_loan(const char *begin = "0") {
        // The interest per payment is 12 / 12 = 1 % of the balance, so the first payment of 100
        // splits into 10 interest and 90 principal. The payment is negative because money received
        // and money paid carry opposite signs.
        store("I%YR", "12");
        store("P/YR", "12");
        store("PV", "1000");
        store("PMT", "-100");
        store("BEGIN", begin);
    }
    // Looks the variable up afresh on each call, so a test sees the state as the last command left
    // it. The result is null when AMORT does not exist, which tests use to show that the state was
    // dropped.
    static RealMatrixValue *state() { return val_as_real_matrix(var_find("AMORT", 5, nullptr)); }
    // Needs an existing state, and is meaningful only for a cell that holds a number.
    static CalcReal cell(int k) { return state()->body->cells[k].number; }
    static CalcReal x() { return val_as_real(stack_x())->x; }
    static std::string row(int r) { return screen_row_text(r); }
    // Joins the rows with line breaks, mainly so that a failed row check can print the whole
    // display.
    static std::string screen() {
        std::string all;
        for (int r = 0; r < disp_screen().rows; r++) all += row(r) + "\n";
        return all;
    }
    static bool shown(const std::string &text) { return screen().find(text) != std::string::npos; }
    // Invokes the command directly and hands back its error code, which the key-driven path does
    // not give the test.
    static ErrorCode run(int command) {
        CommandArg none{};
        return exec_invoke(command, &none);
    }
    // The push is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    static ErrorCode run_with_x(int command, const char *number) {
        EXPECT_EQ(stack_push(val_new_real(real_from_string(number))), E_NONE);
        return run(command);
    }
    // What the printer receives for a label and a number in the display format.
    static std::string printed_pair(const char *label, const CalcReal &value) {
        char text[50];
        const int n = real_format_display(value, text, sizeof text, 0);
        std::string line(label);
        // Fills the gap so that the number ends in column 24. With "PV=" and "1,000.00" that is 24
        // - 3 - 8 = 13 spaces. Label and number together must not exceed 24 characters.
        line += std::string(static_cast<size_t>(24 - line.size() - n), ' ');
        return line + std::string(text, static_cast<size_t>(n));
    }
    static std::string display_text(const CalcReal &value) {
        char text[50];
        return std::string(text, static_cast<size_t>(real_format_display(value, text, sizeof text, 0)));
    }
};

// ---- against the reference schedules ---------------------------------------------------------
struct RefLoan {
    std::vector<std::string> inputs;   // DIGITS BEGIN P/YR I%YR PV PMT NUMP STEPS
    std::vector<std::vector<std::string>> steps;
};

std::map<std::string, RefLoan> reference_loans() {
    std::map<std::string, RefLoan> loans;
    std::vector<std::string> order;
    // The first field of either kind of row is the loan's name, and the rest are its data. STEP
    // rows are appended in the order they are read, so steps[s] is the s-th step of the schedule.
    for (const RefRow &r : ref_table_read("amortization.txt")) {
        if (r.name == "LOAN") loans[r.fields[0]].inputs.assign(r.fields.begin() + 1, r.fields.end());
        else if (r.name == "STEP") loans[r.fields[0]].steps.emplace_back(r.fields.begin() + 1, r.fields.end());
    }
    return loans;
}

TEST_F(Amortization, SchedulesMatchTheReference) {
    const std::map<std::string, RefLoan> loans = reference_loans();
    ASSERT_GE(loans.size(), 5u) << "tests/data/amortization.txt unreadable";
    for (const auto &[name, loan] : loans) {
        SCOPED_TRACE(name);
        const std::vector<std::string> &in = loan.inputs;
        ASSERT_EQ(in.size(), 8u);
        // The format has to be in place before AMORT and before each step, since the number of
        // digits decides how the amounts are rounded.
        set_fix(std::stoi(in[0]));
        store("BEGIN", in[1].c_str());
        store("P/YR", in[2].c_str());
        store("I%YR", in[3].c_str());
        store("PV", in[4].c_str());
        store("PMT", in[5].c_str());
        ASSERT_EQ(run(CMD_AMORT), E_NONE);
        for (size_t s = 0; s < loan.steps.size(); s++) {
            const std::vector<std::string> &st = loan.steps[s];
            // FIRST LAST INT PRIN BAL | INT PRIN BAL
            ASSERT_EQ(st.size(), 9u);
            // Entering #P already runs the first group of payments. The later steps use NEXT,
            // which repeats the same #P, so the loop checks both ways of advancing.
            if (s == 0) ASSERT_EQ(run_with_x(CMD_NUM_P, in[6].c_str()), E_NONE);
            else ASSERT_EQ(run(CMD_NEXT), E_NONE);
            EXPECT_TRUE(real_eq(cell(C_FIRST_PAID), real_from_string(st[0].c_str()))) << "step " << s;
            EXPECT_TRUE(real_eq(cell(C_LAST_PAID), real_from_string(st[1].c_str()))) << "step " << s;
            // Goes over interest, principal and balance, which are neighbours in the matrix as
            // well as in the reference row.
            for (int k = 0; k < 3; k++) {
#if VORNAK_BINARY
                // Binary builds use the second set of results, fields 6 to 8, and allow a small
                // difference.
                const CalcReal want = real_from_string(st[6 + k].c_str());
                EXPECT_NEAR(real_to_double(cell(C_INT + k)), real_to_double(want), 1e-9)
                    << "step " << s << " cell " << C_INT + k;
#else
                // Decimal builds use fields 2 to 4 and must match them exactly, digit for digit.
                const CalcReal want = real_from_string(st[2 + k].c_str());
                EXPECT_TRUE(real_eq(cell(C_INT + k), want))
                    << "step " << s << " cell " << C_INT + k << ": " << ref_text(cell(C_INT + k))
                    << " want " << st[2 + k];
#endif
            }
            EXPECT_TRUE(real_eq(x(), cell(C_BAL))) << "NEXT leaves the balance in X";
        }
    }
}

// ---- through the keys -------------------------------------------------------------------------
TEST_F(Amortization, KeysStepThroughTheScheduleAndShowIt) {
    drv_keys("12 F2 1000 F3 100 CHS F4");   // I%YR, PV, PMT stored from the TVM menu
    drv_keys("DOWN F6");                      // AMORT on the second page
    ASSERT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_TVM_AMORT);
    // AMORT alone pays nothing, hence the empty range 0-0 with #P at 1. P/YR is not entered in
    // this test; the interest of 10.00 below shows that 12 payments a year are in effect.
    EXPECT_EQ(row(0), "#P=1 PMTS: 0-0") << screen();
    drv_keys("F5");                           // NEXT
    EXPECT_EQ(row(0), "#P=1 PMTS: 1-1") << screen();
    EXPECT_EQ(row(1), "Interest=-10.00");
    EXPECT_EQ(row(2), "Principal=-90.00");
    EXPECT_EQ(row(3), "Balance=910.00");
    EXPECT_TRUE(real_eq(x(), real_from_int(910)));
    // Payment 2 costs 9.10 interest and leaves 819.10; payment 3 costs 8.19 and leaves 727.29. The
    // step therefore reports 17.29 interest and 182.71 principal in total, not just the figures of
    // its last payment.
    drv_keys("2 F1");                         // #P 2 runs the next two payments
    EXPECT_EQ(row(0), "#P=2 PMTS: 2-3") << screen();
    EXPECT_EQ(row(3), "Balance=727.29");
    EXPECT_TRUE(real_eq(x(), real_from_string("727.29")));
    // The result pushed last goes to the lowest row.
    drv_keys("F4");                           // BAL
    EXPECT_TRUE(real_eq(x(), real_from_string("727.29")));
    // INT recalls a stored result and runs no payment: the range stays 2-3 while the three result
    // rows rotate to bring Interest to the bottom.
    drv_keys("F2");                           // INT: the interest of payments 2 and 3
    EXPECT_TRUE(real_eq(x(), real_from_string("-17.29")));
    EXPECT_EQ(row(0), "#P=2 PMTS: 2-3") << screen();
    EXPECT_EQ(row(1), "Principal=-182.71");
    EXPECT_EQ(row(2), "Balance=727.29");
    EXPECT_EQ(row(3), "Interest=-17.29");
    drv_keys("F3");                           // PRIN
    EXPECT_EQ(row(1), "Balance=727.29") << screen();
    EXPECT_EQ(row(2), "Interest=-17.29");
    EXPECT_EQ(row(3), "Principal=-182.71");
    // Shifted #P shows the status again and changes nothing.
    const CalcReal balance = cell(C_BAL);
    drv_keys("S:F1");
    EXPECT_EQ(row(0), "#P=2 PMTS: 2-3") << screen();
    EXPECT_EQ(row(3), "Balance=727.29");
    EXPECT_TRUE(real_eq(cell(C_BAL), balance));
    EXPECT_TRUE(real_eq(cell(C_LAST_PAID), real_from_int(3)));
}

TEST_F(Amortization, BeginModeFirstPaymentCarriesNoInterest) {
    car_loan("1");
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    ASSERT_EQ(run(CMD_NEXT), E_NONE);
    // The whole 100 goes to principal, so 1000 becomes 900, and the second payment then bears 1 %
    // of 900.
    EXPECT_TRUE(real_eq(cell(C_BAL), real_from_int(900)));
    EXPECT_TRUE(real_iszero(cell(C_INT)));
    ASSERT_EQ(run(CMD_NEXT), E_NONE);   // only the very first one
    EXPECT_TRUE(real_eq(cell(C_INT), real_from_int(-9)));
}

TEST_F(Amortization, InputsAreRoundedToTheDisplayFormat) {
    car_loan();
    store("PMT", "-100.004999");
    store("PV", "1000.0051");
    store("I%YR", "11.996");
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    // In FIX 2 the payment drops to 100.00, the present value rises to 1000.01 and the rate to
    // 12.00. The rate cell is exactly 0.01, which shows that it is worked out from the rounded
    // inputs; 11.996 would give less.
    EXPECT_TRUE(real_eq(cell(C_PMT), real_from_int(-100)));
    EXPECT_TRUE(real_eq(cell(C_PV), real_from_string("1000.01")));
    EXPECT_TRUE(real_eq(cell(C_BAL), real_from_string("1000.01")));
    EXPECT_TRUE(real_eq(cell(C_I_YR), real_from_int(12)));
    EXPECT_TRUE(real_eq(cell(C_RATE), real_from_string("0.01")));
    // A new state starts with FIRST, LAST and INCR all at 1, so GO has a valid table before the
    // user enters anything.
    const CalcReal want[] = {real_from_int(1), real_from_int(1), real_from_int(1)};
    for (int k = 0; k < 3; k++) EXPECT_TRUE(real_eq(cell(C_FIRST + k), want[k]));
}

// Two rows: the #P line after NEXT, the pushed result alone after INT.
TEST_F(Amortization, ShortDisplayShowsWhatFits) {
    car_loan();
    disp_set_size(2, 22);
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    drv_keys("F5");
    EXPECT_EQ(row(0), "#P=1 PMTS: 1-1") << screen();
    drv_keys("F2");
    EXPECT_EQ(row(0), "Interest=-10.00") << screen();
    // Three rows: the #P line and one result.
    disp_set_size(3, 22);
    // The second payment: 1 % of 910 is 9.10 interest, so 90.90 is principal and 819.10 remains.
    drv_keys("F5");
    EXPECT_EQ(row(0), "#P=1 PMTS: 2-2") << screen();
    EXPECT_EQ(row(1), "Balance=819.10");
    drv_keys("F3");
    EXPECT_EQ(row(1), "Principal=-90.90") << screen();
    disp_set_size(8, 22);
}

TEST_F(Amortization, LabelsGiveWayToLongValues) {
    // With no interest and no payment, NEXT leaves the balance at the present value, so the only
    // thing under test is how its long text fits the row.
    store("I%YR", "0");
    store("P/YR", "12");
    store("PV", "-123456789012");
    store("PMT", "0");
    set_fix(9);   // 12 digits: -123,456,789,012 or so, as wide as the format makes it
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    ASSERT_EQ(run(CMD_NEXT), E_NONE);
    const std::string value = display_text(cell(C_BAL));
    const std::string r = row(3);
    ASSERT_GT(value.size() + 8, 22u) << "the case needs a value too long for the full label";
    // The label gets what is left of 22 columns after the value and the equals sign, but at least
    // 3 letters. A value of 17 characters leaves 4, giving "Bala=".
    const size_t label = 22 - value.size() - 1 < 3 ? 3 : 22 - value.size() - 1;
    EXPECT_EQ(r.substr(0, label), std::string("Balance").substr(0, label)) << r;
    EXPECT_EQ(r[label], '=') << r;
}

TEST_F(Amortization, NumberOfPaymentsPerStep) {
    car_loan();
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    struct Case {
        const char *x;
        ErrorCode want;
    };
    // Whole numbers from 1 to 1200 are accepted. The two good cases come last, so each refusal is
    // checked against a state with no payments made.
    const Case cases[] = {{"0", E_INVALID_DATA},   {"1201", E_INVALID_DATA}, {"2.5", E_INVALID_DATA},
                          {"-3", E_INVALID_DATA},  {"1E40", E_INVALID_DATA}, {"1200", E_NONE},
                          {"1", E_NONE}};
    for (const Case &c : cases) {
        const CalcReal before = cell(C_LAST_PAID);
        EXPECT_EQ(run_with_x(CMD_NUM_P, c.x), c.want) << c.x;
        if (c.want != E_NONE) {
            EXPECT_TRUE(real_eq(cell(C_LAST_PAID), before)) << c.x << " changed the state";
        }
    }
    // The accepted cases ran 1200 payments and then 1 more; the refused ones added none.
    EXPECT_TRUE(real_eq(cell(C_LAST_PAID), real_from_int(1201)));
    EXPECT_TRUE(real_eq(cell(C_NUM_P), real_from_int(1)));
}

TEST_F(Amortization, TableParameters) {
    car_loan();
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    struct Case {
        int command;
        const char *x;
        ErrorCode want;
        const char *row;
    };
    // The accepted values come first for each parameter, so the refusals after them also prove, in
    // the final checks, that 13 and 12 were kept. LAST takes 1000000 itself, while 1000001 is
    // already too much for INCR.
    const Case cases[] = {
        {CMD_FIRST, "13", E_NONE, "First=13.00"},
        {CMD_LAST_AMORT, "24", E_NONE, "Last=24.00"},
        {CMD_INCR, "12", E_NONE, "Increment=12.00"},
        {CMD_FIRST, "0", E_INVALID_DATA, nullptr},
        {CMD_LAST_AMORT, "1.5", E_INVALID_DATA, nullptr},
        {CMD_INCR, "-12", E_INVALID_DATA, nullptr},
        // Bounded, so that a table can neither run without end nor lose its integers.
        {CMD_INCR, "1000001", E_INVALID_DATA, nullptr},
        {CMD_FIRST, "1E40", E_INVALID_DATA, nullptr},
        {CMD_LAST_AMORT, "1000000", E_NONE, "Last=1,000,000.00"},
    };
    for (const Case &c : cases) {
        // Without this, the row left by the previous case could satisfy or spoil the check of row
        // 0.
        disp_clear_messages();
        EXPECT_EQ(run_with_x(c.command, c.x), c.want) << c.x;
        if (c.row) {
            EXPECT_EQ(row(0), c.row) << c.x;
        }
    }
    EXPECT_TRUE(real_eq(cell(C_FIRST), real_from_int(13)));
    EXPECT_TRUE(real_eq(cell(C_LAST), real_from_int(1000000)));
    EXPECT_TRUE(real_eq(cell(C_INCR), real_from_int(12)));
    // The shifted keys of the TABLE menu show the rows without changing them.
    menu_set(MENU_LEVEL_APP, MENUID_TVM_TABLE);
    drv_keys("S:F3");
    EXPECT_EQ(row(0), "Increment=12.00") << screen();
    drv_keys("S:F1");
    EXPECT_EQ(row(0), "First=13.00") << screen();
}

// ---- the state matrix -------------------------------------------------------------------------
TEST_F(Amortization, AmortRefusesBadInputsAndLeavesNoState) {
    struct Case {
        const char *what;
        void (*spoil)();
        ErrorCode want;
    };
    // Each case spoils one input of an otherwise good loan. The 0.004 is refused only because
    // inputs are rounded before they are judged: in FIX 2 it becomes 0.
    const Case cases[] = {
        {"PMT missing", [] { var_purge("PMT", 3, false, true, false); }, E_NONEXISTENT},
        {"PV a string",
         [] { ASSERT_EQ(var_store("PV", 2, val_new_string("A", 1), false, true), E_NONE); }, E_INVALID_TYPE},
        {"P/YR rounds to 0", [] { store("P/YR", "0.004"); }, E_INVALID_DATA},
        {"BEGIN 2", [] { store("BEGIN", "2"); }, E_INVALID_DATA},
        {"BEGIN 0.5", [] { store("BEGIN", "0.5"); }, E_INVALID_DATA},
    };
    for (const Case &c : cases) {
        // Stores all five variables again, which undoes whatever the previous case purged or
        // overwrote.
        car_loan();
        ASSERT_EQ(run(CMD_AMORT), E_NONE);   // a state from before
        c.spoil();
        EXPECT_EQ(run(CMD_AMORT), c.want) << c.what;
        // The earlier, valid state must go too. Were it kept after a refusal, NEXT would go on
        // stepping a loan that no longer matches the variables.
        EXPECT_EQ(var_find("AMORT", 5, nullptr), nullptr) << c.what;
        EXPECT_EQ(run(CMD_NEXT), E_NONEXISTENT) << c.what;
    }
}

TEST_F(Amortization, RateOverflowFollowsFlag24) {
    car_loan();
#if VORNAK_BINARY
    store("I%YR", "1.7E308");
#else
    store("I%YR", "9E6144");
#endif
    // Dividing by 0.5 doubles a rate that is already near the largest number, which pushes it out
    // of range. The value 0.5 itself survives the rounding in FIX 2.
    store("P/YR", "0.5");
    EXPECT_EQ(run(CMD_AMORT), E_OUT_OF_RANGE);
    EXPECT_EQ(state(), nullptr);
    flag_set(FLAG_RANGE_IGNORE);
    EXPECT_EQ(run(CMD_AMORT), E_NONE);
    flag_clear(FLAG_RANGE_IGNORE);
    // The quotient I%YR / P/YR is capped at the largest number first and divided by 100
    // afterwards, so the stored rate is a hundredth of that maximum.
    EXPECT_TRUE(real_eq(cell(C_RATE), REAL_POS_HUGE / real_from_int(100)));
}

// A state the user made or changed by hand is judged before it is used.
TEST_F(Amortization, HandMadeStateIsChecked) {
    car_loan();
    // A matrix of `cells` ones (as rows x 1, or 3 x 5 for 15) with one cell
    // changed: to `number`, or to a text when that is none.
    struct Case {
        // `next` is the result expected of both NEXT and INT, `go` that of GO.
        const char *what;
        int cells, spoiled;
        const char *number;
        ErrorCode next, go;
    };
    // Size, cell types and #P matter to every command here, while FIRST, LAST and INCR are judged
    // by GO alone, so NEXT still succeeds when they are bad. More than fifteen cells are
    // acceptable, as the FIRST 2.5 case shows with 16; fourteen are not.
    const Case cases[] = {
        {"14 cells", 14, 0, "1", E_INVALID_DATA, E_INVALID_DATA},
        {"a text cell", 15, 7, nullptr, E_ALPHA_DATA_IS_INVALID, E_ALPHA_DATA_IS_INVALID},
        {"#P 0", 15, C_NUM_P, "0", E_INVALID_DATA, E_INVALID_DATA},
        {"#P 1201", 16, C_NUM_P, "1201", E_INVALID_DATA, E_INVALID_DATA},
        // INCR 0 would print an empty group every slice for ever; 1E40 has no integer.
        {"INCR 0", 15, C_INCR, "0", E_NONE, E_INVALID_DATA},
        {"LAST 1E40", 15, C_LAST, "1E40", E_NONE, E_INVALID_DATA},
        {"FIRST 2.5", 16, C_FIRST, "2.5", E_NONE, E_INVALID_DATA},
        {"a good one", 15, C_LAST, "3", E_NONE, E_INTERRUPTIBLE},
    };
    // GO refuses to start with the printer off, and that error would hide the ones this test is
    // after.
    flag_set(FLAG_PRINTER);
    for (const Case &c : cases) {
        RealMatrixValue *m = c.cells == 15 ? val_new_real_matrix(3, 5) : val_new_real_matrix(c.cells, 1);
        for (int k = 0; k < c.cells; k++) val_matrix_set_number(m, k, real_from_int(1));
        if (c.number) val_matrix_set_number(m, c.spoiled, real_from_string(c.number));
        else val_matrix_set_text(m, c.spoiled, "X", 1);
        ASSERT_EQ(var_store("AMORT", 5, m, false, true), E_NONE);
        EXPECT_EQ(run(CMD_GO), c.go) << c.what;
        // Where GO was accepted, its job is run to the end here; where it was refused there is
        // nothing to loop over. The job has to be gone before the next case replaces the variable
        // and starts GO again.
        while (continuation_job() && continuation_job()(false) == E_INTERRUPTIBLE) {
        }
        continuation_end();
        EXPECT_EQ(run(CMD_NEXT), c.next) << c.what;
        EXPECT_EQ(run(CMD_INT_AMORT), c.next) << c.what;
        if (c.next != E_NONE) {
            EXPECT_EQ(fin_amort_show_status(0), c.next) << c.what;
        }
    }
    // A variable of the right name but the wrong kind gives a type error, distinct from the error
    // for a missing one checked below.
    ASSERT_EQ(var_store("AMORT", 5, val_new_real(real_from_int(1)), false, true), E_NONE);
    EXPECT_EQ(run(CMD_NEXT), E_INVALID_TYPE);
    EXPECT_EQ(run(CMD_GO), E_INVALID_TYPE);
    var_purge("AMORT", 5, false, true, false);
    EXPECT_EQ(run(CMD_BAL), E_NONEXISTENT);
    EXPECT_EQ(fin_amort_show_param(0), E_NONEXISTENT);
}

TEST_F(Amortization, OverflowInAStepPushesNothing) {
    auto huge_state = [] {
        RealMatrixValue *m = val_new_real_matrix(15, 1);
        // Index 3 is C_NUM_P, so three payments are due at a rate of zero. Payment and balance are
        // then set to the largest number, and their sum overflows on the very first payment.
        for (int k = 0; k < 15; k++) val_matrix_set_number(m, k, real_from_int(k == 3 ? 3 : 0));
        val_matrix_set_number(m, C_PMT, REAL_POS_HUGE);
        val_matrix_set_number(m, C_BAL, REAL_POS_HUGE);
        return m;
    };
    ASSERT_EQ(var_store("AMORT", 5, huge_state(), false, true), E_NONE);
    const int depth = stack_top_index();
    EXPECT_EQ(run(CMD_NEXT), E_OUT_OF_RANGE);
    // An error must leave the stack as deep as before: the balance may be pushed only once the
    // whole step has succeeded.
    EXPECT_EQ(stack_top_index(), depth);
    EXPECT_TRUE(real_iszero(cell(C_LAST_PAID))) << "no payment was whole";
    EXPECT_TRUE(real_eq(cell(C_BAL), REAL_POS_HUGE));
    flag_set(FLAG_RANGE_IGNORE);
    EXPECT_EQ(run(CMD_NEXT), E_NONE);
    EXPECT_TRUE(real_eq(cell(C_BAL), REAL_POS_HUGE));
    // With the flag set, each overflow is capped at the largest number and all three payments are
    // counted.
    EXPECT_TRUE(real_eq(cell(C_LAST_PAID), real_from_int(3)));
    flag_clear(FLAG_RANGE_IGNORE);
}

TEST_F(Amortization, RecalledCopyKeepsItsValues) {
    car_loan();
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    ASSERT_EQ(stack_push(val_duplicate(var_find("AMORT", 5, nullptr))), E_NONE);
    // The pointer is taken before NEXT, which pushes the balance and so moves the copy out of X.
    RealMatrixValue *copy = val_as_real_matrix(stack_x());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(run(CMD_NEXT), E_NONE);
    // The copy keeps the untouched balance of 1000 while the variable moves on to 910. NEXT must
    // therefore not write into cells that a duplicate still refers to.
    EXPECT_TRUE(real_eq(copy->body->cells[C_BAL].number, real_from_int(1000)));
    EXPECT_TRUE(real_eq(cell(C_BAL), real_from_int(910)));
}

// ---- the menus ------------------------------------------------------------------------------
TEST_F(Amortization, StateLivesAsLongAsItsMenus) {
    car_loan();
    // AMORT on the second page of the TVM menu builds the state from the variables just stored.
    drv_keys("DOWN F6");
    ASSERT_NE(state(), nullptr);
    drv_keys("F6");                           // TABLE
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_TVM_TABLE);
    EXPECT_NE(state(), nullptr);
    drv_keys("EXIT");                         // back to AMORT
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_TVM_AMORT);
    EXPECT_NE(state(), nullptr);
    drv_keys("EXIT");                         // back to the TVM menu
    EXPECT_EQ(menu_state().levels[MENU_LEVEL_APP], MENUID_TVM_APP2);
    // The state survives moving between AMORT and TABLE but is removed on the way back to the TVM
    // menu.
    EXPECT_EQ(state(), nullptr);
    EXPECT_NE(var_find("PV", 2, nullptr), nullptr) << "the TVM variables stay";
    // Another application menu drops it too.
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    ASSERT_NE(state(), nullptr);
    menu_set(MENU_LEVEL_APP, MENUID_TVM_APP1);
    EXPECT_EQ(state(), nullptr);
}

// ---- GO ------------------------------------------------------------------------------------
class AmortizationTable : public Amortization {
protected:
    // The base SetUp has to run first, since it starts the host; the printer flag is then set on
    // the running machine, and lines printed so far are discarded.
    void SetUp() override {
        Amortization::SetUp();
        flag_set(FLAG_PRINTER);
        host_double_printed.clear();
    }
    static std::vector<std::string> printed() { return host_double_printed; }
    // Writes into the state matrix, so AMORT must have been run before.
    static void set_table(const char *first, const char *last, const char *incr) {
        ASSERT_EQ(run_with_x(CMD_FIRST, first), E_NONE);
        ASSERT_EQ(run_with_x(CMD_LAST_AMORT, last), E_NONE);
        ASSERT_EQ(run_with_x(CMD_INCR, incr), E_NONE);
    }
    // The six lines GO prints once at the top: a blank, four inputs and the mode. The numbers are
    // formatted when this is called, so the display format must match the one in force at GO.
    static std::vector<std::string> header(const char *i_yr, const char *pv, const char *pmt,
                                           const char *p_yr, bool begin) {
        return {"", printed_pair("I%YR=", real_from_string(i_yr)), printed_pair("PV=", real_from_string(pv)),
                printed_pair("PMT=", real_from_string(pmt)), printed_pair("P/YR=", real_from_string(p_yr)),
                begin ? "Begin Mode" : "End Mode"};
    }
    // Five lines for a group, the first one blank. With the header this fixes the expected counts:
    // 6 + 5 lines for a table of one group.
    static std::vector<std::string> group(const std::string &pmts, const CalcReal &interest,
                                          const CalcReal &principal, const CalcReal &balance) {
        return {"", pmts, printed_pair("Interest=", interest), printed_pair("Principal=", principal),
                printed_pair("Balance=", balance)};
    }
    static void mortgage() {
        store("I%YR", "6");
        store("P/YR", "12");
        store("PV", "100000");
        // The many digits are deliberate input for the rounding: in FIX 2 AMORT works with
        // -599.55, which is also what the header prints.
        store("PMT", "-599.5505251527523945914612436844759");
        store("BEGIN", "0");
    }
};

TEST_F(AmortizationTable, GoPrintsTheSecondYearOfTheMortgage) {
    mortgage();
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    const RefLoan loan = reference_loans()["mortgage"];
    ASSERT_GE(loan.steps.size(), 2u);
    const std::vector<std::string> &year2 = loan.steps[1];   // payments 13-24
    // Guards the choice of step: the second one is the right reference only if the loan is stepped
    // twelve payments at a time.
    ASSERT_EQ(year2[0], "13");
    set_table("13", "24", "12");
    std::vector<std::string> want = header("6", "100000", "-599.55", "12", false);
#if VORNAK_BINARY
    // Where interest, principal and balance start in a reference row, the same split between
    // binary and decimal builds as in the schedule test.
    const int at = 6;
#else
    const int at = 2;
#endif
    for (const std::string &line : group("PMTS:13-24", real_from_string(year2[at].c_str()),
                                         real_from_string(year2[at + 1].c_str()),
                                         real_from_string(year2[at + 2].c_str())))
        want.push_back(line);
    host_double_printed.clear();
    drv_keys("F6 F4");   // TABLE, GO: the job runs its slices to the end
    EXPECT_EQ(printed(), want);
    EXPECT_EQ(continuation_job(), nullptr);
    EXPECT_EQ(host_double_annunciator_state[2], 0) << "print annunciator off";
    // The table worked on a copy: the live state did not move.
    EXPECT_TRUE(real_iszero(cell(C_LAST_PAID)));
    EXPECT_TRUE(real_eq(cell(C_BAL), real_from_int(100000)));
}

TEST_F(AmortizationTable, GroupsSplitAtLastAndBeginModeIsNamed) {
    car_loan("1");
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    ASSERT_EQ(run(CMD_NEXT), E_NONE);   // the live state is ahead: GO starts afresh
    // Starting at 2 in steps of 2 gives 2-3 and 4-5; the third group would reach 7 and is cut off
    // at LAST, leaving 6-6.
    set_table("2", "6", "2");
    host_double_printed.clear();
    ASSERT_EQ(run(CMD_GO), E_INTERRUPTIBLE);
    while (continuation_job() && continuation_job()(false) == E_INTERRUPTIBLE) {
    }
    continuation_end();
    const std::vector<std::string> p = printed();
    ASSERT_EQ(p.size(), 6u + 3 * 5u) << "header and groups 2-3, 4-5, 6-6";
    EXPECT_EQ(p[5], "Begin Mode");
    EXPECT_EQ(p[7], "PMTS:2-3");
    EXPECT_EQ(p[12], "PMTS:4-5");
    EXPECT_EQ(p[17], "PMTS:6-6");
    // BEGIN: payment 1 pays no interest, 900 left; 2 and 3 pay 9.00 and 8.09.
    EXPECT_EQ(p[8], printed_pair("Interest=", real_from_string("-17.09")));
    EXPECT_EQ(p[10], printed_pair("Balance=", real_from_string("717.09")));
}

TEST_F(AmortizationTable, HeaderOnlyWhenLastIsBeforeFirst) {
    car_loan();
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    set_table("5", "4", "1");
    host_double_printed.clear();
    // With no group to print, GO finishes at once with E_NONE and leaves no job behind.
    EXPECT_EQ(run(CMD_GO), E_NONE);
    EXPECT_EQ(printed(), header("12", "1000", "-100", "12", false));
    EXPECT_EQ(continuation_job(), nullptr);
}

TEST_F(AmortizationTable, GoNeedsThePrinter) {
    car_loan();
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    flag_clear(FLAG_PRINTER);
    host_double_printed.clear();
    EXPECT_EQ(run(CMD_GO), E_PRINTING_IS_DISABLED);
    EXPECT_TRUE(printed().empty());
    // A running program without flag 21 prints nothing and goes on.
    flag_set(FLAG_PRINTER);
    // The printer is on again, so only this flag and the running state set below decide the
    // outcome.
    flag_clear(FLAG_PRINT_RUNNING);
    eng_set_running(true);
    EXPECT_EQ(run(CMD_GO), E_NONE);
    eng_set_running(false);
    EXPECT_TRUE(printed().empty());
}

TEST_F(AmortizationTable, ExitStopsTheTableQuietly) {
    mortgage();
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    set_table("1", "360", "12");
    host_double_printed.clear();
    // GO itself prints the header and returns with a job pending; each call of the job then goes
    // on with the table, here one group of 12 payments.
    ASSERT_EQ(run(CMD_GO), E_INTERRUPTIBLE);
    ASSERT_EQ(continuation_job()(false), E_INTERRUPTIBLE);   // the first year
    ASSERT_EQ(printed().size(), 6u + 5u);
    EXPECT_EQ(printed()[7], "PMTS:1-12");
    // Old messages are cleared so that the later check sees only what EXIT itself might show.
    disp_clear_messages();
    drv_tap(drv_key_code("EXIT"));
    EXPECT_EQ(continuation_job(), nullptr);
    // The count is unchanged, so stopping prints neither a further group nor a closing line.
    EXPECT_EQ(printed().size(), 6u + 5u);
    EXPECT_EQ(host_double_annunciator_state[2], 0);
    EXPECT_TRUE(disp_screen().messages.empty() || disp_screen().messages[0].empty()) << "no error shown";
    EXPECT_NE(state(), nullptr) << "the state stays with its menu";
    // R/S stops it too.
    ASSERT_EQ(run(CMD_GO), E_INTERRUPTIBLE);
    drv_tap(drv_key_code("R/S"));
    EXPECT_EQ(continuation_job(), nullptr);
}

// However far FIRST is and however long a group, a time slice runs at most
// 1200 payments; the printed group agrees with stepping there by NEXT.
TEST_F(AmortizationTable, LongRunsAreSplitAcrossSlices) {
    store("I%YR", "3");
    store("P/YR", "365");
    store("PV", "1000000");
    store("PMT", "-90");
    store("BEGIN", "0");
    ASSERT_EQ(run(CMD_AMORT), E_NONE);
    // One group only: 2501 to 6000 is exactly 3500 payments, long enough to need several slices
    // both before and inside the group.
    set_table("2501", "6000", "3500");
    host_double_printed.clear();
    ASSERT_EQ(run(CMD_GO), E_INTERRUPTIBLE);
    // Counts only the calls that ask to be continued; the final call, which ends the loop, is not
    // included. The limit of 100 keeps a job that never finishes from hanging the test.
    int slices = 0;
    while (continuation_job() && continuation_job()(false) == E_INTERRUPTIBLE) ASSERT_LT(++slices, 100);
    continuation_end();
    // 2500 payments to reach FIRST (1200 at GO, then 1200 and 100), the
    // group of 3500 in three slices, one more to find the table done.
    EXPECT_EQ(slices, 5);
    ASSERT_EQ(printed().size(), 6u + 5u);
    EXPECT_EQ(printed()[7], "PMTS:2501-6000");
    // The same payments by NEXT: 2500 first, then the group in three steps.
    for (const char *n : {"1200", "1200", "100"}) ASSERT_EQ(run_with_x(CMD_NUM_P, n), E_NONE);
    CalcReal interest = real_from_int(0), principal = real_from_int(0);
    // The printed group covers all 3500 payments, so interest and principal are added up over 1200
    // + 1200 + 1100, while the balance is simply the one after the last step.
    for (const char *n : {"1200", "1200", "1100"}) {
        ASSERT_EQ(run_with_x(CMD_NUM_P, n), E_NONE);
        interest = interest + cell(C_INT);
        principal = principal + cell(C_PRIN);
    }
    EXPECT_EQ(printed()[8], printed_pair("Interest=", interest));
    EXPECT_EQ(printed()[9], printed_pair("Principal=", principal));
    EXPECT_EQ(printed()[10], printed_pair("Balance=", cell(C_BAL)));
}

}  // namespace
