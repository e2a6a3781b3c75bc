/*
 * Exercises the life of calculator values: creation with val_new_*, sharing through val_duplicate,
 * separation through val_unshare, and release through val_free. Freed records of some kinds wait
 * in small pools for reuse, so block counts and pointer comparisons are used to see where memory
 * really went. Matrices and lists keep their contents in a reference-counted body, and a holder
 * must call val_unshare before it writes to a body that may be shared. Allocation failures are
 * staged with mem_fail_at, and the number of attempted allocations shows whether a request was
 * refused before or during allocation.
 */
#include <string>

#include "numbers/value_fixture.h"

using ValueTest = StorageTest;

TEST_F(ValueTest, PoolKeepsTenAndReusesTheLastFreedFirst) {
    RealValue *v[12];
    for (int i = 0; i < 12; i++) v[i] = val_new_real(R(i));
    // Taken before the frees, because a pooled record still counts as a live block. Of twelve
    // frees, ten keep their block and two give it back, hence live - 2.
    long live = mem_live_blocks();
    for (int i = 0; i < 12; i++) val_free(v[i]);
    EXPECT_EQ(val_pools[0].count, 10);
    EXPECT_EQ(mem_live_blocks(), live - 2);   // the last two found the pool full
    // records 0..9 went in; 9 was freed last into the pool
    RealValue *a = val_new_real(R(100));
    RealValue *b = val_new_real(R(101));
    // The pool works as a stack: 9 went in last and comes out first, then 8, which leaves 10 - 2 =
    // 8 records.
    EXPECT_EQ(a, v[9]);
    EXPECT_EQ(b, v[8]);
    EXPECT_EQ(val_pools[0].count, 8);
    // A reused record must carry the new number, not the 9 it held before it was freed.
    EXPECT_TRUE(real_eq(a->x, R(100)));
    val_free(a);
    val_free(b);
}

TEST_F(ValueTest, PoolsAreSeparatePerKindAndDrainEmptiesThem) {
    val_free(val_new_real(R(1)));
    val_free(val_new_complex(R(1), R(2)));
    val_free(val_new_string("abc", 3));
    // Index 0 holds reals, 1 complex numbers and 2 strings; one free of each kind must raise only
    // its own count.
    EXPECT_EQ(val_pools[0].count, 1);
    EXPECT_EQ(val_pools[1].count, 1);
    EXPECT_EQ(val_pools[2].count, 1);
    val_drain_pools();
    for (auto &p : val_pools) EXPECT_EQ(p.count, 0);
}

TEST_F(ValueTest, StringsUpToEightBytesAreInline) {
    StringValue *s8 = val_new_string("abcdefgh", 8);
    StringValue *s9 = val_new_string("abcdefghi", 9);
    // Comparing the character pointer with the text field shows where the string lives: equal
    // means inside the record, different means in a block of its own.
    EXPECT_EQ(val_get_string_chars(s8), s8->text);
    EXPECT_NE(val_get_string_chars(s9), s9->text);
    EXPECT_EQ(std::string(val_get_string_chars(s9), 9), "abcdefghi");

    val_string_drop_first_char(s9);   // back to inline, block freed
    EXPECT_EQ(s9->length, 8);
    EXPECT_EQ(val_get_string_chars(s9), s9->text);
    EXPECT_EQ(std::string(s9->text, 8), "bcdefghi");

    StringValue *s10 = val_new_string("0123456789", 10);
    // 10 - 1 = 9 is still more than eight, so this string stays in its block and only its contents
    // move up.
    val_string_drop_first_char(s10);
    EXPECT_EQ(std::string(val_get_string_chars(s10), 9), "123456789");

    // A null pointer is accepted together with length 0, and dropping a character from an empty
    // string must not take the length below zero.
    StringValue *empty = val_new_string(nullptr, 0);
    val_string_drop_first_char(empty);
    EXPECT_EQ(empty->length, 0);
    for (StringValue *s : {s8, s9, s10, empty}) val_free(s);
}

