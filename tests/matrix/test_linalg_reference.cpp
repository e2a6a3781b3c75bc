// Division, inversion, determinant and product of real and complex matrices
// of orders 1 to 20 against tables from mpmath (decimal build) and numpy
// (binary build), written by tools/gen_linalg_reference.py.  The operands
// come from the same generator as in the script.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/linalg.h"
#include "numbers/arith_fixture.h"

namespace {

// Row-major cells of a generated operand, as the script makes them.
Value *operand(int rows, int columns, int64_t seed, bool complex, bool diagonal) {
    // Linear congruential generator modulo 2^31. The state stays below 2^31, so the product stays
    // below 2^62 and fits int64_t. Bits 16 and up, modulo 19, give -9 to 9. Seed 1001 steps to
    // 812177518, shifted 12392, remainder 4, hence -5.
    int64_t x = seed;
    auto next = [&x]() {
        x = (x * 1103515245 + 12345) % (INT64_C(1) << 31);
        return static_cast<int>((x >> 16) % 19) - 9;
    };
    RealMatrixValue *r = complex ? nullptr : val_new_real_matrix(rows, columns);
    ComplexMatrixValue *c = complex ? val_new_complex_matrix(rows, columns) : nullptr;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < columns; j++) {
            // The draw order is part of the contract with the tables: real part first, then the
            // imaginary part, cell by cell. A real matrix draws one number per cell, so it shares
            // no pattern with the complex one of the same seed.
            int re = next();
            int im = complex ? next() : 0;
            // Shifts the real part on the diagonal from -9..9 to 1..19, so it is never zero there.
            if (diagonal && i == j) re += 10;
            int64_t k = static_cast<int64_t>(i) * columns + j;
            if (c) {
                // Complex cells are stored interleaved: cell k has its real part at 2k and its
                // imaginary part at 2k + 1.
                c->body->cells[2 * k] = real_from_int(re);
                c->body->cells[2 * k + 1] = real_from_int(im);
            } else {
                r->body->cells[k].number = real_from_int(re);
            }
        }
    return c ? static_cast<Value *>(c) : static_cast<Value *>(r);
}

// The parts of a result in storage order.
std::vector<CalcReal> parts_of(const Value *v) {
    std::vector<CalcReal> out;
    if (const RealValue *r = val_as_real(const_cast<Value *>(v))) {
        out.push_back(r->x);
    } else if (const ComplexValue *c = val_as_complex(const_cast<Value *>(v))) {
        out.push_back(c->re);
        out.push_back(c->im);
    } else if (const RealMatrixValue *m = val_as_real_matrix(const_cast<Value *>(v))) {
        for (int64_t i = 0; i < static_cast<int64_t>(m->rows) * m->columns; i++) out.push_back(m->body->cells[i].number);
    } else if (const ComplexMatrixValue *cm = val_as_complex_matrix(const_cast<Value *>(v))) {
        for (int64_t i = 0; i < 2 * static_cast<int64_t>(cm->rows) * cm->columns; i++) out.push_back(cm->body->cells[i]);
    }
    return out;
}

// Each table line holds an operation, one kind letter per operand, the order n and then the
// expected parts in storage order.
TEST_F(ArithTest, LinearAlgebraAgainstReferenceTables) {
#if VORNAK_BINARY
    const char *file = "/linalg_binary.txt";
    const CalcReal tolerance = real_from_string("1E-12");
#else
    const char *file = "/linalg_decimal.txt";
    const CalcReal tolerance = real_from_string("1E-28");
#endif
    std::ifstream f(std::string(VORNAK_TEST_DATA) + file);
    ASSERT_TRUE(f.is_open());
    std::string line;
    int rows_read = 0;
    while (std::getline(f, line)) {
        // Blank lines and # lines carry no case and are not counted.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string op, kinds;
        int n;
        in >> op >> kinds >> n;
        SCOPED_TRACE(op + " " + kinds + " " + std::to_string(n));
        std::vector<CalcReal> want;
        for (std::string t; in >> t;) want.push_back(real_from_string(t.c_str()));
        // The seeds depend on the order alone: n = 3 uses 3001 for the square operand and 3002 for
        // the n by 2 one. The tables hold only results, so changing a seed here invalidates them.
        Value *a = operand(n, n, 1000 * n + 1, kinds[0] == 'c', true);
        Value *b = kinds.size() == 2 ? operand(n, 2, 1000 * n + 2, kinds[1] == 'c', false) : nullptr;
        ErrorCode e;
        // The n by 2 operand is the dividend and the square one the divisor, while the product
        // takes them the other way round.
        if (op == "div") e = mat_divide(b, a, keep_completion);
        else if (op == "mul") e = mat_multiply(a, b, keep_completion);
        else if (op == "inv") e = mat_invert(a, keep_completion);
        else e = mat_determinant(a, keep_completion);
        EXPECT_EQ(settle(e), E_NONE);
        ASSERT_NE(completed_value, nullptr);
        std::vector<CalcReal> got = parts_of(completed_value);
        ASSERT_EQ(got.size(), want.size());
        // errors relative to the largest part of the result
        CalcReal scale = real_from_int(0);
        // With an all-zero expectation the scale stays 0 and the comparison below demands exact
        // equality.
        for (const CalcReal &w : want)
            if (real_abs(w) > scale) scale = real_abs(w);
        for (size_t i = 0; i < want.size(); i++)
            EXPECT_TRUE(real_abs(got[i] - want[i]) <= tolerance * scale)
                << "part " << i << ": " << real_to_double(got[i]) << " want " << real_to_double(want[i]);
        val_free(completed_value);
        // Without the reset, the null check of the next line could pass on this freed pointer.
        completed_value = nullptr;
        val_free(a);
        val_free(b);
        rows_read++;
    }
    // A table with nothing but comments would otherwise pass without testing anything.
    EXPECT_GT(rows_read, 0);
}

}  // namespace
