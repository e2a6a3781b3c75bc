// Typed arithmetic: the kinds table, the edge cases of the operations, the
// overflow and NaN rules, and failure paths that must leave nothing behind.
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "numbers/arith_fixture.h"

namespace {

// ---- the kinds table ---------------------------------------------------------
// The operands of tests/data/arith_kinds.txt: keep in step with
// tools/gen_arith_kinds.py.
Value *y_operand(const std::string &k) {
    // Each call builds a new value that the caller must free. The numbers pair with those of
    // x_operand so that results come out simply, such as 6 / 2 = 3.
    if (k == "R") return real_v(6);
    if (k == "C") return cpx_v(6, 8);
    if (k == "RM") return rmat(2, 2, {4, 8, 12, 16});
    if (k == "CM") return cmat(2, 2, {{4, 4}, {8, 0}, {12, 0}, {0, 16}});
    if (k == "U") return val_new_unit(R(6), "m", 1);
    if (k == "S") return val_new_string("AB", 2);
    // Whatever kind is not named above, a misspelt one included, becomes a list of one real.
    // KindsTable frees just the list, so the item belongs to it from here on.
    ListValue *l = val_new_list(1);
    l->body->items[0] = real_v(6);
    return l;
}

Value *x_operand(const std::string &k) {
    if (k == "R") return real_v(2);
    if (k == "C") return cpx_v(1, 1);
    // The matrix operands here act as divisors as well, so they must be invertible. Both are
    // diagonal with non-zero entries; this one inverts to 0.5 and 0.25, exact in either build.
    if (k == "RM") return rmat(2, 2, {2, 0, 0, 4});
    if (k == "CM") return cmat(2, 2, {{1, 1}, {0, 0}, {0, 0}, {2, 0}});
    if (k == "U") return val_new_unit(R(2), "m", 1);
    if (k == "S") return val_new_string("C", 1);
    ListValue *l = val_new_list(1);
    l->body->items[0] = real_v(2);
    return l;
}

// Why a result differs from the expectation, or "" when it matches.
std::string mismatch(Value *v, std::istringstream &in) {
    std::string kind;
    in >> kind;
    // Each call consumes one token of the line, so the calls below must follow the order in which
    // the table lists the numbers.
    auto next = [&]() {
        std::string t;
        in >> t;
        return real_from_string(t.c_str());
    };
    auto same = [](const CalcReal &a, const CalcReal &b) { return real_eq(a, b); };
    if (kind == "R") {
        RealValue *r = val_as_real(v);
        if (!r) return "not a real";
        return same(r->x, next()) ? "" : "value";
    }
    if (kind == "U") {
        UnitValue *u = val_as_unit(v);
        if (!u) return "not a unit value";
        CalcReal x = next();
        std::string text;
        in >> text;
        for (char &ch : text)
            if (ch == '^') ch = 30;  // the power sign of unit texts
        if (std::string(u->text, u->length) != text) return "unit text";
        return same(u->x, x) ? "" : "value";
    }
    if (kind == "C") {
        ComplexValue *c = val_as_complex(v);
        if (!c) return "not a complex number";
        // Two declarators are evaluated left to right, which puts the real part first; as two
        // arguments of one call the order would be open.
        CalcReal re = next(), im = next();
        return same(c->re, re) && same(c->im, im) ? "" : "value";
    }
    int rows, columns;
    in >> rows >> columns;
    if (kind == "RM") {
        RealMatrixValue *m = val_as_real_matrix(v);
        if (!m) return "not a real matrix";
        // The size is compared before the cells, because the loop bound comes from the table and
        // would otherwise run past a smaller result.
        if (m->rows != rows || m->columns != columns) return "size";
        for (int i = 0; i < rows * columns; i++) {
            if (!same(m->body->cells[i].number, next())) return "cell " + std::to_string(i);
        }
        return "";
    }
    // A kind that matched none of the tests above is taken to be a complex matrix.
    ComplexMatrixValue *m = val_as_complex_matrix(v);
    if (!m) return "not a complex matrix";
    if (m->rows != rows || m->columns != columns) return "size";
    // a complex pivot is inverted through its modulus, so quotients by a
    // complex matrix may be off in the last digit
    auto close = [](const CalcReal &a, const CalcReal &b) {
        CalcReal tolerance = real_from_string(REAL_DIGITS > 17 ? "1E-32" : "1E-15");
        // The scale is the larger of |b| and 1. A part expected to be 8 may be off by eight
        // tolerances, and an expected 0 still allows one, where a purely relative test would allow
        // none.
        CalcReal scale = real_abs(b) > real_from_int(1) ? real_abs(b) : real_from_int(1);
        return real_abs(a - b) <= tolerance * scale;
    };
    // A complex cell takes two consecutive numbers, real part then imaginary part, so a 2x2 matrix
    // has 8 to compare.
    for (int i = 0; i < 2 * rows * columns; i++) {
        if (!close(m->body->cells[i], next())) return "part " + std::to_string(i);
    }
    return "";
}

ErrorCode run_op(char op, Value *x, Value *y, Value **result) {
    *result = nullptr;
    // The arguments come as x, then y, but the operation is y op x: with y = 6 and x = 2, '-'
    // gives 4.
    if (op == '+') return arith_add(x, y, result);
    if (op == '-') return arith_subtract(x, y, result);
    // Addition and subtraction hand back their result directly. Multiplication and division
    // deliver it through a completion, so the returned code goes through settle first and the
    // value is then fetched from completed_value.
    ErrorCode e = settle(op == '*' ? arith_multiply(x, y, keep_completion) : arith_divide(x, y, keep_completion));
    *result = completed_value;
    // The value now belongs to the caller; left here, it could be taken for the result of the next
    // operation.
    completed_value = nullptr;
    return e;
}

TEST_F(ArithTest, KindsTable) {
    std::ifstream f(std::string(VORNAK_TEST_DATA) + "/arith_kinds.txt");
    ASSERT_TRUE(f.is_open());
    std::string line;
    // Counts the rows that expect a value. Rows that expect an error do not count, so a table with
    // nothing but errors fails at the end.
    int checked = 0;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string yk, xk, op, expected;
        in >> yk >> xk >> op;
        SCOPED_TRACE(line);
        Value *y = y_operand(yk), *x = x_operand(xk);
        Value *result;
        ErrorCode e = run_op(op[0], x, y, &result);
        // The first expected token is either an error code or the kind of the result. It has to be
        // read to tell which, and mismatch reads the kind itself, so the position is kept for
        // going back.
        std::streampos at = in.tellg();
        in >> expected;
        if (expected[0] == 'E') {
            // The digits after the 'E' are the numeric error code, so "E34" would expect 34.
            EXPECT_EQ(e, std::stoi(expected.substr(1)));
            EXPECT_EQ(result, nullptr);
        } else {
            EXPECT_EQ(e, E_NONE);
            in.seekg(at);
            EXPECT_EQ(mismatch(result, in), "");
            checked++;
        }
        val_free(result);
        val_free(x);
        val_free(y);
    }
    EXPECT_GT(checked, 0);
}

