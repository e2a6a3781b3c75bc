// Values as one line of text, matrices and lists written out, and numbers
// fitted into a width.
#include <string>

#include "display/disp_stack.h"
#include "display/matrix_text.h"
#include "display/redisplay_fixture.h"
#include "numbers/real_format.h"

namespace {

// Turns values into text within a limited space and checks both the full text and the way it is
// shortened. The tests move from the bounded append helpers through one-line texts to written-out
// matrices and lists, and end with numbers fitted to a character count or a pixel width.
// Formatters write at a position that they advance, and report a length instead of ending the text
// with a zero. The tests create their values themselves and free them when done.
const std::string ELL = "\x1a";
const std::string ANG = "\x17";

using ValueTextTest = RedisplayTest;

TEST_F(ValueTextTest, BoundedAppendMarksTheCutInTheLastByte) {
    char buf[4];
    int pos = 0;
    disp_append_bytes(buf, 4, &pos, "abcd", 4);
    EXPECT_EQ(std::string(buf, pos), "abcd");
    // The buffer is already full, so the new character is lost, the last byte turns into the
    // ellipsis and the position stays at 4.
    disp_append_char(buf, 4, &pos, 'e');
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(std::string(buf, pos), "abc" + ELL);
    int none = 0;
    disp_append_char(buf, 0, &none, 'x');  // no room at all: nothing is touched
    EXPECT_EQ(none, 0);
    EXPECT_EQ(text_of(nullptr), "");
    Value *r = re(1);
    EXPECT_EQ(text_of(r, 0), "");
    val_free(r);
}

// The two references name ids that don't exist here, which gives the <Invalid> texts. Failed
// comparisons don't end the test, so the values still get freed.
TEST_F(ValueTextTest, KindsAndTheirTexts) {
    fix(2);
    struct Case {
        Value *v;
        std::string want;
    } cases[] = {
        {cx(1, -2), "1.00 -i2.00"},
        {cx(1, 2), "1.00 i2.00"},
        {val_new_real_matrix(2, 3), "[ 2x3 Matrix ]"},
        {val_new_complex_matrix(1, 4), "[ 1x4 Cpx Matrix ]"},
        {val_new_string("abc", 3), "\"abc\""},
        {val_new_unit(real_from_int(3), "cm", 2), "3.00_cm"},
        {val_new_var_ref(99, "ZZ", 2), "Var[99:\"ZZ\"] <Invalid>"},
        {val_new_dir_ref(77), "Dir[77] <Invalid>"},
    };
    for (Case &c : cases) {
        EXPECT_EQ(text_of(c.v), c.want);
        val_free(c.v);
    }
    ListValue *three = val_new_list(3), *empty = val_new_list(0);
    for (int i = 0; i < 3; i++) three->body->items[i] = re(i);
    EXPECT_EQ(text_of(three), "{ 3-Elem List }");
    EXPECT_EQ(text_of(empty), "{ 0-Elem List }");
    val_free(three);
    val_free(empty);
}

TEST_F(ValueTextTest, PolarComplexShowsRadiusAngleSignAndAngle) {
    fix(2);
    flag_set(73);  // degrees: flags 42 and 43 clear
    Value *z = cx(-1, 0);
    EXPECT_EQ(text_of(z), "1.00 " + ANG + "180.00");
    val_free(z);
    ComplexValue *huge = val_new_complex(real_from_int(0), real_from_int(0));
    // Division by zero puts an infinite value straight into the part. The text is expected to
    // start like the largest positive number in the same FIX 2 format.
    huge->re = real_div(real_from_int(1), real_from_int(0));
    std::string t = text_of(huge, 60);
    char big[60];
    int n = real_format(REAL_POS_HUGE, big, sizeof big, 0, 2, FMT_FIX, false, 12, nullptr);
    EXPECT_EQ(t.substr(0, n), std::string(big, n));
    val_free(huge);
}

TEST_F(ValueTextTest, WideComplexFallsBackToEng2AndThenCuts) {
    fix(4);
    Value *z = cx(123456789, 987654321);  // FIX 4 needs more than 20 characters
    std::string t = text_of(z);
    // The exponent sign is a separate literal because the 6 after it would otherwise be read as
    // part of the hex escape. Both parts drop to three digits: 987654321 becomes 988 with exponent
    // 6.
    EXPECT_EQ(t, "123." + std::string("\x18") + "6 i988." + std::string("\x18") + "6");
    val_free(z);
    Value *w = cx(-1.5e-300, -2.5e-300);
    std::string cut = text_of(w, 10);
    // Even the short format is too long for 10 characters, so the text is cut there with the
    // ellipsis last.
    EXPECT_EQ(cut.size(), 10u);
    EXPECT_EQ(cut.back(), '\x1a');
    val_free(w);
}

// With its quotes the string needs 32 characters. In 22 cells that leaves the opening quote, 20
// letters and the ellipsis.
TEST_F(ValueTextTest, LongStringKeepsItsStartAndLosesItsClosingQuote) {
    Value *s = val_new_string("abcdefghijklmnopqrstuvwxyz0123", 30);
    EXPECT_EQ(text_of(s), "\"abcdefghijklmnopqrst" + ELL);
    val_free(s);
}

TEST_F(ValueTextTest, MatrixRowsArePaddedToTheRowEnd) {
    RealMatrixValue *m = val_new_real_matrix(1, 1);
    val_matrix_set_number(m, 0, real_from_int(5));
    char buf[100];
    int pos = 0;
    disp_format_real_matrix(m, buf, sizeof buf, &pos, 1);
    // The matrix takes 12 characters, and 10 blanks complete the row of 22, so that following text
    // would begin on a new row.
    EXPECT_EQ(std::string(buf, pos), "[[ 5.0000 ]]" + std::string(10, ' '));
    val_free(m);

    RealMatrixValue *wide = val_new_real_matrix(2, 6);
    for (int i = 0; i < 12; i++) val_matrix_set_number(wide, i, real_from_int(i + 1));
    // Element 0 becomes a text, which shows that numbers and quoted strings can share a row.
    ASSERT_EQ(val_matrix_set_text(wide, 0, "ab", 2), 1);
    // The formatter appends at pos, so it goes back to zero before the buffer is used again.
    pos = 0;
    disp_format_real_matrix(wide, buf, sizeof buf, &pos, 1);  // only the first row fits the limit
    std::string one(buf, pos);
    // With a limit of one row, 21 characters and the ellipsis fill it, and the second matrix row
    // is not reached.
    EXPECT_EQ(one, "[[ \"ab\" 2.0000 3.0000" + ELL);
    val_free(wide);
}

TEST_F(ValueTextTest, ListsNestWithTheirOwnBraces) {
    ListValue *inner = val_new_list(1);
    inner->body->items[0] = val_new_string("x", 1);
    ListValue *outer = val_new_list(2);
    outer->body->items[0] = re(1);
    outer->body->items[1] = inner;
    char buf[100];
    int pos = 0;
    disp_format_list(outer, buf, sizeof buf, &pos, 100);
    EXPECT_EQ(std::string(buf, pos), "{ 1.0000 { \"x\" } } ");
    // Frees inner and both elements too, since they are items of outer.
    val_free(outer);
}

// A 26-digit integer has exponent 25. The exponent takes the last 3 of 10 characters and the
// ellipsis one, leaving six for 1.2345; a short number such as 42 is returned unchanged.
TEST_F(ValueTextTest, FitRealOfALongIntegerKeepsTheExponent) {
    char buf[10];
    CalcReal big = real_from_string("12345678901234567890123456");
    int n = disp_fit_real(big, buf, 10);
    ASSERT_EQ(n, 10);
    std::string t(buf, n);
    EXPECT_EQ(t.substr(6, 1), ELL);
    EXPECT_EQ(t.substr(7), "\x18" "25");
    EXPECT_EQ(t.substr(0, 6), "1.2345");
    n = disp_fit_real(real_from_int(42), buf, 10);
    EXPECT_EQ(std::string(buf, n), "42");
}

TEST_F(ValueTextTest, FitNumberStepsDownAndRestoresTheFormat) {
    flag_set(40); flag_set(41);  // ALL
    uint8_t before[6];
    // Keeps a copy of flags 36 to 41, one byte each, which hold the number format. Fitting tries
    // shorter formats by way of these flags and has to put them back.
    std::memcpy(before, flag_register().bytes + 36, 6);
    Value *third = val_new_real(real_div(real_from_int(1), real_from_int(3)));
    char buf[50];
    int n = disp_fit_number(third, buf, sizeof buf, 20);
    EXPECT_LE(disp_small_text_width(buf, n), 20);
    EXPECT_EQ(std::memcmp(before, flag_register().bytes + 36, 6), 0);
    // A text that fits is the display text itself.
    n = disp_fit_number(third, buf, sizeof buf, 1000);
    EXPECT_EQ(std::string(buf, n), text_of(third, 50));
    val_free(third);
}

TEST_F(ValueTextTest, ColumnWidthHasAFloorAndACeiling) {
    RealMatrixValue *m = val_new_real_matrix(2, 12);
    for (int i = 0; i < 24; i++) val_matrix_set_number(m, i, real_from_int(1));
    // Column 12 has a two-digit number: 4 x 2 - 1 pixels at least.
    EXPECT_GE(disp_matrix_column_width(m, 0, 1, 11), 7);
    ASSERT_EQ(val_matrix_set_text(m, 0, "abc", 3), 1);
    // A text column is as wide as the text and its two quotes in the small font.
    EXPECT_EQ(disp_matrix_column_width(m, 0, 0, 0),
              disp_small_text_width("abc", 3) + disp_small_text_width("\"\"", 2));
    val_matrix_set_number(m, 1, real_from_string("-1.23456789012E-300"));
    // A long number doesn't widen the column past 41 pixels; with the decimal point flag clear,
    // the limit is 42.
    EXPECT_EQ(disp_matrix_column_width(m, 0, 1, 1), 41);
    flag_clear(FLAG_DECIMAL_POINT);
    EXPECT_EQ(disp_matrix_column_width(m, 0, 1, 1), 42);
    val_free(m);
}

}  // namespace
