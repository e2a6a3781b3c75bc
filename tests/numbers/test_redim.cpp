// Redimensioning in place: flat order kept, shared bodies copied first,
// dropped texts and items freed, and nothing changed when memory or the size
// limit says no.
#include <functional>
#include <string>

#include "numbers/redim.h"
#include "numbers/value_fixture.h"

namespace {

// Cells are filled in storage order, row by row, with no bounds check, so the list must not be
// longer than rows x columns. Only the number is set; the cell kinds stay as the constructor left
// them.
Value *rmat(int rows, int columns, std::initializer_list<int> cells) {
    RealMatrixValue *m = val_new_real_matrix(rows, columns);
    int i = 0;
    for (int c : cells) m->body->cells[i++].number = R(c);
    return m;
}

// "rows x columns: cells" with numbers as integers and texts quoted.
std::string picture(Value *v) {
    // Each kind is tried in turn until a cast gives a non-null pointer. A value of a kind not
    // handled here yields an empty string.
    std::string s;
    if (RealMatrixValue *m = val_as_real_matrix(v)) {
        s = std::to_string(m->rows) + "x" + std::to_string(m->columns) + ":";
        for (int i = 0; i < m->rows * m->columns; i++) {
            if (m->body->kinds[i] == CK_NUMBER) {
                s.append(" ").append(std::to_string(real_to_int(m->body->cells[i].number)));
            } else {
                char *t;
                int n;
                // The text comes back as a pointer and a length, and both go to append, so it
                // needs no terminator.
                val_matrix_get_text(m, i, &t, &n);
                s.append(" '").append(t, n).append("'");
            }
        }
    } else if (ComplexMatrixValue *c = val_as_complex_matrix(v)) {
        s = std::to_string(c->rows) + "x" + std::to_string(c->columns) + ":";
        // A complex element is two neighbouring reals, real part first, so a 1x2 matrix prints
        // four numbers.
        for (int i = 0; i < 2 * c->rows * c->columns; i++)
            s.append(" ").append(std::to_string(real_to_int(c->body->cells[i])));
    } else if (ListValue *l = val_as_list(v)) {
        s = "{";
        for (int i = 0; i < l->count; i++) s.append(" ").append(std::to_string(real_to_int(num_of(l->body->items[i]))));
        s += " }";
    }
    return s;
}

using RedimTest = StorageTest;

// Only the shape and the cell count may change. From 2x3 to 3x2 the cell in row 2, column 1 goes
// from 4 to 3, because cells keep their flat position and not their row and column.
TEST_F(RedimTest, RealMatrixKeepsFlatOrder) {
    struct Case {
        int rows, columns;
        const char *after;
    } cases[] = {
        {3, 2, "3x2: 1 2 3 4 5 6"},
        {2, 2, "2x2: 1 2 3 4"},
        {3, 3, "3x3: 1 2 3 4 5 6 0 0 0"},
        {2, 3, "2x3: 1 2 3 4 5 6"},
        {1, 1, "1x1: 1"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.after);
        // A fresh 2x3 matrix for each case, so that one shrinking does not affect the next.
        Value *m = rmat(2, 3, {1, 2, 3, 4, 5, 6});
        EXPECT_EQ(val_redimension(m, k.rows, k.columns), E_NONE);
        EXPECT_EQ(picture(m), k.after);
        val_free(m);
    }
}

// Cell 3 is dropped while it holds a text, and cell 1 keeps its own. Growing again must then show
// 0 in cells 2 and 3: a dropped cell comes back as a number, not with its old content.
TEST_F(RedimTest, ShrinkingFreesDroppedTextsAndKeepsTheRest) {
    Value *m = rmat(1, 4, {1, 2, 3, 4});
    RealMatrixValue *rm = val_as_real_matrix(m);
    val_matrix_set_text(rm, 1, "A TEXT LONGER THAN A CELL", 25);
    val_matrix_set_text(rm, 3, "ANOTHER LONG TEXT IN A CELL", 27);
    ASSERT_EQ(val_redimension(m, 1, 2), E_NONE);
    EXPECT_EQ(picture(m), "1x2: 1 'A TEXT LONGER THAN A CELL'");
    ASSERT_EQ(val_redimension(m, 2, 2), E_NONE);
    EXPECT_EQ(picture(m), "2x2: 1 'A TEXT LONGER THAN A CELL' 0 0");
    val_free(m);  // the fixture finds any text left behind
}

// A duplicate shares its body with the original, so redimensioning one of them must leave the
// other's picture as it was. The three blocks check this for real matrices, complex matrices and
// lists.
TEST_F(RedimTest, SharedBodiesAreCopiedFirst) {
    Value *m = rmat(1, 3, {1, 2, 3});
    val_matrix_set_text(val_as_real_matrix(m), 0, "SHARED LONG TEXT CELL", 21);
    Value *other = val_duplicate(m);
    ASSERT_EQ(val_redimension(m, 2, 2), E_NONE);
    EXPECT_EQ(picture(m), "2x2: 'SHARED LONG TEXT CELL' 2 3 0");
    EXPECT_EQ(picture(other), "1x3: 'SHARED LONG TEXT CELL' 2 3");

    ComplexMatrixValue *c = val_new_complex_matrix(1, 2);
    // The elements are 1+2i and 3+4i, stored as 1 2 3 4.
    for (int i = 0; i < 4; i++) c->body->cells[i] = R(i + 1);
    Value *c2 = val_duplicate(c);
    ASSERT_EQ(val_redimension(c, 1, 3), E_NONE);
    // One more complex element adds two zeros, one for each part.
    EXPECT_EQ(picture(c), "1x3: 1 2 3 4 0 0");
    EXPECT_EQ(picture(c2), "1x2: 1 2 3 4");
    // c got a body of its own above, so c2 can shrink without touching it. One element stays, the
    // pair 1 2.
    ASSERT_EQ(val_redimension(c2, 1, 1), E_NONE);
    EXPECT_EQ(picture(c2), "1x1: 1 2");

    ListValue *l = val_new_list(2);
    l->body->items[0] = val_new_real(R(7));
    l->body->items[1] = val_new_real(R(8));
    Value *l2 = val_duplicate(l);
    // For a list the row argument is the new item count and the column argument must be 1. New
    // places are filled with real zeros, not left null.
    ASSERT_EQ(val_redimension(l, 3, 1), E_NONE);
    EXPECT_EQ(picture(l), "{ 7 8 0 }");
    EXPECT_EQ(picture(l2), "{ 7 8 }");
    // The casts give all the entries the type Value *, since a braced list in a range-for needs a
    // single element type.
    for (Value *v : {m, other, static_cast<Value *>(c), c2, static_cast<Value *>(l), l2}) val_free(v);
}

TEST_F(RedimTest, Lists) {
    ListValue *l = val_new_list(3);
    for (int i = 0; i < 3; i++) l->body->items[i] = val_new_real(R(i + 1));
    ASSERT_EQ(val_redimension(l, 5, 1), E_NONE);
    EXPECT_EQ(picture(l), "{ 1 2 3 0 0 }");
    ASSERT_EQ(val_redimension(l, 1, 1), E_NONE);
    EXPECT_EQ(picture(l), "{ 1 }");
    // Two columns make no sense for a list: the call is refused and the list keeps its one item.
    EXPECT_EQ(val_redimension(l, 1, 2), E_DIMENSION_ERROR);
    EXPECT_EQ(picture(l), "{ 1 }");
    Value *r = val_new_real(R(1));
    // A plain real has no dimensions to change, so its type is refused.
    EXPECT_EQ(val_redimension(r, 2, 2), E_INVALID_TYPE);
    val_free(r);
    val_free(l);
}

TEST_F(RedimTest, SizesBeyondTheLimitAreRefusedBeforeAnyChange) {
    // the constructors' limit: a body of at most 2^31 - 1 bytes
    const int cells = static_cast<int>(2147483647 / sizeof(CalcReal));
    // 65536 x 65536 wraps to 0 in 32 bits; 46341 x 46341 to a negative number
    struct Case {
        int rows, columns;
    } cases[] = {{65536, 65536}, {46341, 46341}, {cells + 1, 1}, {1, cells + 1}, {0, 3}, {-1, -2}};
    // cells + 1 is the first count whose size in bytes passes the limit, tried as rows and as
    // columns. 46341 x 46341 is 2147488281, just above 2147483647. Zero and negative dimensions
    // get the same error code as sizes that are too large.
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.rows) + "x" + std::to_string(k.columns));
        Value *m = rmat(1, 2, {1, 2});
        EXPECT_EQ(val_redimension(m, k.rows, k.columns), E_INSUFFICIENT_MEMORY);
        RealMatrixValue *rm = val_as_real_matrix(m);
        EXPECT_TRUE(rm->rows == 1 && rm->columns == 2);
        // picture() walks rows x columns cells, so it is called only when the size is still the
        // old one. With a wrong size it would read outside the body.
        if (rm->rows * rm->columns == 2) {
            EXPECT_EQ(picture(m), "1x2: 1 2");
        }
        val_free(m);
    }
    // complex elements are twice as wide
    Value *c = val_new_complex_matrix(1, 1);
    // cells / 2 + 1 elements need at least cells + 1 reals, one step over the limit, although a
    // real matrix with that many rows would fit.
    EXPECT_EQ(val_redimension(c, cells / 2 + 1, 1), E_INSUFFICIENT_MEMORY);
    EXPECT_EQ(val_as_complex_matrix(c)->rows, 1);
    val_free(c);
}