// ---- edge cases of the operations -------------------------------------------------
#if VORNAK_BINARY
#define EXPECT_REAL_NEAR(a, b) EXPECT_NEAR(real_to_double(a), real_to_double(b), 1e-15)
#else
// Decimal results such as 0.44 and 0.08 are finite here and must be hit exactly. In binary they
// are not, hence the small tolerance of the other build.
#define EXPECT_REAL_NEAR(a, b) EXPECT_TRUE(real_eq((a), (b)))
#endif

TEST_F(ArithTest, ComplexWithRealKeepsOrderAndRounds) {
    Value *y = cpx_v(1, 2), *x = real_v(3), *r;
    // y - x is (1 + 2i) - 3 = -2 + 2i. With the operands swapped both signs would turn.
    ASSERT_EQ(arith_subtract(x, y, &r), E_NONE);
    EXPECT_TRUE(real_eq(val_as_complex(r)->re, R(-2)) && real_eq(val_as_complex(r)->im, R(2)));
    val_free(r);
    ASSERT_EQ(arith_divide(x, y, keep_completion), E_NONE);
    ComplexValue *q = val_as_complex(completed_value);
    ASSERT_NE(q, nullptr);
#if VORNAK_BINARY
    EXPECT_DOUBLE_EQ(real_to_double(q->re), 1.0 / 3);
    EXPECT_DOUBLE_EQ(real_to_double(q->im), 2.0 / 3);
#else
    EXPECT_TRUE(real_same_bits(q->re, real_from_string("0.3333333333333333333333333333333333")));
    // The last digit is rounded up to 7. Multiplying by a rounded 1/3 would give twice 0.33...3,
    // ending in 6, so each part has to be divided by 3 on its own.
    EXPECT_TRUE(real_same_bits(q->im, real_from_string("0.6666666666666666666666666666666667")));
#endif
    val_free(x);
    val_free(y);
}

