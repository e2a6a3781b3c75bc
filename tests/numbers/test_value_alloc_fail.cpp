// Every allocation along each constructor, copy and copy-on-write path is
// made to fail in turn: nothing may leak and nothing may be half changed.
#include <functional>
#include <string>

#include "numbers/value_fixture.h"

namespace {

// A text picture of a value's contents, to see that a failed operation left
// it as it was.
std::string describe(const Value *v) {
    // A null value can also turn up inside a list, because the list case calls this function on
    // each item. It then shows as "none" in the picture, so an item that vanished or was never
    // filled makes the text differ.
    if (v == nullptr) return "none";
    std::string s = "k";
    s.append(std::to_string(v->kind)).append("(");
    auto add_real = [&](const CalcReal &x) {
        // The bytes of the number are appended as they lie in memory, without formatting, so a
        // change in any bit shows. The result may hold zero bytes, so it has to be compared as a
        // std::string and not as C text.
        s.append(reinterpret_cast<const char *>(&x), sizeof x);
        s += ',';
    };
    switch (v->kind) {
        case VK_REAL: add_real(val_real(v)->x); break;
        case VK_STRING: {
            auto *t = val_string(v);
            s.append(val_get_string_chars(t), t->length);
            break;
        }
        case VK_REAL_MATRIX: {
            auto *m = val_real_matrix(v);
            for (int i = 0; i < m->rows * m->columns; i++) {
                // The cell kind decides which form of the cell may be read. Text of either storage
                // form is fetched through one call, so the picture holds the characters but not
                // whether they sit in the cell or in a block of their own.
                if (m->body->kinds[i] == CK_NUMBER) {
                    add_real(m->body->cells[i].number);
                } else {
                    const char *t;
                    int n;
                    val_matrix_get_text_c(m, i, &t, &n);
                    s.append("'").append(t, n).append("',");
                }
            }
            break;
        }
        case VK_COMPLEX_MATRIX: {
            auto *m = val_complex_matrix(v);
            // A complex matrix keeps two reals per cell, one after the other, hence the factor 2:
            // a 2 by 3 matrix contributes 12 numbers.
            for (int i = 0; i < 2 * m->rows * m->columns; i++) add_real(m->body->cells[i]);
            break;
        }
        case VK_LIST: {
            auto *l = val_list(v);
            for (int i = 0; i < l->count; i++) s += describe(l->body->items[i]) + ",";
            break;
        }
        // The remaining kinds add only their kind number and an empty pair of parentheses, so a
        // change of their contents would not be seen here. The in-place tests below use matrices
        // and lists only.
        default: break;
    }
    return s + ")";
}

// Gives the address of the shared part of a value, so that a test can tell "same contents" from
// "same body". Kinds without a case here give null.
const void *body_of(const Value *v) {
    switch (v->kind) {
        case VK_REAL_MATRIX: return val_real_matrix(v)->body;
        case VK_COMPLEX_MATRIX: return val_complex_matrix(v)->body;
        case VK_LIST: return val_list(v)->body;
        default: return nullptr;
    }
}

class AllocFailTest : public StorageTest {
protected:
    // Fails allocation 1, 2, 3, ... of make() until a run needs no more
    // allocations than were let through.  A failed run must give none (unless
    // may_succeed: a lost optional part) and leave no block behind.
    void each_failure(const std::function<Value *()> &make, bool may_succeed = false) {
        // If make() needs two allocations, run 1 refuses the first (1 call, 1 >= 1), run 2 the
        // second (2 >= 2), and run 3 ends with 2 calls, which is less than 3: nothing was refused,
        // the value must exist and the loop ends.
        for (long n = 1;; n++) {
            // The pools are drained before both block counts, so that the two are taken in the
            // same state and a block merely kept for reuse is not taken for a leak.
            val_drain_pools();
            long live = mem_live_blocks();
            mem_fail_at(n);
            Value *v = make();
            long calls = mem_alloc_calls();
            mem_fail_at(0);
            bool failure_injected = calls >= n;
            if (failure_injected && !may_succeed) {
                EXPECT_EQ(v, nullptr) << "allocation " << n;
            }
            if (!failure_injected) {
                EXPECT_NE(v, nullptr);
            }
            // After a refused construction v is null, so this relies on val_free accepting null.
            val_free(v);
            val_drain_pools();
            EXPECT_EQ(mem_live_blocks(), live) << "leak when allocation " << n << " failed";
            if (!failure_injected) break;
            ASSERT_LT(n, 100);
        }
    }