// Every allocation of a redimensioning fails in turn: 34 and the value as it
// was, nothing leaked; the last run succeeds.
void each_failure(const std::function<Value *()> &make, int rows, int columns, const char *after) {
    // n is the number of the allocation that is made to fail. An operation with two allocations
    // fails at n = 1 and n = 2 and ends the loop at n = 3.
    for (long n = 1;; n++) {
        Value *v = make();
        std::string before = picture(v);
        // The pools are emptied before the live blocks are counted, here and after the call, so
        // that blocks kept for reuse do not look like a leak.
        val_drain_pools();
        long live = mem_live_blocks();
        mem_fail_at(n);
        ErrorCode e = val_redimension(v, rows, columns);
        long calls = mem_alloc_calls();
        mem_fail_at(0);
        // Fewer than n allocations were made, so nothing failed in this run and the result must be
        // the full one.
        if (calls < n) {
            EXPECT_EQ(e, E_NONE);
            EXPECT_EQ(picture(v), after);
            val_free(v);
            return;
        }
        if (e == E_NONE) {
            // only a shrinking reallocation may fail and still succeed
            EXPECT_EQ(picture(v), after) << "allocation " << n;
        } else {
            EXPECT_EQ(e, E_INSUFFICIENT_MEMORY);
            EXPECT_EQ(picture(v), before) << "allocation " << n;
            val_drain_pools();
            EXPECT_EQ(mem_live_blocks(), live) << "allocation " << n;
        }
        val_free(v);
    }
}

