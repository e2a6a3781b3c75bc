// Matrix product and linear solution as one sliced job.  Divisions:
//   job state and element access
//   product step
//   solution step (Gaussian elimination with partial pivoting)
//   job control and entry points
#include "matrix/mat_multiply.h"

#include "core/continuation.h"
#include "numbers/flags.h"
#include "numbers/mem.h"
#include "numbers/value.h"

bool mat_deferred = false;
bool mat_range_error = false;
bool mat_singular_error = false;

// ---- job state and element access ---------------------------------------------
enum MatOp { MAT_NONE, MAT_PRODUCT, MAT_SOLVE };

struct MatJob {
    int op;                       // a MatOp; MAT_NONE when no job runs
    ArithCompletion completion;   // gets the outcome
    bool complex;                 // the result is a complex matrix
    Value *y, *x;                 // product: shared duplicates of the operands
    Value *result;                // made at the start, handed over at the end
    int rows, columns, inner;     // result rows and columns; product: Y's columns
    long next;                    // product: next result element
    int k;                        // product: next inner index of that element
    CalcReal acc_re, acc_im;      // product: partial sum of that element
    CalcReal *a;                  // solve: working copy of X, (re, im) pairs, n x n
    CalcReal *b;                  // solve: right-hand sides, n x columns, becoming Z
    int column;                   // solve: elimination column reached
};

static MatJob job = {};
static ErrorCode mat_step(bool interrupted);

static int rows_of(const Value *v) {
    return v->kind == VK_REAL_MATRIX ? static_cast<const RealMatrixValue *>(v)->rows
                                     : static_cast<const ComplexMatrixValue *>(v)->rows;
}
static int columns_of(const Value *v) {
    return v->kind == VK_REAL_MATRIX ? static_cast<const RealMatrixValue *>(v)->columns
                                     : static_cast<const ComplexMatrixValue *>(v)->columns;
}

static void element(const Value *v, long i, CalcReal *re, CalcReal *im) {
    if (v->kind == VK_REAL_MATRIX) {
        *re = static_cast<const RealMatrixValue *>(v)->body->cells[i].number;
        *im = real_from_int(0);
    } else {
        const CalcReal *c = static_cast<const ComplexMatrixValue *>(v)->body->cells;
        *re = c[2 * i];
        *im = c[2 * i + 1];
    }
}

static bool has_text(const Value *v) {
    return v->kind == VK_REAL_MATRIX &&
           val_matrix_has_strings(static_cast<const RealMatrixValue *>(v));
}

// An infinite element is clamped, unless the out-of-range option asks for 2.
static bool finish_element(CalcReal *c) {
    int s = real_isinf(*c);
    if (s == 0) return true;
    if (mat_range_error && !flag_is_set(FLAG_RANGE_IGNORE)) return false;
    *c = s > 0 ? REAL_POS_HUGE : REAL_NEG_HUGE;
    return true;
}

static void put_result(long i, const CalcReal &re, const CalcReal &im) {
    if (job.complex) {
        CalcReal *c = static_cast<ComplexMatrixValue *>(job.result)->body->cells;
        c[2 * i] = re;
        c[2 * i + 1] = im;
    } else {
        static_cast<RealMatrixValue *>(job.result)->body->cells[i].number = re;
    }
}

static void job_free() {
    val_free(job.y);
    val_free(job.x);
    val_free(job.result);
    mem_free(job.a);
    mem_free(job.b);
    job = {};
}

// Ends the job and hands its outcome over; the result only on code 0.
static ErrorCode job_finish(ErrorCode code) {
    ArithCompletion completion = job.completion;
    Value *result = nullptr;
    if (code == E_NONE) {
        result = job.result;
        job.result = nullptr;
    }
    job_free();
    if (continuation == mat_step) continuation = nullptr;
    return completion(code, result);
}

// ---- product step ------------------------------------------------------------------
static ErrorCode product_step() {
    long total = static_cast<long>(job.rows) * job.columns;
    for (int steps = 0; steps < MAT_STEPS_PER_CALL; steps++) {
        if (job.next >= total) return job_finish(E_NONE);
        long i = job.next / job.columns, j = job.next % job.columns;
        CalcReal yr, yi, xr, xi;
        element(job.y, i * job.inner + job.k, &yr, &yi);
        element(job.x, job.k * static_cast<long>(job.columns) + j, &xr, &xi);
        if (job.complex) {
            job.acc_re = job.acc_re + (yr * xr - yi * xi);
            job.acc_im = job.acc_im + (yr * xi + yi * xr);
        } else {
            job.acc_re = job.acc_re + yr * xr;
        }
        if (++job.k < job.inner) continue;
        if (!finish_element(&job.acc_re) || !finish_element(&job.acc_im))
            return job_finish(E_OUT_OF_RANGE);
        put_result(job.next, job.acc_re, job.acc_im);
        job.next++;
        job.k = 0;
        job.acc_re = job.acc_im = real_from_int(0);
    }
    return E_INTERRUPTIBLE;
}