TEST_F(ArithTest, ComplexDivisionBySmithsMethod) {
    // For (1 + 2i) / (3 + 4i) the larger divisor part is 4: r = 3/4 = 0.75 and the denominator is
    // 4 + 3 * 0.75 = 6.25. Then re = (0.75 + 2) / 6.25 = 0.44 and im = (2 * 0.75 - 1) / 6.25 =
    // 0.08.
    struct Case {
        int a, b, c, d;             // (c + di) / (a + bi)
        const char *re, *im;
    } cases[] = {
        {3, 4, 1, 2, "0.44", "0.08"},   // not 0.8: (11 + 2i) / 25
        {0, 2, 1, 0, "0", "-0.5"},      // second branch with r = 0
        {2, 0, 3, 5, "1.5", "2.5"},     // first branch with r = 0
        {1, 1, 1, 0, "0.5", "-0.5"},    // |b| = |a|
        {-4, 3, 25, 0, "-4", "-3"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.re);
        CalcReal re, im;
        // The divisor's two parts come first, as x does elsewhere.
        ASSERT_EQ(arith_div_c_c(R(k.a), R(k.b), R(k.c), R(k.d), &re, &im), E_NONE);
        EXPECT_REAL_NEAR(re, real_from_string(k.re));
        EXPECT_REAL_NEAR(im, real_from_string(k.im));
        // A dividend with no imaginary part can also go through the real-by-complex routine, and
        // both routes must agree exactly, not just closely.
        if (k.d == 0) {
            CalcReal re2, im2;
            ASSERT_EQ(arith_div_r_c(R(k.a), R(k.b), R(k.c), &re2, &im2), E_NONE);
            EXPECT_TRUE(real_eq(re, re2) && real_eq(im, im2));
        }
    }
}

TEST_F(ArithTest, HugeDividendOverTinyRealPartIsOutOfRangeNotInternal) {
    // 0 x infinity in the r = 0 branch would make a NaN of an overflow
    CalcReal tiny = real_nextafter(R(0), R(1)), re, im;
    EXPECT_EQ(arith_div_c_c(tiny, R(0), REAL_POS_HUGE, REAL_POS_HUGE, &re, &im), E_OUT_OF_RANGE);
    EXPECT_EQ(arith_div_c_c(R(0), tiny, REAL_POS_HUGE, REAL_POS_HUGE, &re, &im), E_OUT_OF_RANGE);
    flag_set(FLAG_RANGE_IGNORE);
    // Each part is clamped by its own sign, so the negative one must end at the negative limit.
    ASSERT_EQ(arith_div_c_c(tiny, R(0), REAL_POS_HUGE, REAL_NEG_HUGE, &re, &im), E_NONE);
    EXPECT_TRUE(real_same_bits(re, REAL_POS_HUGE));
    EXPECT_TRUE(real_same_bits(im, REAL_NEG_HUGE));
}

