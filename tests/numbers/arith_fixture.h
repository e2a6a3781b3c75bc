// Helpers for the typed-arithmetic tests: operand builders and a completion
// that keeps what it is handed.
#pragma once

#include <initializer_list>
#include <utility>

#include "core/continuation.h"
#include "matrix/linalg.h"
#include "numbers/arith.h"
#include "numbers/value_fixture.h"

inline Value *real_v(int n) { return val_new_real(R(n)); }
inline Value *cpx_v(int re, int im) { return val_new_complex(R(re), R(im)); }

// A real matrix from integers in storage order.
inline Value *rmat(int rows, int columns, std::initializer_list<int> cells) {
    RealMatrixValue *m = val_new_real_matrix(rows, columns);
    int i = 0;
    for (int c : cells) m->body->cells[i++].number = R(c);
    return m;
}

// A complex matrix from (re, im) pairs in storage order.
inline Value *cmat(int rows, int columns, std::initializer_list<std::pair<int, int>> cells) {
    ComplexMatrixValue *m = val_new_complex_matrix(rows, columns);
    int i = 0;
    for (auto [re, im] : cells) {
        m->body->cells[2 * i] = R(re);
        m->body->cells[2 * i + 1] = R(im);
        i++;
    }
    return m;
}

// The last outcome a completion was handed; the test owns completed_value.
inline int completed_calls = 0;
inline ErrorCode completed_code = -100;
inline Value *completed_value = nullptr;

inline ErrorCode keep_completion(ErrorCode code, Value *result) {
    completed_calls++;
    completed_code = code;
    val_free(completed_value);
    completed_value = result;
    return code;
}

// Runs a matrix job the way the run loop does, one call at a time, until it
// ends; other results pass through.
inline ErrorCode settle(ErrorCode e) {
    while (e == E_INTERRUPTIBLE && continuation_job()) e = continuation_job()(false);
    return e;
}

class ArithTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        completed_calls = 0;
        completed_code = -100;
        mat_set_out_of_range_is_error(false); mat_set_singular_is_error(false);
        continuation_end();
    }
    void TearDown() override {
        if (continuation_job()) continuation_job()(true);
        continuation_end();
        val_free(completed_value);
        completed_value = nullptr;
        mat_set_out_of_range_is_error(false); mat_set_singular_is_error(false);
        StorageTest::TearDown();
    }
};