TEST_F(ValueTest, MatrixSizeGuard) {
    // 134217727 cells of 16 bytes still fit a 32-bit byte count; one more does not
    // (binary build: 8-byte cells, so twice as many)
#if VORNAK_BINARY
    EXPECT_EQ(val_new_real_matrix(16384, 16384), nullptr);
    // A complex element takes two cells, so 8192 * 16384 elements are 268435456 cells, one above
    // the limit of this build.
    EXPECT_EQ(val_new_complex_matrix(8192, 16384), nullptr);
#else
    // 8192 * 16384 is 134217728 cells, exactly one too many. The complex matrix reaches the same
    // count with half the elements.
    EXPECT_EQ(val_new_real_matrix(8192, 16384), nullptr);
    EXPECT_EQ(val_new_complex_matrix(8192, 8192), nullptr);
#endif
    // far out of the int32 range: refused, not converted
    EXPECT_EQ(val_new_real_matrix(2147483647, 2147483647), nullptr);
    EXPECT_EQ(val_new_complex_matrix(2147483647, 2147483647), nullptr);
    // The last pair has a positive product, 2147483648, so looking at the sign of the product is
    // not enough; each dimension must be positive. It is written as a subtraction because
    // 2147483648 does not fit an int literal.
    for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {-1, 5}, {5, -1}, {-2147483647 - 1, -1}}) {
        EXPECT_EQ(val_new_real_matrix(r, c), nullptr) << r << "x" << c;
        EXPECT_EQ(val_new_complex_matrix(r, c), nullptr) << r << "x" << c;
    }
    long live = mem_live_blocks();
    mem_fail_at(1);   // the guard must refuse before the first allocation
    EXPECT_EQ(val_new_real_matrix(8192, 16384 * 2), nullptr);
    // Null comes back from the size guard and from a failed allocation alike. The call count
    // separates them: 0 means the guard refused, 1 means the size was accepted and the staged
    // failure struck.
    EXPECT_EQ(mem_alloc_calls(), 0);
    // the largest sizes pass the guard: the first allocation is tried (and
    // made to fail, to keep the test small)
    int most_cells = 2147483647 / static_cast<int>(sizeof(CalcReal));
    // Halved for the two cells per element: 134217727 / 2 rounds down to 67108863, or 134217727 in
    // the binary build.
    int most_elements = most_cells / 2;
    for (auto [r, c] : {std::pair{1, 1}, {most_cells, 1}, {1, most_cells}}) {
        mem_fail_at(1);
        EXPECT_EQ(val_new_real_matrix(r, c), nullptr);
        EXPECT_EQ(mem_alloc_calls(), 1);
    }
    for (auto [r, c] : {std::pair{most_elements, 1}, {1, most_elements}}) {
        mem_fail_at(1);
        EXPECT_EQ(val_new_complex_matrix(r, c), nullptr);
        EXPECT_EQ(mem_alloc_calls(), 1);
        mem_fail_at(1);
        // Only the long dimension grows by one, the other stays 1. With 16-byte cells, 67108864
        // elements need 134217728 cells, one over the limit.
        EXPECT_EQ(val_new_complex_matrix(r == 1 ? 1 : r + 1, c == 1 ? 1 : c + 1), nullptr);
        EXPECT_EQ(mem_alloc_calls(), 0);
    }
    mem_fail_at(1);
    EXPECT_EQ(val_new_real_matrix(1, most_cells + 1), nullptr);
    EXPECT_EQ(mem_alloc_calls(), 0);
#if VORNAK_BINARY
    EXPECT_EQ(most_cells, 268435455);
#else
    EXPECT_EQ(most_cells, 134217727);
#endif
    // Neither refusals nor failed allocations may leave a block behind.
    EXPECT_EQ(mem_live_blocks(), live);
}

TEST_F(ValueTest, NewMatricesAreZeroWithBodyCountOne) {
    RealMatrixValue *m = val_new_real_matrix(2, 3);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->body->refcount, 1);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(m->body->kinds[i], CK_NUMBER);
        EXPECT_TRUE(real_iszero(m->body->cells[i].number));
    }
    ComplexMatrixValue *c = val_new_complex_matrix(2, 2);
    // 2 x 2 complex elements are 8 cells, stored as pairs: element i has its real part in cell 2i
    // and its imaginary part in cell 2i + 1.
    for (int i = 0; i < 8; i++) EXPECT_TRUE(real_iszero(c->body->cells[i]));
    val_free(m);
    val_free(c);
}

TEST_F(ValueTest, ListsVarRefsAndUnits) {
    ListValue *l = val_new_list(0);
    // An empty list is a valid value, unlike a matrix with a zero dimension.
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->count, 0);
    val_free(l);

    EXPECT_EQ(val_new_var_ref(2, "", 0), nullptr);
    // Names of variable references have 1 to 7 characters; the empty name and eight characters are
    // both refused.
    EXPECT_EQ(val_new_var_ref(2, "ABCDEFGH", 8), nullptr);
    VarRefValue *r = val_as_var_ref(val_new_var_ref(2, "ABCDEFG", 7));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->name, r->length), "ABCDEFG");
    val_free(r);

    Value *plain = val_new_unit(R(5), "", 0);
    // A unit without unit text is just a number, so the result is a real. Callers must check the
    // kind before treating the result as a unit.
    EXPECT_EQ(plain->kind, VK_REAL);
    val_free(plain);

    const char text[] = {'k', 'g', 1, 'm', 0, 's', '^', '2'};
    UnitValue *u = val_as_unit(val_new_unit(R(3), text, 8));
    ASSERT_NE(u, nullptr);
    // Creation stores one spelling of the operators: byte 1 becomes '*', byte 0 becomes '/', and
    // '^' becomes byte 30. The length stays 8.
    EXPECT_EQ(std::string(u->text, u->length), std::string("kg*m/s\x1e" "2"));
    UnitValue *d = val_as_unit(val_duplicate(u));
    // Unit text is copied rather than shared, so d remains valid after u is freed first.
    EXPECT_NE(d->text, u->text);
    EXPECT_EQ(std::string(d->text, d->length), std::string(u->text, u->length));
    val_free(u);
    val_free(d);
}