TEST_F(ArithTest, DivisionByZero) {
    // The text names y / x. For 1 / [[1 0]] the first quotient is fine and the second is not, and
    // one zero cell is enough to fail the whole operation without a partial matrix.
    struct Case {
        const char *what;
        Value *y, *x;
    } cases[] = {
        {"6 / 0", real_v(6), real_v(0)},
        {"[[1 2]] / 0", rmat(1, 2, {1, 2}), real_v(0)},
        {"1 / [[1 0]]", real_v(1), rmat(1, 2, {1, 0})},
        {"(1+2i) / (0+0i)", cpx_v(1, 2), cpx_v(0, 0)},
        {"3 / (0+0i)", real_v(3), cpx_v(0, 0)},
        {"(1+2i) / 0", cpx_v(1, 2), real_v(0)},
    };
    for (Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(arith_divide(k.x, k.y, keep_completion), E_DIVIDE_BY_0);
        EXPECT_EQ(completed_value, nullptr);
        val_free(k.x);
        val_free(k.y);
    }
}

TEST_F(ArithTest, TextCellsAndDimensions) {
    Value *m = rmat(1, 2, {1, 2});
    val_matrix_set_text(val_as_real_matrix(m), 1, "LONG TEXT OF A CELL", 19);
    Value *one = real_v(1), *two = real_v(2), *r;
    EXPECT_EQ(arith_add(one, m, &r), E_ALPHA_DATA_IS_INVALID);
    EXPECT_EQ(arith_multiply(two, m, keep_completion), E_ALPHA_DATA_IS_INVALID);
    EXPECT_EQ(completed_value, nullptr);
    Value *row = rmat(1, 2, {1, 2}), *column = rmat(2, 1, {1, 2});
    EXPECT_EQ(arith_add(column, row, &r), E_DIMENSION_ERROR);
    EXPECT_EQ(arith_subtract(row, column, &r), E_DIMENSION_ERROR);
    // x of two matrices is the matrix product: 1x2 by 1x2 does not fit
    EXPECT_EQ(arith_multiply(row, row, keep_completion), E_DIMENSION_ERROR);
    // The divisor is the 2x1 column, which is not square.
    EXPECT_EQ(arith_divide(column, row, keep_completion), E_DIMENSION_ERROR);
    // The sizes are judged before the cells: this matrix holds a text, yet the misfit is what gets
    // reported.
    EXPECT_EQ(arith_multiply(m, row, keep_completion), E_DIMENSION_ERROR);
    Value *text_square = rmat(2, 2, {1, 0, 0, 1});
    val_matrix_set_text(val_as_real_matrix(text_square), 0, "A", 1);
    // As y times x this is 2x1 by 2x2 and does not fit, so the text goes unmentioned. With the
    // operands exchanged, 2x2 by 2x1 fits and the text cell becomes the error.
    EXPECT_EQ(arith_multiply(text_square, column, keep_completion), E_DIMENSION_ERROR);
    EXPECT_EQ(arith_multiply(column, text_square, keep_completion), E_ALPHA_DATA_IS_INVALID);
    EXPECT_EQ(arith_divide(text_square, column, keep_completion), E_ALPHA_DATA_IS_INVALID);
    val_free(one);
    val_free(two);
    val_free(m);
    val_free(row);
    val_free(column);
    val_free(text_square);
}

TEST_F(ArithTest, ComplexResultWithZeroImaginaryPartStaysComplex) {
    Value *y = cpx_v(2, 3), *x = cpx_v(1, 3), *r;
    ASSERT_EQ(arith_subtract(x, y, &r), E_NONE);
    ASSERT_NE(val_as_complex(r), nullptr);
    // (2 + 3i) - (1 + 3i) leaves an imaginary part of 0, and the result must not collapse to a
    // real.
    EXPECT_TRUE(real_eq(val_as_complex(r)->re, R(1)) && real_iszero(val_as_complex(r)->im));
    val_free(r);
    val_free(x);
    val_free(y);
}