// ---- solution step --------------------------------------------------------------------
// Complex helpers that stay real (exactly as real arithmetic rounds) in a
// real job.
static void c_mul(const CalcReal &ar, const CalcReal &ai, const CalcReal &br, const CalcReal &bi,
                  CalcReal *r, CalcReal *i) {
    if (!job.complex) {
        *r = ar * br;
        *i = real_from_int(0);
        return;
    }
    CalcReal re = ar * br - ai * bi;
    *i = ar * bi + ai * br;
    *r = re;
}

static void c_div(const CalcReal &ar, const CalcReal &ai, const CalcReal &br, const CalcReal &bi,
                  CalcReal *r, CalcReal *i) {
    if (!job.complex) {
        *r = ar / br;
        *i = real_from_int(0);
        return;
    }
    // untested: the matrix rule for infinite elements applies at the end
    arith_smith_divide(br, bi, ar, ai, r, i);
}

static CalcReal magnitude(const CalcReal &re, const CalcReal &im) {
    return real_abs(re) + real_abs(im);
}

// One elimination column per call: at most n x (n + columns) inner steps,
// which the placeholder does not split further.
static ErrorCode solve_step() {
    int n = job.rows, m = job.columns;
    CalcReal *a = job.a, *b = job.b;
    int c = job.column;
    if (c < n) {
        int p = c;
        CalcReal best = magnitude(a[2 * (c * n + c)], a[2 * (c * n + c) + 1]);
        for (int r = c + 1; r < n; r++) {
            CalcReal mag = magnitude(a[2 * (r * n + c)], a[2 * (r * n + c) + 1]);
            if (mag > best) {
                best = mag;
                p = r;
            }
        }
        if (p != c) {
            for (int k = 0; k < 2 * n; k++) {
                CalcReal t = a[2 * c * n + k];
                a[2 * c * n + k] = a[2 * p * n + k];
                a[2 * p * n + k] = t;
            }
            for (int k = 0; k < 2 * m; k++) {
                CalcReal t = b[2 * c * m + k];
                b[2 * c * m + k] = b[2 * p * m + k];
                b[2 * p * m + k] = t;
            }
        }
        CalcReal *piv = &a[2 * (c * n + c)];
        if (real_iszero(piv[0]) && real_iszero(piv[1])) {
            if (mat_singular_error) return job_finish(E_SINGULAR_MATRIX);
            // the smallest positive value: the solution then comes out huge
            piv[0] = real_nextafter(real_from_int(0), real_from_int(1));
        }
        for (int r = c + 1; r < n; r++) {
            CalcReal fr, fi;
            c_div(a[2 * (r * n + c)], a[2 * (r * n + c) + 1], piv[0], piv[1], &fr, &fi);
            for (int k = c; k < n; k++) {
                CalcReal pr, pi;
                c_mul(fr, fi, a[2 * (c * n + k)], a[2 * (c * n + k) + 1], &pr, &pi);
                a[2 * (r * n + k)] = a[2 * (r * n + k)] - pr;
                a[2 * (r * n + k) + 1] = a[2 * (r * n + k) + 1] - pi;
            }
            for (int k = 0; k < m; k++) {
                CalcReal pr, pi;
                c_mul(fr, fi, b[2 * (c * m + k)], b[2 * (c * m + k) + 1], &pr, &pi);
                b[2 * (r * m + k)] = b[2 * (r * m + k)] - pr;
                b[2 * (r * m + k) + 1] = b[2 * (r * m + k) + 1] - pi;
            }
        }
        job.column++;
        return E_INTERRUPTIBLE;
    }
    // back substitution, then the result
    for (int r = n - 1; r >= 0; r--) {
        for (int k = 0; k < m; k++) {
            CalcReal sr = b[2 * (r * m + k)], si = b[2 * (r * m + k) + 1];
            for (int q = r + 1; q < n; q++) {
                CalcReal pr, pi;
                c_mul(a[2 * (r * n + q)], a[2 * (r * n + q) + 1], b[2 * (q * m + k)],
                      b[2 * (q * m + k) + 1], &pr, &pi);
                sr = sr - pr;
                si = si - pi;
            }
            c_div(sr, si, a[2 * (r * n + r)], a[2 * (r * n + r) + 1], &b[2 * (r * m + k)],
                  &b[2 * (r * m + k) + 1]);
        }
    }
    long total = static_cast<long>(n) * m;
    for (long i = 0; i < total; i++) {
        if (!finish_element(&b[2 * i]) || !finish_element(&b[2 * i + 1]))
            return job_finish(E_OUT_OF_RANGE);
        put_result(i, b[2 * i], b[2 * i + 1]);
    }
    return job_finish(E_NONE);
}