TEST_F(ValueTest, FreeAndDuplicateLeaveUnknownKindsAlone) {
    Value bogus{12};
    // The value lives on the stack, so val_free must not hand it to a pool or to the allocator
    // when the kind is unknown.
    val_free(&bogus);
    val_free(nullptr);
    EXPECT_EQ(val_duplicate(&bogus), nullptr);
    EXPECT_EQ(val_duplicate(nullptr), nullptr);
    Value zero{0};
    EXPECT_EQ(val_duplicate(&zero), nullptr);
}

TEST_F(ValueTest, DuplicatedMatrixSharesUntilOneSideChanges) {
    RealMatrixValue *a = val_new_real_matrix(2, 2);
    val_matrix_set_number(a, 0, R(7));
    // Twenty characters exceed the short limit of both builds, so the cell owns a separate block
    // and the copy below has something deeper than cells to clone.
    val_matrix_set_text(a, 1, "a long text of 20 ch", 20);
    RealMatrixValue *b = val_as_real_matrix(val_duplicate(a));
    EXPECT_EQ(a->body, b->body);
    EXPECT_EQ(a->body->refcount, 2);

    ASSERT_EQ(val_unshare(b), 1);
    EXPECT_NE(a->body, b->body);
    EXPECT_EQ(a->body->refcount, 1);
    EXPECT_EQ(b->body->refcount, 1);
    // Copying the cells alone would leave both bodies pointing at one text block, which would then
    // be changed through either matrix and freed twice.
    EXPECT_NE(a->body->cells[1].long_text, b->body->cells[1].long_text);
    val_matrix_set_number(b, 0, R(9));
    val_matrix_set_text(b, 1, "changed", 7);
    EXPECT_TRUE(real_eq(a->body->cells[0].number, R(7)));
    const char *t;
    int n;
    val_matrix_get_text_c(a, 1, &t, &n);
    EXPECT_EQ(std::string(t, n), "a long text of 20 ch");
    // With a count of 1 the body already belongs to a alone, and the call still reports success,
    // so it can be made before any write without checking the count first.
    EXPECT_EQ(val_unshare(a), 1);   // not shared: nothing happens
    val_free(a);
    val_free(b);
}

TEST_F(ValueTest, DuplicatedComplexMatrixAndListShareUntilChanged) {
    ComplexMatrixValue *a = val_new_complex_matrix(1, 2);
    ComplexMatrixValue *b = val_as_complex_matrix(val_duplicate(a));
    ASSERT_EQ(val_unshare(b), 1);
    // Cell 3 is the imaginary part of the second element.
    b->body->cells[3] = R(4);
    EXPECT_TRUE(real_iszero(a->body->cells[3]));
    val_free(a);
    val_free(b);

    ListValue *l = val_new_list(3);
    l->body->items[0] = val_new_real(R(1));
    l->body->items[1] = val_new_string("nine bytes", 9);
    // item 2 stays empty: duplicate and unshare accept it
    ListValue *m = val_as_list(val_duplicate(l));
    EXPECT_EQ(m->body, l->body);
    ASSERT_EQ(val_unshare(m), 1);
    EXPECT_NE(m->body, l->body);
    EXPECT_EQ(m->body->items[2], nullptr);
    // val_unshare cloned the items as well as the array, so m may free its own first item while
    // the one in l lives on. The slot is refilled at once, because the list frees its items when
    // it goes.
    val_free(m->body->items[0]);
    m->body->items[0] = val_new_real(R(2));
    EXPECT_TRUE(real_eq(num_of(l->body->items[0]), R(1)));
    val_free(l);
    val_free(m);
}