TEST_F(ArithTest, UnitOperandTypes) {
    // a unit goes only with a unit or a real; the unit layer answers those
    Value *u = val_new_unit(R(1), "m", 1), *c = cpx_v(1, 2), *m = rmat(1, 1, {1}), *r;
    EXPECT_EQ(arith_add(u, c, &r), E_INVALID_TYPE);
    EXPECT_EQ(arith_subtract(c, u, &r), E_INVALID_TYPE);
    EXPECT_EQ(arith_multiply(u, m, keep_completion), E_INVALID_TYPE);
    // For a product the error must turn up in completed_code as well as in the return value.
    EXPECT_EQ(completed_code, E_INVALID_TYPE);
    EXPECT_EQ(arith_divide(m, u, keep_completion), E_INVALID_TYPE);
    EXPECT_EQ(completed_value, nullptr);
    val_free(u);
    val_free(c);
    val_free(m);
}

// ---- overflow and NaN --------------------------------------------------------------
TEST_F(ArithTest, OverflowIsOutOfRangeOrClampedUnderFlag24) {
    // The lambdas capture nothing, so they convert to plain function pointers and one loop can
    // drive routines with different parameters. Those with a purely real result ignore im.
    struct Case {
        const char *what;
        ErrorCode (*run)(CalcReal *re, CalcReal *im);
        bool negative_re;
    } cases[] = {
        {"HUGE x 10", [](CalcReal *re, CalcReal *) { return arith_mul_r_r(R(10), REAL_POS_HUGE, re); }, false},
        {"-HUGE - HUGE", [](CalcReal *re, CalcReal *) { return arith_sub_r_r(REAL_POS_HUGE, REAL_NEG_HUGE, re); }, true},
        {"HUGE + HUGE", [](CalcReal *re, CalcReal *) { return arith_add_r_r(REAL_POS_HUGE, REAL_POS_HUGE, re); }, false},
        {"1 / tiny", [](CalcReal *re, CalcReal *) { return arith_div_r_r(real_nextafter(R(0), R(1)), R(1), re); }, false},
        {"(HUGE + i) x (2 + 0i)",
         [](CalcReal *re, CalcReal *im) { return arith_mul_c_c(R(2), R(0), REAL_POS_HUGE, R(1), re, im); }, false},
        {"(1 + HUGE i) x 3: imaginary part",
         [](CalcReal *re, CalcReal *im) { return arith_mul_c_r(R(3), R(1), REAL_POS_HUGE, re, im); }, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Sentinels: neither result may change while the overflow is reported as an error.
        CalcReal re = R(7), im = R(7);
        // The pass before this one ended with the flag set.
        flag_clear(FLAG_RANGE_IGNORE);
        EXPECT_EQ(k.run(&re, &im), E_OUT_OF_RANGE);
        EXPECT_TRUE(real_eq(re, R(7)) && real_eq(im, R(7))) << "nothing is written on an error";
        flag_set(FLAG_RANGE_IGNORE);
        ASSERT_EQ(k.run(&re, &im), E_NONE);
        // Either part may be the one that overflowed. In the last case re is just 3 and im is
        // three times the largest number, so testing re alone would miss it.
        bool any_huge = real_same_bits(re, k.negative_re ? REAL_NEG_HUGE : REAL_POS_HUGE) ||
                        real_same_bits(im, REAL_POS_HUGE);
        EXPECT_TRUE(any_huge);
    }
}

TEST_F(ArithTest, CopiedAndNegatedPartsAreNotTested) {
    // an infinite imaginary part that is only carried along passes
    CalcReal inf = real_mul(REAL_POS_HUGE, R(10)), re, im;
    EXPECT_EQ(arith_add_c_r(R(1), R(1), inf, &re, &im), E_NONE);
    // 1 - (1 + inf i) has real part 0 and imaginary part -inf. The negation is not a computed
    // overflow, so the infinity passes with its sign turned.
    EXPECT_EQ(arith_sub_r_c(R(1), inf, R(1), &re, &im), E_NONE);
    EXPECT_EQ(real_isinf(im), -1);
}

TEST_F(ArithTest, NanPayloadsMapToErrors) {
    // The kind of NaN selects the error, so a NaN operand must come through the arithmetic with
    // its payload intact, whether it is the first or the second argument.
    struct Case {
        CalcReal nan;
        ErrorCode code;
    } cases[] = {{REAL_NAN_TOO_LARGE, E_NUMBER_TOO_LARGE},
                 {REAL_NAN_TOO_SMALL, E_NUMBER_TOO_SMALL},
                 {REAL_NAN, E_INTERNAL_ERROR}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.code);
        CalcReal out, im;
        EXPECT_EQ(arith_add_r_r(k.nan, R(1), &out), k.code);
        EXPECT_EQ(arith_sub_r_r(k.nan, R(1), &out), k.code);
        EXPECT_EQ(arith_mul_r_r(R(2), k.nan, &out), k.code);
        // One bad part is enough; the imaginary sum here is an ordinary 2.
        EXPECT_EQ(arith_add_c_c(R(1), R(1), k.nan, R(1), &out, &im), k.code);
    }
}