// ---- job control and entry points --------------------------------------------------------
static ErrorCode mat_step(bool interrupted) {
    if (job.op == MAT_NONE) return E_INTERNAL_ERROR;
    if (interrupted) return job_finish(E_INTERRUPTED);
    return job.op == MAT_PRODUCT ? product_step() : solve_step();
}

bool mat_job_active() { return job.op != MAT_NONE; }

// Runs the prepared job: installed for the run loop, or to its end here.
static ErrorCode job_start() {
    if (mat_deferred) {
        continuation = mat_step;
        continuation_rs_abort = false;
        return E_INTERRUPTIBLE;
    }
    ErrorCode e;
    do {
        e = mat_step(false);
    } while (e == E_INTERRUPTIBLE);
    return e;
}

static Value *new_result(bool complex, int rows, int columns) {
    if (complex) return val_new_complex_matrix(rows, columns);
    return val_new_real_matrix(rows, columns);
}

ErrorCode mat_multiply(const Value *y, const Value *x, ArithCompletion completion) {
    if (job.op != MAT_NONE) job_free();  // only one job at a time; the run loop prevents this
    if (columns_of(y) != rows_of(x)) return completion(E_DIMENSION_ERROR, nullptr);
    if (has_text(y) || has_text(x)) return completion(E_ALPHA_DATA_IS_INVALID, nullptr);
    bool complex = y->kind == VK_COMPLEX_MATRIX || x->kind == VK_COMPLEX_MATRIX;
    job.result = new_result(complex, rows_of(y), columns_of(x));
    job.y = job.result ? val_duplicate(y) : nullptr;
    job.x = job.y ? val_duplicate(x) : nullptr;
    if (job.x == nullptr) {
        job_free();
        return completion(E_INSUFFICIENT_MEMORY, nullptr);
    }
    job.op = MAT_PRODUCT;
    job.completion = completion;
    job.complex = complex;
    job.rows = rows_of(y);
    job.columns = columns_of(x);
    job.inner = columns_of(y);
    job.acc_re = job.acc_im = real_from_int(0);
    return job_start();
}

ErrorCode mat_divide(const Value *y, const Value *x, ArithCompletion completion) {
    if (job.op != MAT_NONE) job_free();
    int n = rows_of(x), m = columns_of(y);
    if (columns_of(x) != n || rows_of(y) != n) return completion(E_DIMENSION_ERROR, nullptr);
    if (has_text(y) || has_text(x)) return completion(E_ALPHA_DATA_IS_INVALID, nullptr);
    bool complex = y->kind == VK_COMPLEX_MATRIX || x->kind == VK_COMPLEX_MATRIX;
    size_t nn = static_cast<size_t>(n) * n, nm = static_cast<size_t>(n) * m;
    job.result = new_result(complex, n, m);
    job.a = job.result ? static_cast<CalcReal *>(mem_alloc(2 * nn * sizeof(CalcReal))) : nullptr;
    job.b = job.a ? static_cast<CalcReal *>(mem_alloc(2 * nm * sizeof(CalcReal))) : nullptr;
    if (job.b == nullptr) {
        job_free();
        return completion(E_INSUFFICIENT_MEMORY, nullptr);
    }
    for (size_t i = 0; i < nn; i++) element(x, static_cast<long>(i), &job.a[2 * i], &job.a[2 * i + 1]);
    for (size_t i = 0; i < nm; i++) element(y, static_cast<long>(i), &job.b[2 * i], &job.b[2 * i + 1]);
    job.op = MAT_SOLVE;
    job.completion = completion;
    job.complex = complex;
    job.rows = n;
    job.columns = m;
    return job_start();
}