TEST_F(ValueTest, CellTextKinds) {
    RealMatrixValue *m = val_new_real_matrix(1, 3);
    // The two lengths sit on either side of the limit, so the switch from text inside the cell to
    // a block of its own is tested exactly.
    std::string longest_short(VAL_CELL_SHORT_MAX, 'x');
    std::string shortest_long(VAL_CELL_SHORT_MAX + 1, 'y');
    ASSERT_EQ(val_matrix_set_text(m, 0, longest_short.data(), VAL_CELL_SHORT_MAX), 1);
    ASSERT_EQ(val_matrix_set_text(m, 1, shortest_long.data(), VAL_CELL_SHORT_MAX + 1), 1);
    EXPECT_EQ(m->body->kinds[0], CK_SHORT_TEXT);
    EXPECT_EQ(m->body->kinds[1], CK_LONG_TEXT);
    EXPECT_TRUE(val_matrix_has_strings(m));
#if VORNAK_BINARY
    EXPECT_EQ(VAL_CELL_SHORT_MAX, 7);
#else
    EXPECT_EQ(VAL_CELL_SHORT_MAX, 15);
#endif
    // the same length is overwritten in place, even from inside the old text
    char *old;
    int n;
    val_matrix_get_text(m, 1, &old, &n);
    std::string other(n, 'z');
    ASSERT_EQ(val_matrix_set_text(m, 1, other.data(), n), 1);
    // A long block starts with an int32 length and the characters follow it, so an unchanged
    // address means that the block was kept.
    EXPECT_EQ(m->body->cells[1].long_text + sizeof(int32_t), old);
    // a shorter text taken from the long block itself
    char *cur;
    val_matrix_get_text(m, 1, &cur, &n);
    // The source lies inside the block that this call gives up, since three characters fit in the
    // cell. The characters must be copied out before the block is freed.
    ASSERT_EQ(val_matrix_set_text(m, 1, cur + 1, 3), 1);
    EXPECT_EQ(m->body->kinds[1], CK_SHORT_TEXT);
    val_matrix_get_text(m, 1, &cur, &n);
    EXPECT_EQ(std::string(cur, n), "zzz");
    // a number over a long text frees the block (the leak check would see it)
    val_matrix_set_text(m, 2, shortest_long.data(), VAL_CELL_SHORT_MAX + 1);
    val_matrix_set_number(m, 2, R(1));
    EXPECT_EQ(m->body->kinds[2], CK_NUMBER);
    val_matrix_set_number(m, 0, R(1));
    val_matrix_set_number(m, 1, R(1));
    EXPECT_FALSE(val_matrix_has_strings(m));
    val_free(m);
}

TEST_F(ValueTest, MatrixCopyInto) {
    RealMatrixValue *r22 = val_new_real_matrix(2, 2);
    RealMatrixValue *r22b = val_new_real_matrix(2, 2);
    RealMatrixValue *r23 = val_new_real_matrix(2, 3);
    ComplexMatrixValue *c22 = val_new_complex_matrix(2, 2);
    ComplexMatrixValue *c22b = val_new_complex_matrix(2, 2);
    val_matrix_set_number(r22, 3, R(5));
    val_matrix_set_text(r22b, 0, "a text longer than fifteen", 26);

    // The first argument is the target. Dimensions must match exactly; a 2 x 2 source is not
    // placed in a corner of a 2 x 3 target.
    EXPECT_EQ(val_matrix_copy_into(r23, r22), E_DIMENSION_ERROR);
    EXPECT_EQ(val_matrix_copy_into(r22, r22b), E_ALPHA_DATA_IS_INVALID);
    // Text in the source is refused for real and complex targets alike, while text in the target
    // is no obstacle and is replaced.
    EXPECT_EQ(val_matrix_copy_into(c22, r22b), E_ALPHA_DATA_IS_INVALID);
    // Real to complex is allowed further down, but not the reverse, even though all imaginary
    // parts here are zero.
    EXPECT_EQ(val_matrix_copy_into(r22, c22), E_INVALID_TYPE);
    EXPECT_EQ(val_matrix_copy_into(r22b, r22), E_NONE);   // the long text goes
    EXPECT_FALSE(val_matrix_has_strings(r22b));
    // The 5 also shows that the refused copies into r22 above left its cells as they were.
    EXPECT_TRUE(real_eq(r22b->body->cells[3].number, R(5)));

    // Puts a nonzero imaginary part in element 3, so the copy from a real matrix must actively
    // clear it. Afterwards cell 6 holds the 5 and cell 7 is zero.
    c22->body->cells[7] = R(9);
    EXPECT_EQ(val_matrix_copy_into(c22, r22), E_NONE);
    EXPECT_TRUE(real_eq(c22->body->cells[6], R(5)));
    EXPECT_TRUE(real_iszero(c22->body->cells[7]));
    EXPECT_EQ(val_matrix_copy_into(c22b, c22), E_NONE);
    EXPECT_TRUE(real_eq(c22b->body->cells[6], R(5)));
    RealValue *x = val_new_real(R(1));
    EXPECT_EQ(val_matrix_copy_into(x, r22), E_INVALID_TYPE);
    // The list type is spelled out because the pointers have different types, from which no common
    // element type could be deduced.
    for (Value *v : std::initializer_list<Value *>{r22, r22b, r23, c22, c22b, x}) val_free(v);
}