// ---- the unary mapper --------------------------------------------------------------
ErrorCode twice(const CalcReal &x, CalcReal *out) {
    *out = x + x;
    return E_NONE;
}
// Gives the mapper a function that can fail in the middle of a matrix.
ErrorCode no_negatives(const CalcReal &x, CalcReal *out) {
    if (real_lt(x, R(0))) return E_INVALID_DATA;
    *out = x;
    return E_NONE;
}
ErrorCode swap_parts(const CalcReal &re, const CalcReal &im, CalcReal *out_re, CalcReal *out_im) {
    // The real part is saved before anything is written, so the swap also works when the results
    // are stored over the arguments.
    CalcReal t = re;
    *out_re = im;
    *out_im = t;
    return E_NONE;
}

TEST_F(ArithTest, UnaryMapperKeepsTheKind) {
    Value *r;
    Value *m = rmat(1, 3, {1, 2, 3});
    ASSERT_EQ(arith_map_unary(m, &r, twice, swap_parts, false), E_NONE);
    EXPECT_TRUE(real_eq(val_as_real_matrix(r)->body->cells[2].number, R(6)));
    // The result needs cells of its own; a shared body would let the mapping overwrite its
    // operand.
    EXPECT_NE(val_as_real_matrix(r)->body, val_as_real_matrix(m)->body);
    val_free(r);
    Value *cm = cmat(1, 2, {{1, 2}, {3, 4}});
    ASSERT_EQ(arith_map_unary(cm, &r, twice, swap_parts, false), E_NONE);
    // The cells 1+2i and 3+4i become 2+1i and 4+3i, stored as 2, 1, 4, 3, so index 3 is the
    // imaginary part of the second cell.
    EXPECT_TRUE(real_eq(val_as_complex_matrix(r)->body->cells[3], R(3)));
    val_free(r);
    Value *c = cpx_v(5, 6);
    ASSERT_EQ(arith_map_unary(c, &r, twice, swap_parts, false), E_NONE);
    EXPECT_TRUE(real_eq(val_as_complex(r)->re, R(6)));
    val_free(r);
    // Without a function for complex numbers a complex operand is refused rather than mapped part
    // by part.
    EXPECT_EQ(arith_map_unary(c, &r, twice, nullptr, false), E_INTERNAL_ERROR);

    Value *u = val_new_unit(R(4), "km", 2);
    // The last argument decides whether unit values are accepted. If so, the number is mapped, 4
    // to 8, and the unit text is carried over.
    EXPECT_EQ(arith_map_unary(u, &r, twice, nullptr, false), E_INTERNAL_ERROR);
    ASSERT_EQ(arith_map_unary(u, &r, twice, nullptr, true), E_NONE);
    ASSERT_NE(val_as_unit(r), nullptr);
    EXPECT_TRUE(real_eq(val_as_unit(r)->x, R(8)));
    EXPECT_EQ(std::string(val_as_unit(r)->text, val_as_unit(r)->length), "km");
    val_free(r);

    Value *s = val_new_string("A", 1);
    EXPECT_EQ(arith_map_unary(s, &r, twice, swap_parts, true), E_INTERNAL_ERROR);
    Value *neg = rmat(1, 3, {1, -2, 3});
    // The first cell succeeds and the second fails, so a result already begun must be discarded
    // and r set to null.
    EXPECT_EQ(arith_map_unary(neg, &r, no_negatives, nullptr, false), E_INVALID_DATA);
    EXPECT_EQ(r, nullptr);
    val_matrix_set_text(val_as_real_matrix(m), 0, "T", 1);
    EXPECT_EQ(arith_map_unary(m, &r, twice, nullptr, false), E_ALPHA_DATA_IS_INVALID);
    for (Value *v : {m, cm, c, u, s, neg}) val_free(v);
}