    // Builds a value, shares its body with a duplicate, and fails each
    // allocation of change(duplicate) in turn: on failure both must read as
    // before and the duplicate keep its body (shared, unless unshare_first
    // gave it its own first).
    void each_failure_in_place(const std::function<Value *()> &build,
                               const std::function<int(Value *)> &change,
                               bool unshare_first = false) {
        // The pair is built anew in each round with no failure armed, so every allocation counted
        // up to mem_alloc_calls() belongs to change() alone.
        for (long n = 1;; n++) {
            Value *a = build();
            Value *b = val_duplicate(a);
            ASSERT_NE(b, nullptr);
            if (unshare_first) {
                ASSERT_EQ(val_unshare(b), 1);
            }
            // One picture serves for both values: a and b have equal contents at this point,
            // whether or not b has been given its own body.
            std::string before = describe(b);
            const void *body = body_of(b);
            val_drain_pools();
            long live = mem_live_blocks();
            mem_fail_at(n);
            int ok = change(b);
            long calls = mem_alloc_calls();
            mem_fail_at(0);
            if (calls >= n) {
                EXPECT_EQ(ok, 0) << "allocation " << n;
                EXPECT_EQ(describe(b), before);
                // Equal text is not enough: a body replaced by an equal copy before the failure
                // would pass the line above, but not this comparison of addresses.
                EXPECT_EQ(body_of(b), body);
                EXPECT_EQ(describe(a), before);
                val_drain_pools();
                EXPECT_EQ(mem_live_blocks(), live) << "leak when allocation " << n << " failed";
            } else {
                EXPECT_EQ(ok, 1);
                EXPECT_EQ(describe(a), before) << "the change showed in the other value";
            }
            val_free(a);
            val_free(b);
            if (calls < n) break;
            ASSERT_LT(n, 100);
        }
    }
};

// Cells 0, 1, 2 and 4 are set and cells 3 and 5 stay as the constructor left them, so copying
// meets numbers, a short text and two long texts in one body.
Value *mixed_matrix() {
    RealMatrixValue *m = val_new_real_matrix(2, 3);
    if (!m) return nullptr;
    val_matrix_set_number(m, 0, R(1));
    val_matrix_set_text(m, 1, "short", 5);
    val_matrix_set_text(m, 2, "a first text of twenty-six", 26);
    val_matrix_set_text(m, 4, "a second text, also long", 24);
    return m;
}

// The list owns what is put in its items, so freeing the list frees the whole tree. The inner list
// and the matrix make a copy go through several levels of allocation.
Value *nested_list() {
    ListValue *l = val_new_list(4);
    l->body->items[0] = val_new_real(R(1));
    l->body->items[1] = val_new_string("more than nine", 14);
    l->body->items[2] = mixed_matrix();
    ListValue *inner = val_new_list(1);
    inner->body->items[0] = val_new_complex(R(1), R(2));
    l->body->items[3] = inner;
    return l;
}

}  // namespace

TEST_F(AllocFailTest, Constructors) {
    each_failure([] { return val_new_real(R(1)); });
    each_failure([] { return val_new_complex(R(1), R(2)); });
    each_failure([] { return val_new_string("abc", 3); });
    each_failure([] { return val_new_string("twelve bytes", 12); });
    each_failure([] { return val_new_real_matrix(3, 4); });
    each_failure([] { return val_new_complex_matrix(3, 4); });
    each_failure([] { return val_new_list(0); });
    each_failure([] { return val_new_list(5); });
    each_failure([] { return val_new_unit(R(1), "km", 2); });
    each_failure([] { return val_new_dir_ref(3); });
    each_failure([] { return val_new_program_ref(2, 1); });
    each_failure([] { return val_new_var_ref(2, "ABC", 3); });
}

TEST_F(AllocFailTest, Duplicates) {
    int error_pos;
    Value *originals[] = {
        val_new_real(R(1)),           val_new_complex(R(1), R(2)),
        val_new_string("ab", 2),      val_new_string("longer than eight", 17),
        mixed_matrix(),               val_new_complex_matrix(2, 2),
        nested_list(),                val_new_unit(R(2), "m/s", 3),
        val_new_dir_ref(4),           val_new_program_ref(2, 3),
        val_new_var_ref(2, "X", 1),   val_new_equation("A+1", 3, false, &error_pos),
    };
    for (Value *o : originals) {
        // The original is made before any failure is armed and is only read here, so the same one
        // serves all rounds and is freed once afterwards.
        each_failure([o] { return val_duplicate(o); });
        val_free(o);
    }
}

TEST_F(AllocFailTest, UnshareLeavesTheValueUnchanged) {
    each_failure_in_place(mixed_matrix, val_unshare);
    each_failure_in_place([]() -> Value * { return val_new_complex_matrix(2, 3); }, val_unshare);
    each_failure_in_place(nested_list, val_unshare);
}

TEST_F(AllocFailTest, CellTextLeavesTheCellUnchanged) {
    auto set_long = [](Value *v) {
        return val_matrix_set_text(val_real_matrix(v), 2, "a third text, quite long", 24);
    };
    // Cell 2 already holds a 26-byte text, so a failed replacement must keep it. The duplicate is
    // unshared first; otherwise the copy of the body would be among the allocations made to fail,
    // and the unchanged body address could not be demanded for the text alone.
    each_failure_in_place(mixed_matrix, set_long, true);
}