TEST_F(RedimTest, AllocationFailuresLeaveTheValueUnchanged) {
    // shared() replaces this before each run, so it also has to outlive the last call of
    // each_failure.
    Value *keep = nullptr;  // holds a second reference to make the body shared
    auto real = [] {
        Value *m = rmat(1, 3, {1, 2, 3});
        val_matrix_set_text(val_as_real_matrix(m), 1, "A LONG TEXT IN A CELL", 21);
        return m;
    };
    // The returned function holds make by value, because the parameter is gone when it runs, but
    // keep by reference, so that all the wrappers replace the same duplicate. The old duplicate is
    // freed first; on the first run it is null.
    auto shared = [&](std::function<Value *()> make) {
        return [&keep, make] {
            Value *v = make();
            val_free(keep);
            keep = val_duplicate(v);
            return v;
        };
    };
    auto list = [] {
        ListValue *l = val_new_list(2);
        l->body->items[0] = val_new_real(R(1));
        l->body->items[1] = val_new_real(R(2));
        return static_cast<Value *>(l);
    };
    auto complex = [] {
        ComplexMatrixValue *c = val_new_complex_matrix(1, 2);
        for (int i = 0; i < 4; i++) c->body->cells[i] = R(i + 1);
        return static_cast<Value *>(c);
    };
    each_failure(real, 2, 2, "2x2: 1 'A LONG TEXT IN A CELL' 3 0");
    each_failure(real, 1, 1, "1x1: 1");
    each_failure(shared(real), 2, 2, "2x2: 1 'A LONG TEXT IN A CELL' 3 0");
    each_failure(list, 4, 1, "{ 1 2 0 0 }");
    each_failure(list, 1, 1, "{ 1 }");
    each_failure(shared(list), 3, 1, "{ 1 2 0 }");
    each_failure(complex, 1, 3, "1x3: 1 2 3 4 0 0");
    // Shrinking a shared body must not cut the duplicate's elements, so this case needs a copy
    // where an unshared body could shrink in place.
    each_failure(shared(complex), 1, 1, "1x1: 1 2");
    val_free(keep);
}

}  // namespace