// ---- failure paths ------------------------------------------------------------------
// Fails each allocation in turn: every failed run reports 34 and leaves no
// block behind; the last run succeeds.
void each_failure(const std::function<ErrorCode(Value **)> &run) {
    // An operation with three allocations fails for n = 1, 2 and 3; at n = 4 only three calls are
    // counted, so the run was undisturbed and the loop ends.
    for (long n = 1;; n++) {
        // Blocks kept in the pools could satisfy a request without a real allocation, so they are
        // emptied to make each run allocate alike.
        val_drain_pools();
        long live = mem_live_blocks();
        mem_fail_at(n);
        Value *r = nullptr;
        ErrorCode e = run(&r);
        // The count is read before the next line disarms the failure.
        long calls = mem_alloc_calls();
        mem_fail_at(0);
        if (calls < n) {
            EXPECT_EQ(e, E_NONE);
            val_free(r);
            return;
        }
        EXPECT_EQ(e, E_INSUFFICIENT_MEMORY) << "allocation " << n;
        EXPECT_EQ(r, nullptr);
        // The baseline was taken with drained pools, so the pools are drained again to make the
        // two counts comparable.
        val_drain_pools();
        EXPECT_EQ(mem_live_blocks(), live) << "allocation " << n;
    }
}

TEST_F(ArithTest, AllocationFailuresLeaveNothing) {
    Value *a = rmat(2, 2, {1, 2, 3, 4}), *b = cmat(2, 2, {{1, 1}, {2, 0}, {0, 0}, {1, 0}});
    Value *c = cpx_v(1, 2), *u = val_new_unit(R(3), "s", 1);
    each_failure([&](Value **r) { return arith_add(a, b, r); });
    // This is a - c, a real matrix less a complex number.
    each_failure([&](Value **r) { return arith_subtract(c, a, r); });
    each_failure([&](Value **r) { return arith_map_unary(u, r, twice, nullptr, true); });
    each_failure([&](Value **r) { return arith_map_unary(a, r, twice, nullptr, false); });
    auto through_completion = [&](bool divide) {
        // divide is copied because the outer call has returned by the time this runs. The operands
        // can be captured by reference, as they live to the end of the test.
        return [&, divide](Value **r) {
            ErrorCode e = settle(divide ? arith_divide(b, a, keep_completion) : arith_multiply(b, a, keep_completion));
            *r = completed_value;
            completed_value = nullptr;
            return e;
        };
    };
    each_failure(through_completion(false));
    // a / b needs b to be invertible: it is triangular with 1+i and 1 on the diagonal, so the
    // failures come from memory alone.
    each_failure(through_completion(true));
    // The operands were made before the first baseline count and are part of each one, so they
    // must stay alive until all runs are over.
    for (Value *v : {a, b, c, u}) val_free(v);
}

}  // namespace
