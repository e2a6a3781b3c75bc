// Equality of values of every kind and the ordered comparison of reals and
// unit values (the X?Y tests).
#include <cstring>
#include <string>

#include "numbers/value_compare.h"
#include "numbers/value_fixture.h"
#include "unit_value_support.h"

namespace {

// Checks val_compare_op, which answers an ordered test with a yes, a no or an error code, and
// val_equal, which answers only true or false. Small builders turn literals into values, lists and
// matrices; these own their contents, and check() compares each pair in both directions and then
// frees it. Later tests write directly into bodies to reach states the builders do not give, such
// as one changed complex part, a NaN cell or a shortened long text.
class ValueCompare : public StorageTest {};

TEST_F(ValueCompare, OrderOfRealsAndUnits) {
    struct Case {
        const char *a, *b;
        char op;
        ErrorCode want;
    } cases[] = {
        {"2", "3", 'L', E_YES},     {"3", "3", 'E', E_YES},     {"3", "2", 'G', E_YES},
        {"2", "3", 'g', E_NO},      {"3", "3", 'l', E_YES},     {"3", "3", 'G', E_NO},
        {"2", "3", 'x', E_INTERNAL_ERROR},
        // a real 0 is compared with the number whatever the unit
        {"0", "2 m", 'L', E_YES},   {"0", "0 m", 'E', E_YES},   {"0", "-2 zz", 'g', E_YES},
        {"-1 s", "0", 'L', E_YES},  {"5 m*", "0", 'G', E_YES},  {"0 m", "0", 'l', E_YES},
        {"0", "2 m", 'x', E_INTERNAL_ERROR},
        // anything else goes through the unit comparison
        {"1", "1 m", 'L', E_INCONSISTENT_UNITS},
        {"1 m", "1", 'E', E_INCONSISTENT_UNITS},
        {"0 m", "0 s", 'E', E_INCONSISTENT_UNITS},
        {"1 m", "100 cm", 'E', E_YES},
        {"1 km", "999 m", 'G', E_YES},
        {"1 m", "1 zz", 'E', E_INVALID_UNIT},
        {"1 m", "1 m", 'x', E_INTERNAL_ERROR},
    };
    // The operator letters are case sensitive: 'L' and 'G' are strict, 'l' and 'g' also accept
    // equality, and 'E' is equality. So 3 'l' 3 is yes while 3 'G' 3 is no. An unknown letter such
    // as 'x' gives an internal error whichever path the operands take, even the one for a real 0.
    for (const Case &c : cases) {
        const auto compare = [&](Value *a, Value *b) { return val_compare_op(a, b, c.op); };
        EXPECT_EQ(with_values(c.a, c.b, compare), c.want) << c.a << " " << c.op << " " << c.b;
    }
    // The pair is outside the table because the table's texts make only reals and unit values. A
    // string operand is refused with a type error, not answered with no.
    Value *s = val_new_string("x", 1), *r = uv("1");
    EXPECT_EQ(val_compare_op(s, r, 'E'), E_INVALID_TYPE);
    val_free(s);
    val_free(r);
}

TEST_F(ValueCompare, EqualityOfNumbersAndUnits) {
    struct Case {
        const char *a, *b;
        bool want;
    } cases[] = {
        {"0", "0 m", true},      {"1", "1 m", false},       {"1 m", "100 cm", true},
        {"1 m", "1 s", false},   {"1 zz", "1 zz", false},   {"2", "2", true},
        {"2", "-2", false},      {"0 \x13" "C", "32 \x13" "F", true},
    };
    // Where the ordered comparison gives an error, equality is just false: 1 against 1 m, 1 m
    // against 1 s, and even 1 zz against itself, since an unknown unit cannot be reduced. A real 0
    // still equals 0 m. The last case, 0 and 32 in two temperature units, shows that scales with
    // different zero points are converted, not only multiplied.
    for (const Case &c : cases) {
        Value *a = uv(c.a), *b = uv(c.b);
        EXPECT_EQ(val_equal(a, b), c.want) << c.a << " = " << c.b;
        EXPECT_EQ(val_equal(b, a), c.want) << c.b << " = " << c.a;
        val_free(a);
        val_free(b);
    }
}

// Pairs of values of the other kinds: equal or not.
struct Pair {
    // Both values belong to the pair until check() frees them, so a pair can be checked only once.
    Value *a, *b;
    bool want;
    const char *what;
};

// The null checks come first because val_equal gives false for two nulls, which would let a failed
// constructor pass as an expected difference.
void check(const Pair &p) {
    ASSERT_NE(p.a, nullptr) << p.what;
    ASSERT_NE(p.b, nullptr) << p.what;
    EXPECT_EQ(val_equal(p.a, p.b), p.want) << p.what;
    EXPECT_EQ(val_equal(p.b, p.a), p.want) << p.what << " (swapped)";
    val_free(p.a);
    val_free(p.b);
}

// The list takes over the given values without copying them, so a caller frees only the list. The
// body is written directly, which is allowed because a new list shares it with nobody.
ListValue *list_of(std::initializer_list<Value *> items) {
    ListValue *l = val_new_list(static_cast<int>(items.size()));
    int i = 0;
    for (Value *v : items) l->body->items[i++] = v;
    return l;
}

// Cells are filled in index order, row after row. A leading quote marks a text cell and is not
// stored, and there is no closing quote: "\"ab" gives the two characters ab, while "1" gives the
// number 1.
RealMatrixValue *matrix(int rows, int columns, std::initializer_list<const char *> cells) {
    RealMatrixValue *m = val_new_real_matrix(rows, columns);
    int i = 0;
    for (const char *c : cells) {
        if (c[0] == '"')
            val_matrix_set_text(m, i, c + 1, static_cast<int>(std::strlen(c + 1)));
        else
            val_matrix_set_number(m, i, real_from_string(c));
        i++;
    }
    return m;
}

TEST_F(ValueCompare, EqualityOfOtherKinds) {
    const char *long_text = "a text too long for a cell";
    const Pair pairs[] = {
        {uv("1"), val_new_complex(R(1), R(0)), false, "real and complex with 0 imaginary"},
        {val_new_complex(R(1), R(2)), val_new_complex(R(1), R(2)), true, "complex"},
        {val_new_complex(R(1), R(2)), val_new_complex(R(1), R(3)), false, "complex, imaginary"},
        {val_new_string("abc", 3), val_new_string("abc", 3), true, "string"},
        {val_new_string("abc", 3), val_new_string("abd", 3), false, "string, one byte"},
        {val_new_string("abc", 3), val_new_string("ab", 2), false, "string, length"},
        {val_new_string(long_text, 26), val_new_string(long_text, 26), true, "long string"},
        {val_new_string("1", 1), uv("1"), false, "string and real"},
        {uv("1 m"), val_new_string("1 m", 3), false, "unit and string"},
        {list_of({uv("1"), val_new_string("x", 1)}), list_of({uv("1"), val_new_string("x", 1)}), true,
         "lists built apart"},
        {list_of({uv("1"), uv("2")}), list_of({uv("2"), uv("1")}), false, "list order"},
        {list_of({uv("1")}), list_of({uv("1"), uv("1")}), false, "list count"},
        {list_of({uv("0"), list_of({uv("1 m")})}), list_of({uv("0 s"), list_of({uv("100 cm")})}), true,
         "nested lists compare their items by value"},
        {list_of({}), list_of({}), true, "empty lists"},
        {matrix(2, 2, {"1", "2", "\"ab", "4"}), matrix(2, 2, {"1", "2", "\"ab", "4"}), true, "matrix"},
        {matrix(2, 2, {"1", "2", "3", "4"}), matrix(1, 4, {"1", "2", "3", "4"}), false, "matrix shape"},
        {matrix(1, 2, {"1", "2"}), matrix(1, 2, {"1", "3"}), false, "matrix cell"},
        {matrix(1, 1, {"\"1"}), matrix(1, 1, {"1"}), false, "text cell and number cell"},
        {matrix(1, 1, {"\"ab"}), matrix(1, 1, {"\"ac"}), false, "text cells"},
        {matrix(1, 1, {"\"a text too long for a cell"}), matrix(1, 1, {"\"a text too long for a cell"}),
         true, "long text cells"},
        {val_new_complex_matrix(1, 2), val_new_complex_matrix(1, 2), true, "complex matrices of zeros"},
        {val_new_complex_matrix(1, 2), val_new_complex_matrix(2, 1), false, "complex matrix shape"},
        {val_new_dir_ref(3), val_new_dir_ref(3), true, "directory references"},
        {val_new_dir_ref(3), val_new_dir_ref(4), false, "directory references apart"},
        {val_new_program_ref(3, 1), val_new_program_ref(3, 1), true, "program references"},
        {val_new_program_ref(3, 1), val_new_program_ref(3, 2), false, "program index"},
        {val_new_program_ref(3, 1), val_new_program_ref(4, 1), false, "program directory"},
        {val_new_var_ref(2, "AB", 2), val_new_var_ref(2, "AB", 2), true, "variable references"},
        {val_new_var_ref(2, "AB", 2), val_new_var_ref(2, "ABC", 3), false, "variable name"},
        {val_new_var_ref(2, "AB", 2), val_new_var_ref(3, "AB", 2), false, "variable directory"},
        {val_new_dir_ref(3), val_new_program_ref(3, 0), false, "different reference kinds"},
    };
    // The pairs were all built while the table was initialised; check() frees them one by one, so
    // nothing is left when the loop ends.
    for (const Pair &p : pairs) check(p);
    EXPECT_FALSE(val_equal(nullptr, nullptr));
}

TEST_F(ValueCompare, ComplexMatrixParts) {
    ComplexMatrixValue *a = val_new_complex_matrix(1, 1), *b = val_new_complex_matrix(1, 1);
    // The single cell holds two reals, at index 0 and 1. Changing only the second shows that both
    // halves are compared; setting the same in b makes the matrices equal again.
    a->body->cells[1] = R(2);
    EXPECT_FALSE(val_equal(a, b));
    b->body->cells[1] = R(2);
    EXPECT_TRUE(val_equal(a, b));
    val_free(a);
    val_free(b);
}

TEST_F(ValueCompare, SharedBodiesAreEqualAtOnce) {
    // a NaN cell is equal to nothing, except through one shared body
    RealMatrixValue *m = matrix(1, 1, {"1"});
    val_matrix_set_number(m, 0, REAL_NAN);
    // The duplicate shares the body of m, so equality is settled by the address before any cell is
    // looked at. The matrix called apart has a body of its own, its NaN cells are compared, and
    // the answer is false.
    Value *dup = val_duplicate(m);
    RealMatrixValue *apart = matrix(1, 1, {"1"});
    val_matrix_set_number(apart, 0, REAL_NAN);
    EXPECT_TRUE(val_equal(m, dup));
    EXPECT_FALSE(val_equal(m, apart));
    ListValue *l = list_of({uv("1"), val_duplicate(m)});
    Value *ldup = val_duplicate(l);
    // The same shortcut holds for lists: the two lists share one body, so the NaN matrix inside
    // does not make them unequal.
    EXPECT_TRUE(val_equal(l, ldup));
    val_free(ldup);
    val_free(l);
    val_free(apart);
    val_free(dup);
    val_free(m);
}

TEST_F(ValueCompare, ShortAndLongTextCellsDiffer) {
    // a long cell holding three characters, as a cell shortened in place
    // could be: the same characters, a different cell kind
    RealMatrixValue *a = matrix(1, 1, {"\"a text too long for a cell"});
    const int32_t three = 3;
    // The first four bytes of the long text block are its length. Overwriting them with 3 leaves
    // "a t" as the text but the cell kind still long, whereas b keeps the same three characters as
    // a short cell.
    std::memcpy(a->body->cells[0].long_text, &three, sizeof three);
    RealMatrixValue *b = matrix(1, 1, {"\"a t"});
    EXPECT_FALSE(val_equal(a, b));
    val_free(a);
    val_free(b);
}

TEST_F(ValueCompare, EquationsByTextAndMode) {
    int pos;
    EquationValue *a = val_new_equation("X+1", 3, false, &pos);
    EquationValue *b = val_new_equation("X+1", 3, false, &pos);
    EquationValue *c = val_new_equation("X+1", 3, true, &pos);
    EquationValue *d = val_new_equation("X+2", 3, false, &pos);
    // The four are checked together before use, since the comparisons below would otherwise accept
    // a null as a difference. No position is looked at, as all four texts are valid.
    ASSERT_TRUE(a && b && c && d);
    EXPECT_TRUE(val_equal(a, b));
    EXPECT_FALSE(val_equal(a, c));  // the same text in the other mode
    EXPECT_FALSE(val_equal(a, d));
    for (Value *v : {static_cast<Value *>(a), static_cast<Value *>(b), static_cast<Value *>(c),
                     static_cast<Value *>(d)})
        val_free(v);
}

}  // namespace
