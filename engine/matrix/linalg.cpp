// Interruptible linear algebra.  Divisions:
//   numbers and cells (one scheme for real and complex)
//   Crout LU decomposition with partial pivoting and implicit row scaling
//   back-substitution
//   products
//   division, inversion and determinant chains
//
// Each step function is written as its plain loops with the loop positions
// kept in the job; a resume point is a label just before a counted step, so
// a call that ran out of budget returns before the step and the next call
// jumps straight back to it.
#include "matrix/linalg.h"

#include <cstdint>

#include "core/continuation.h"
#include "memory/flags.h"
#include "numbers/arith.h"
#include "numbers/mem.h"
#include "numbers/value.h"

namespace linalg_detail {
// The two options act at different times. The singular option is read once, when a decomposition
// starts, while the out-of-range option is read whenever an infinite element turns up, so changing
// it affects a job already under way.
MatrixErrorPrefs prefs;
}

void mat_set_singular_is_error(bool on) { linalg_detail::prefs.singular_is_error = on; }
void mat_set_out_of_range_is_error(bool on) { linalg_detail::prefs.out_of_range_is_error = on; }

namespace {

// Runs the inner loop of a product or an elimination, *sum = step(*sum, k)
// for k from *k up to end, for at most *budget steps: the running sum and the
// index stay in registers, and the job sees them only at the end of the
// slice.  True when the loop reached end; the budget is checked before each
// step, as a loop that counted one step at a time would.
template <class S, class Step> inline bool run_inner(S *sum, int *k, int end, int *budget, Step step) {
    // With k = 10, end = 100 and a budget of 30, steps 10 to 39 run, the budget drops to 0 and the
    // result is false; the next call goes on at 40. An empty range gives true even with no budget
    // left, so callers need no special case for it.
    int i = *k;
    const int stop = end - i > *budget ? i + *budget : end;
    S s = *sum;
    for (; i < stop; i++) s = step(s, i);
    *budget -= stop - *k;
    *sum = s;
    *k = i;
    return i == end;
}

// ---- numbers and cells -----------------------------------------------------------
struct Cx {
    CalcReal re, im;
};

inline Cx operator*(const Cx &a, const Cx &b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// A real factor scales both parts directly, which takes two multiplications where widening it to a
// complex number would take four.
inline Cx operator*(const CalcReal &a, const Cx &b) { return {a * b.re, a * b.im}; }
inline Cx operator*(const Cx &a, const CalcReal &b) { return {a.re * b, a.im * b}; }
inline Cx operator+(const Cx &a, const Cx &b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(const Cx &a, const Cx &b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator-(const Cx &a) { return {-a.re, -a.im}; }

inline CalcReal magnitude(const CalcReal &a) { return real_abs(a); }
inline CalcReal magnitude(const Cx &a) { return real_hypot(a.re, a.im); }
inline bool is_zero(const CalcReal &a) { return real_iszero(a); }
inline bool is_zero(const Cx &a) { return real_iszero(a.re) && real_iszero(a.im); }

template <class N> N zero_of();
template <> CalcReal zero_of<CalcReal>() { return real_from_int(0); }
template <> Cx zero_of<Cx>() { return {real_from_int(0), real_from_int(0)}; }
template <class N> N one_of();
template <> CalcReal one_of<CalcReal>() { return real_from_int(1); }
template <> Cx one_of<Cx>() { return {real_from_int(1), real_from_int(0)}; }
template <class N> N from_real(const CalcReal &x);
template <> CalcReal from_real<CalcReal>(const CalcReal &x) { return x; }
template <> Cx from_real<Cx>(const CalcReal &x) { return {x, real_from_int(0)}; }

// The reciprocal of a pivot; a complex one through its modulus so that the
// squares of its parts never overflow.
inline CalcReal reciprocal(const CalcReal &p) { return real_from_int(1) / p; }
inline Cx reciprocal(const Cx &p) {
    // For 3 + 4i the modulus is 5 and the result 0.12 - 0.16i. Dividing by h twice avoids forming
    // h * h. The pivot must not be zero; lu_step replaces or rejects a zero pivot before it comes
    // here.
    CalcReal h = real_hypot(p.re, p.im);
    return {(p.re / h) / h, (-p.im / h) / h};
}

// The product of a real and a complex factor is complex, of two reals real.
template <class A, class B> struct ProductOf { using type = Cx; };
template <> struct ProductOf<CalcReal, CalcReal> { using type = CalcReal; };

// Maps the number type of a job to its matrix type and value kind, so that one template serves
// real and complex matrices.
template <class N> struct MatrixOf;
template <> struct MatrixOf<CalcReal> {
    using type = RealMatrixValue;
    static constexpr int kind = VK_REAL_MATRIX;
};
template <> struct MatrixOf<Cx> {
    using type = ComplexMatrixValue;
    static constexpr int kind = VK_COMPLEX_MATRIX;
};

// Cell access; indexes are 64-bit so that rows x columns never wraps.
inline int64_t at(int row, int column, int columns) {
    return static_cast<int64_t>(row) * columns + column;
}
inline CalcReal get(const RealMatrixValue *m, int64_t i) { return m->body->cells[i].number; }
// Complex cells are stored in pairs, real part first: element 5, which is row 1, column 2 of a
// three-column matrix, takes cells 10 and 11.
inline Cx get(const ComplexMatrixValue *m, int64_t i) {
    return {m->body->cells[2 * i], m->body->cells[2 * i + 1]};
}
inline void put(RealMatrixValue *m, int64_t i, const CalcReal &x) { m->body->cells[i].number = x; }
// The same through a body's cells, for an inner loop that calls out to the
// arithmetic: a pointer held in a register is not read again after each call.
inline const MatrixCell *cells_of(const RealMatrixValue *m) { return m->body->cells; }
inline const CalcReal *cells_of(const ComplexMatrixValue *m) { return m->body->cells; }
inline const CalcReal &get(const MatrixCell *cells, int64_t i) { return cells[i].number; }
inline Cx get(const CalcReal *cells, int64_t i) { return {cells[2 * i], cells[2 * i + 1]}; }
inline void put(ComplexMatrixValue *m, int64_t i, const Cx &x) {
    m->body->cells[2 * i] = x.re;
    m->body->cells[2 * i + 1] = x.im;
}

// The elimination step of the decomposition and of both substitutions:
// sum -= l[i][k] r[k][j] for k from *k up to end, as run_inner runs it.
template <class S, class CL, class CR>
inline bool eliminate(S *sum, int *k, int end, int *budget, CL l, int l_columns, CR r, int r_columns, int i, int j) {
    // The lambda holds copies of the pointers and sizes, and the products take the wider type: a
    // real l with a complex r gives a complex term. In the decomposition l and r are the same
    // cells, so the elements read must already be final.
    return run_inner(sum, k, end, budget, [=](S s, int kk) {
        return s - get(l, at(i, kk, l_columns)) * get(r, at(kk, j, r_columns));
    });
}

template <class M> M *new_matrix(int rows, int columns);
template <> RealMatrixValue *new_matrix<RealMatrixValue>(int rows, int columns) {
    return val_new_real_matrix(rows, columns);
}
template <> ComplexMatrixValue *new_matrix<ComplexMatrixValue>(int rows, int columns) {
    return val_new_complex_matrix(rows, columns);
}

// The value must be a matrix: whatever is not real is read as complex here and in columns_of.
int rows_of(const Value *v) {
    return v->kind == VK_REAL_MATRIX ? val_real_matrix(v)->rows
                                     : val_complex_matrix(v)->rows;
}
int columns_of(const Value *v) {
    return v->kind == VK_REAL_MATRIX ? val_real_matrix(v)->columns
                                     : val_complex_matrix(v)->columns;
}
bool has_text(const Value *v) {
    return v->kind == VK_REAL_MATRIX && val_matrix_has_strings(val_real_matrix(v));
}

// Jobs allocated and not yet freed (at most one chain runs at a time).
int live_jobs = 0;

// The memory is raw and no constructor runs. The start functions clear the job with *J = {} before
// they fill it, which also sets the resume point to the beginning.
template <class J> J *job_alloc() {
    J *j = static_cast<J *>(mem_alloc(sizeof(J)));
    if (j != nullptr) live_jobs++;
    return j;
}
template <class J> void job_free(J *j) {
    mem_free(j);
    live_jobs--;
}

void install(Continuation step) {
    continuation_begin(step);
    continuation_set_rs_abort(false);  // only EXIT stops these jobs
}
// Ends the continuation only if it is still this job's own, so one installed by other code is left
// in place.
void uninstall(Continuation step) {
    if (continuation_job() == step) continuation_end();
}

// An infinite or NaN element of a solution: 2 under the out-of-range option
// with flag 24 clear, else the largest finite value (of its sign for -inf).
bool solution_part_ok(CalcReal *x) {
    // s carries the sign of an infinity and is 0 for NaN, so when the option does not stop the job
    // a NaN takes the positive bound.
    int s = real_isinf(*x);
    if (s == 0 && !real_isnan(*x)) return true;
    if (mat_error_prefs().out_of_range_is_error && !flag_is_set(FLAG_RANGE_IGNORE)) return false;
    *x = s < 0 ? REAL_NEG_HUGE : REAL_POS_HUGE;
    return true;
}
bool solution_ok(CalcReal *x) { return solution_part_ok(x); }
bool solution_ok(Cx *x) { return solution_part_ok(&x->re) && solution_part_ok(&x->im); }

// An infinite element of a product (NaN is left alone).
bool product_part_ok(CalcReal *x) {
    int s = real_isinf(*x);
    if (s == 0) return true;
    if (mat_error_prefs().out_of_range_is_error && !flag_is_set(FLAG_RANGE_IGNORE)) return false;
    *x = s < 0 ? REAL_NEG_HUGE : REAL_POS_HUGE;
    return true;
}
bool product_ok(CalcReal *x) { return product_part_ok(x); }
bool product_ok(Cx *x) { return product_part_ok(&x->re) && product_part_ok(&x->im); }

// ---- LU decomposition --------------------------------------------------------------
template <class N> struct LuDone;
template <> struct LuDone<CalcReal> { using type = LuDoneFn; };
template <> struct LuDone<Cx> { using type = LuComplexDoneFn; };

// The state of one decomposition between slices. Whatever is needed after a resume point must live
// here, since the locals of lu_step are lost at each return; resume is the number of the label to
// go back to, 0 for the beginning.
template <class N> struct LuJob {
    typename MatrixOf<N>::type *matrix;  // decomposed in place; the caller's
    int *pivots;                          // the caller's
    N det;
    int i, imax, j, k;
    CalcReal big, dum;
    N sum, recip;
    CalcReal *scale;
    int resume;
    typename LuDone<N>::type done;
    bool singular_is_error;  // fixed when the job starts (DET forces it on)
};

// One slot for each number type, null when no such job runs; a step called without a job reports
// E_INTERNAL_ERROR.
template <class N> LuJob<N> *lu_job = nullptr;

ErrorCode call_lu_done(LuDoneFn done, ErrorCode e, RealMatrixValue *m, int *p, const CalcReal &det) {
    return done(e, m, p, det);
}
ErrorCode call_lu_done(LuComplexDoneFn done, ErrorCode e, ComplexMatrixValue *m, int *p, const Cx &det) {
    return done(e, m, p, det.re, det.im);
}

template <class N> ErrorCode lu_step(bool interrupted);

// The fields are copied out and the job is fully taken down before done is called, because done
// may start the next job at once and install its continuation. Matrix and pivots go back to their
// owner in any case; after an error the determinant passed on is 0.
template <class N> ErrorCode lu_end(ErrorCode e) {
    LuJob<N> *J = lu_job<N>;
    lu_job<N> = nullptr;
    uninstall(lu_step<N>);
    auto done = J->done;
    auto *matrix = J->matrix;
    int *pivots = J->pivots;
    N det = e == E_NONE ? J->det : zero_of<N>();
    mem_free(J->scale);
    job_free(J);
    return call_lu_done(done, e, matrix, pivots, det);
}

// Works in three stages: the scale of each row, then column by column the upper part, the lower
// part with the choice of pivot, the row exchange and the division by the pivot. L and U replace
// the matrix in place; the ones on the diagonal of L are not stored.
template <class N> ErrorCode lu_step(bool interrupted) {
    LuJob<N> *J = lu_job<N>;
    if (J == nullptr) return E_INTERNAL_ERROR;
    if (interrupted) return lu_end<N>(E_INTERRUPTED);
    auto *a = J->matrix;
    const int n = a->rows;
    int budget = LU_SLICE_STEPS;
    // The gotos enter the middle of nested loops, so loop variables are job fields. C++ forbids a
    // jump past an initialized local into its scope, so a new one that encloses a label must be
    // declared above this switch.
    switch (J->resume) {
        case 1: goto resume_scale;
        case 2: goto resume_upper;
        case 3: goto resume_lower;
        case 4: goto resume_exchange;
        case 5: goto resume_scaling;
        default: break;
    }
    J->det = one_of<N>();
    for (J->i = 0; J->i < n; J->i++) {
        J->big = real_from_int(0);
        for (J->j = 0; J->j < n; J->j++) {
            // The budget is tested above the label: a resumed call has a fresh budget and goes
            // straight to the step that was due, so a cell is neither skipped nor handled twice.
            if (budget == 0) {
                J->resume = 1;
                return E_INTERRUPTIBLE;
            }
        resume_scale:
            budget--;
            {
                CalcReal t = magnitude(get(a, at(J->i, J->j, n)));
                if (t > J->big) J->big = t;
            }
        }
        // The largest magnitude of the row, by which the pivot candidates are measured. The row
        // itself is not scaled.
        J->scale[J->i] = J->big;
    }
    for (J->j = 0; J->j < n; J->j++) {
        for (J->i = 0; J->i < J->j; J->i++) {
            // Above the diagonal the products run over k < i. Rows are taken downwards, so the
            // elements of column j used here are finished; row 0 has no products and keeps its
            // value.
            J->sum = get(a, at(J->i, J->j, n));
            J->k = 0;
        resume_upper:
            if (!eliminate(&J->sum, &J->k, J->i, &budget, cells_of(a), n, cells_of(a), n, J->i, J->j)) {
                J->resume = 2;
                return E_INTERRUPTIBLE;
            }
            put(a, at(J->i, J->j, n), J->sum);
        }
        J->big = real_from_int(0);
        J->imax = J->j;
        for (J->i = J->j; J->i < n; J->i++) {
            // On and below the diagonal the products run over k < j. The results are not yet
            // divided by the pivot, as the pivot is still being chosen.
            J->sum = get(a, at(J->i, J->j, n));
            J->k = 0;
        resume_lower:
            if (!eliminate(&J->sum, &J->k, J->j, &budget, cells_of(a), n, cells_of(a), n, J->i, J->j)) {
                J->resume = 3;
                return E_INTERRUPTIBLE;
            }
            put(a, at(J->i, J->j, n), J->sum);
            // a row of zeros is taken as the pivot row at once
            if (real_iszero(J->scale[J->i])) {
                J->imax = J->i;
                break;
            }
            // Candidates are compared relative to their row: 2 in a row of scale 10 counts 0.2 and
            // loses to 1 in a row of scale 2, which counts 0.5. On a tie the upper row stays. The
            // test above also keeps a zero scale out of this division.
            J->dum = magnitude(J->sum) / J->scale[J->i];
            if (J->dum > J->big) {
                J->big = J->dum;
                J->imax = J->i;
            }
        }
        if (J->imax != J->j) {
            // Whole rows are exchanged, including the part of L already computed to the left of
            // column j, so the factors stay consistent with the recorded pivots.
            for (J->k = 0; J->k < n; J->k++) {
                if (budget == 0) {
                    J->resume = 4;
                    return E_INTERRUPTIBLE;
                }
            resume_exchange:
                budget--;
                {
                    N t = get(a, at(J->imax, J->k, n));
                    put(a, at(J->imax, J->k, n), get(a, at(J->j, J->k, n)));
                    put(a, at(J->j, J->k, n), t);
                }
            }
            J->det = -J->det;
            // copied, not swapped: a later tiny pivot of column j is scaled by
            // the row that stood here before the exchange
            J->scale[J->imax] = J->scale[J->j];
        }
        // The entry is the row exchanged with row j at this step, not a finished permutation. With
        // {2, 2, 2}, row 0 changes places with row 2, then row 1 with row 2; the exchanges must be
        // replayed in this order, as backsub_step does.
        J->pivots[J->j] = J->imax;
        // Only an exact zero counts as singular; a small pivot is used as it is. Replacing the
        // zero lets a solution go on, but the tiny value also enters the determinant, which is why
        // mat_determinant asks for the error instead.
        if (is_zero(get(a, at(J->j, J->j, n)))) {
            if (J->singular_is_error) return lu_end<N>(E_SINGULAR_MATRIX);
            put(a, at(J->j, J->j, n), from_real<N>(lu_tiny_pivot(J->scale[J->j])));
        }
        J->det = J->det * get(a, at(J->j, J->j, n));
        if (J->j != n - 1) {
            // One division and then multiplications for the rest of the column. The reciprocal is
            // kept in the job because the loop can be interrupted; the last column has nothing
            // below its pivot.
            J->recip = reciprocal(get(a, at(J->j, J->j, n)));
            for (J->i = J->j + 1; J->i < n; J->i++) {
                if (budget == 0) {
                    J->resume = 5;
                    return E_INTERRUPTIBLE;
                }
            resume_scaling:
                budget--;
                put(a, at(J->i, J->j, n), get(a, at(J->i, J->j, n)) * J->recip);
            }
        }
    }
    return lu_end<N>(E_NONE);
}

// Sets the job up without computing anything; the first slice runs when the continuation is
// called. The matrix must be square, pivots must hold n entries, and both must stay alive until
// done is called. If memory runs out, done is called at once with the error.
template <class N>
ErrorCode lu_start(typename MatrixOf<N>::type *matrix, int *pivots, typename LuDone<N>::type done,
                   bool singular_is_error) {
    const int n = matrix->rows;
    LuJob<N> *J = job_alloc<LuJob<N>>();
    CalcReal *scale = J ? static_cast<CalcReal *>(mem_alloc(static_cast<size_t>(n) * sizeof(CalcReal)))
                        : nullptr;
    if (scale == nullptr) {
        if (J) job_free(J);
        return call_lu_done(done, E_INSUFFICIENT_MEMORY, matrix, pivots, zero_of<N>());
    }
    *J = {};
    J->matrix = matrix;
    J->pivots = pivots;
    J->scale = scale;
    J->done = done;
    J->singular_is_error = singular_is_error;
    lu_job<N> = J;
    install(lu_step<N>);
    return E_INTERRUPTIBLE;
}

// ---- back-substitution -----------------------------------------------------------------
// x / pivot: a real pivot divides each part, a complex one multiplies by
// its reciprocal.
inline CalcReal divide_by_pivot(const CalcReal &x, const CalcReal &p) { return x / p; }
inline Cx divide_by_pivot(const Cx &x, const CalcReal &p) { return {x.re / p, x.im / p}; }
inline Cx divide_by_pivot(const Cx &x, const Cx &p) { return x * reciprocal(p); }

// Solves for the columns of b one after the other, in place. ii is the row of the first non-zero
// right-hand element of the current column, or -1 while there has been none.
template <class L, class B> struct BackSubJob {
    typename MatrixOf<L>::type *lu;
    int *pivots;
    typename MatrixOf<B>::type *b;
    int i, ii, k, ip, j;
    B sum;
    int resume;
    BackSubDoneFn done;
};

template <class L, class B> BackSubJob<L, B> *backsub_job = nullptr;

template <class L, class B> ErrorCode backsub_step(bool interrupted);

// As in lu_end, the job is gone before done runs: the callbacks of division and inversion release
// the factors and the pivots there.
template <class L, class B> ErrorCode backsub_end(ErrorCode e) {
    BackSubJob<L, B> *J = backsub_job<L, B>;
    backsub_job<L, B> = nullptr;
    uninstall(backsub_step<L, B>);
    BackSubDoneFn done = J->done;
    Value *lu = J->lu, *b = J->b;
    int *pivots = J->pivots;
    job_free(J);
    return done(e, lu, pivots, b);
}

// For each column of b, a forward pass solves with L while it replays the row exchanges, then a
// backward pass solves with U. The factors are only read, so one decomposition serves any number
// of columns.
template <class L, class B> ErrorCode backsub_step(bool interrupted) {
    BackSubJob<L, B> *J = backsub_job<L, B>;
    if (J == nullptr) return E_INTERNAL_ERROR;
    if (interrupted) return backsub_end<L, B>(E_INTERRUPTED);
    auto *lu = J->lu;
    auto *b = J->b;
    const int n = lu->rows, m = b->columns;
    int budget = LU_SLICE_STEPS;
    switch (J->resume) {
        case 1: goto resume_forward;
        case 2: goto resume_backward;
        default: break;
    }
    for (J->j = 0; J->j < m; J->j++) {
        J->ii = -1;
        for (J->i = 0; J->i < n; J->i++) {
            // Takes the right-hand element that the decomposition moved to row i and puts the
            // element of row i in its old place. Row i is free for the result after that.
            J->ip = J->pivots[J->i];
            J->sum = get(b, at(J->ip, J->j, m));
            put(b, at(J->ip, J->j, m), get(b, at(J->i, J->j, m)));
            // Leading zeros stay zero in the forward pass, so products with them are left out. In
            // column 2 of an identity matrix the products start at k = 2 when no rows were
            // exchanged.
            if (J->ii != -1) {
                J->k = J->ii;
            resume_forward:
                if (!eliminate(&J->sum, &J->k, J->i, &budget, cells_of(lu), n, cells_of(b), m, J->i, J->j)) {
                    J->resume = 1;
                    return E_INTERRUPTIBLE;
                }
            } else if (!is_zero(J->sum)) {
                J->ii = J->i;
            }
            put(b, at(J->i, J->j, m), J->sum);
        }
        // From the last row up: with U = [2 1; 0 4] and right-hand side (5, 8), the lower unknown
        // is 8 / 4 = 2 and the upper one (5 - 1 * 2) / 2 = 1.5. The last row has an empty product
        // range and goes straight to the division.
        for (J->i = n - 1; J->i >= 0; J->i--) {
            J->sum = get(b, at(J->i, J->j, m));
            J->k = J->i + 1;
        resume_backward:
            if (!eliminate(&J->sum, &J->k, n, &budget, cells_of(lu), n, cells_of(b), m, J->i, J->j)) {
                J->resume = 2;
                return E_INTERRUPTIBLE;
            }
            {
                B x = divide_by_pivot(J->sum, get(lu, at(J->i, J->i, n)));
                // A value that was replaced by a bound is stored and used for the rows above it.
                // If the job stops here, b is left partly solved and must not be used as a result.
                if (!solution_ok(&x)) return backsub_end<L, B>(E_OUT_OF_RANGE);
                put(b, at(J->i, J->j, m), x);
            }
        }
    }
    return backsub_end<L, B>(E_NONE);
}

// lu and pivots must come from the same decomposition, and b must have as many rows as lu. All
// three remain the caller's and come back through done.
template <class L, class B>
ErrorCode backsub_start(typename MatrixOf<L>::type *lu, int *pivots, typename MatrixOf<B>::type *b,
                        BackSubDoneFn done) {
    BackSubJob<L, B> *J = job_alloc<BackSubJob<L, B>>();
    if (J == nullptr) return done(E_INSUFFICIENT_MEMORY, lu, pivots, b);
    *J = {};
    J->lu = lu;
    J->pivots = pivots;
    J->b = b;
    J->done = done;
    backsub_job<L, B> = J;
    install(backsub_step<L, B>);
    return E_INTERRUPTIBLE;
}

// ---- products ------------------------------------------------------------------------------
template <class L, class R> struct ProductJob {
    using Res = typename ProductOf<L, R>::type;
    typename MatrixOf<L>::type *left;   // shared duplicates of the factors, owned
    typename MatrixOf<R>::type *right;
    typename MatrixOf<Res>::type *result;
    int row, column, inner;
    Res sum;
    // The product has a single place to resume, so a flag is enough where the other jobs keep a
    // label number.
    bool started;
    MatDoneFn done;
};

template <class L, class R> ProductJob<L, R> *product_job = nullptr;

template <class L, class R> ErrorCode product_step(bool interrupted);

// Frees both factors in any case and the result on failure. On success the result is handed to
// done, which then owns it.
template <class L, class R> ErrorCode product_end(ErrorCode e) {
    ProductJob<L, R> *J = product_job<L, R>;
    product_job<L, R> = nullptr;
    uninstall(product_step<L, R>);
    MatDoneFn done = J->done;
    Value *result = J->result;
    val_free(J->left);
    val_free(J->right);
    job_free(J);
    if (e != E_NONE) {
        val_free(result);
        result = nullptr;
    }
    return done(e, result);
}

template <class L, class R> ErrorCode product_step(bool interrupted) {
    using Res = typename ProductOf<L, R>::type;
    ProductJob<L, R> *J = product_job<L, R>;
    if (J == nullptr) return E_INTERNAL_ERROR;
    if (interrupted) return product_end<L, R>(E_INTERRUPTED);
    const auto *x = J->left;
    const auto *y = J->right;
    auto *r = J->result;
    const int rows = x->rows, p = x->columns, q = y->columns;
    int budget = LU_SLICE_STEPS;
    // Going back to the label skips the reset of sum and inner index, so an element cut off in the
    // middle continues from its partial sum.
    if (J->started) goto resume_inner;
    J->started = true;
    for (J->row = 0; J->row < rows; J->row++) {
        for (J->column = 0; J->column < q; J->column++) {
            J->sum = zero_of<Res>();
            J->inner = 0;
        resume_inner:
            // Only multiply-add steps are charged to the budget. Row and column are copied into
            // the lambda, which cuts down on reads through the job in the inner loop.
            if (!run_inner(&J->sum, &J->inner, p, &budget, [l = cells_of(x), r = cells_of(y), p, q, row = J->row, column = J->column](Res sum, int k) {
                    return sum + get(l, at(row, k, p)) * get(r, at(k, column, q));
                }))
                return E_INTERRUPTIBLE;
            // Checked once per finished element, not per term: an infinite sum is replaced by a
            // bound or ends the product with E_OUT_OF_RANGE.
            if (!product_ok(&J->sum)) return product_end<L, R>(E_OUT_OF_RANGE);
            put(r, at(J->row, J->column, q), J->sum);
        }
    }
    return product_end<L, R>(E_NONE);
}

template <class L, class R> ErrorCode product_start(const Value *left, const Value *right, MatDoneFn done) {
    using Res = typename ProductOf<L, R>::type;
    // The checks come before any allocation, and their errors are reported through done with no
    // result. The text test applies to real factors, since a complex matrix cannot hold text.
    if (columns_of(left) != rows_of(right)) return done(E_DIMENSION_ERROR, nullptr);
    if ((MatrixOf<L>::kind == VK_REAL_MATRIX && has_text(left)) ||
        (MatrixOf<R>::kind == VK_REAL_MATRIX && has_text(right)))
        return done(E_ALPHA_DATA_IS_INVALID, nullptr);
    ProductJob<L, R> *J = job_alloc<ProductJob<L, R>>();
    // Each allocation is tried only if the one before it succeeded, so a null r stands for a
    // failure of any of the four, and the cleanup frees what was made.
    auto *result = J ? new_matrix<typename MatrixOf<Res>::type>(rows_of(left), columns_of(right)) : nullptr;
    Value *l = result ? val_duplicate(left) : nullptr;
    Value *r = l ? val_duplicate(right) : nullptr;
    if (r == nullptr) {
        val_free(l);
        val_free(result);
        if (J) job_free(J);
        return done(E_INSUFFICIENT_MEMORY, nullptr);
    }
    *J = {};
    J->left = static_cast<typename MatrixOf<L>::type *>(l);
    J->right = static_cast<typename MatrixOf<R>::type *>(r);
    J->result = result;
    J->done = done;
    product_job<L, R> = J;
    install(product_step<L, R>);
    return E_INTERRUPTIBLE;
}

// ---- division, inversion and determinant -------------------------------------------------
// The operation in progress keeps what its chain needs between jobs here.
struct ChainState {
    MatDoneFn done;
    Value *b;        // division: a duplicate of B
    Value *result;   // division: X; inversion: R
    Value *work;     // the copy being decomposed
    int *pivots;
};
// There is one chain for division, inversion and determinant together, so a second one must not
// start before the first is released.
ChainState chain = {};

// Clears the whole state, done included, so the callbacks copy chain.done before they call this.
// keep_result leaves the result alive for the callback that receives it.
void chain_release(bool keep_result) {
    val_free(chain.b);
    val_free(chain.work);
    mem_free(chain.pivots);
    if (!keep_result) val_free(chain.result);
    chain = {};
}

// Last link of a division: x is chain.result, solved in place, and it passes to done on success.
// The value returned is whatever done returns.
ErrorCode divide_finish(ErrorCode e, Value *, int *, Value *x) {
    MatDoneFn done = chain.done;
    bool ok = e == E_NONE;
    chain_release(ok);
    return done(e, ok ? x : nullptr);
}

// B is copied into the result only after the decomposition succeeded, and the solution then
// overwrites it. The result is complex if either operand is, so a complex A has a complex result
// and the three cases below cover the combinations.
ErrorCode divide_after_lu(ErrorCode e) {
    MatDoneFn done = chain.done;
    if (e == E_NONE) e = val_matrix_copy_into(chain.result, chain.b);
    if (e != E_NONE) {
        chain_release(false);
        return done(e, nullptr);
    }
    if (chain.work->kind == VK_COMPLEX_MATRIX)
        return lu_start_backsub_complex(val_complex_matrix(chain.work), chain.pivots,
                                        val_complex_matrix(chain.result), divide_finish);
    if (chain.result->kind == VK_COMPLEX_MATRIX)
        return lu_start_backsub_real_complex(val_real_matrix(chain.work), chain.pivots,
                                             val_complex_matrix(chain.result), divide_finish);
    return lu_start_backsub_real(val_real_matrix(chain.work), chain.pivots,
                                 val_real_matrix(chain.result), divide_finish);
}
ErrorCode divide_after_lu_real(ErrorCode e, RealMatrixValue *, int *, const CalcReal &) {
    return divide_after_lu(e);
}
ErrorCode divide_after_lu_complex(ErrorCode e, ComplexMatrixValue *, int *, const CalcReal &,
                                  const CalcReal &) {
    return divide_after_lu(e);
}

// Unlike divide_finish, this returns the error of the job itself and ignores what done returns;
// invert_after_lu and det_finish do the same.
ErrorCode invert_finish(ErrorCode e, Value *, int *, Value *r) {
    MatDoneFn done = chain.done;
    bool ok = e == E_NONE;
    chain_release(ok);
    done(e, ok ? r : nullptr);
    return e;
}

ErrorCode invert_after_lu(ErrorCode e) {
    if (e != E_NONE) {
        MatDoneFn done = chain.done;
        chain_release(false);
        done(e, nullptr);
        return e;
    }
    const int n = rows_of(chain.result);
    if (chain.work->kind == VK_COMPLEX_MATRIX) {
        auto *r = val_complex_matrix(chain.result);
        // Ones on the diagonal turn the new matrix, taken to be filled with zeros, into the
        // identity; solving against it column by column leaves the inverse in its place.
        for (int i = 0; i < n; i++) put(r, at(i, i, n), one_of<Cx>());
        return lu_start_backsub_complex(val_complex_matrix(chain.work), chain.pivots, r,
                                        invert_finish);
    }
    auto *r = val_real_matrix(chain.result);
    for (int i = 0; i < n; i++) put(r, at(i, i, n), one_of<CalcReal>());
    return lu_start_backsub_real(val_real_matrix(chain.work), chain.pivots, r, invert_finish);
}
ErrorCode invert_after_lu_real(ErrorCode e, RealMatrixValue *, int *, const CalcReal &) {
    return invert_after_lu(e);
}
ErrorCode invert_after_lu_complex(ErrorCode e, ComplexMatrixValue *, int *, const CalcReal &,
                                  const CalcReal &) {
    return invert_after_lu(e);
}

// A determinant part that overflowed: the largest finite value of its sign
// under flag 24, else 2.
bool det_part_ok(CalcReal *x) {
    // The out-of-range option is not consulted here, in contrast to products and solutions: the
    // flag alone decides. NaN passes unchanged.
    int s = real_isinf(*x);
    if (s == 0) return true;
    if (!flag_is_set(FLAG_RANGE_IGNORE)) return false;
    *x = s < 0 ? REAL_NEG_HUGE : REAL_POS_HUGE;
    return true;
}

ErrorCode det_finish(ErrorCode e, bool complex, CalcReal re, CalcReal im) {
    MatDoneFn done = chain.done;
    chain_release(false);
    // A singular matrix is a normal outcome here and gives the value 0, complex for a complex
    // matrix. Other errors pass through with a null value.
    if (e == E_SINGULAR_MATRIX) {
        e = E_NONE;
        re = im = real_from_int(0);
    }
    Value *v = nullptr;
    if (e == E_NONE && (!det_part_ok(&re) || !det_part_ok(&im))) e = E_OUT_OF_RANGE;
    if (e == E_NONE) {
        v = complex ? static_cast<Value *>(val_new_complex(re, im)) : static_cast<Value *>(val_new_real(re));
        if (v == nullptr) e = E_INSUFFICIENT_MEMORY;
    }
    done(e, v);
    return e;
}
ErrorCode det_finish_real(ErrorCode e, RealMatrixValue *, int *, const CalcReal &det) {
    return det_finish(e, false, det, real_from_int(0));
}
ErrorCode det_finish_complex(ErrorCode e, ComplexMatrixValue *, int *, const CalcReal &re,
                             const CalcReal &im) {
    return det_finish(e, true, re, im);
}

// The private copy of a square matrix and its pivots, for inversion and
// determinant: 7, 1 or 34, with nothing left allocated on failure.
ErrorCode prepare_square(const Value *m) {
    if (rows_of(m) != columns_of(m)) return E_DIMENSION_ERROR;
    if (has_text(m)) return E_ALPHA_DATA_IS_INVALID;
    Value *work = val_duplicate(m);
    // The decomposition writes into the cells, so the duplicate needs a body of its own or the
    // caller's matrix would change.
    if (work == nullptr || !val_unshare(work)) {
        val_free(work);
        return E_INSUFFICIENT_MEMORY;
    }
    int *pivots = static_cast<int *>(mem_alloc(static_cast<size_t>(rows_of(m)) * sizeof(int)));
    if (pivots == nullptr) {
        val_free(work);
        return E_INSUFFICIENT_MEMORY;
    }
    // The chain is touched only after both allocations succeeded. Resetting it drops any pointers
    // it still held, so no other chain may be in progress.
    chain = {};
    chain.work = work;
    chain.pivots = pivots;
    return E_NONE;
}

}  // namespace

// ---- entry points ---------------------------------------------------------------------------------
CalcReal lu_tiny_pivot(const CalcReal &scale) {
    // The smallest pivot allowed is 10^20 times the reciprocal of the largest number, so that its
    // own reciprocal stays twenty powers of ten below that limit.
    const CalcReal floor_value = real_from_double(1e20) / REAL_POS_HUGE;
    if (real_iszero(scale)) return floor_value;
    // The replacement lies twenty decimal orders below the row: a scale of 350 has exponent 2 and
    // gives 10^-18. A zero scale has no logarithm and was answered above.
    CalcReal exponent = real_floor(real_log10(scale)) - real_from_int(20);
    CalcReal p = real_pow(real_from_int(10), exponent);
    return p < floor_value ? floor_value : p;
}

ErrorCode lu_start_real(RealMatrixValue *matrix, int *pivots, LuDoneFn done) {
    return lu_start<CalcReal>(matrix, pivots, done, mat_error_prefs().singular_is_error);
}
ErrorCode lu_start_complex(ComplexMatrixValue *matrix, int *pivots, LuComplexDoneFn done) {
    return lu_start<Cx>(matrix, pivots, done, mat_error_prefs().singular_is_error);
}
ErrorCode lu_start_backsub_real(RealMatrixValue *lu, int *pivots, RealMatrixValue *b, BackSubDoneFn done) {
    return backsub_start<CalcReal, CalcReal>(lu, pivots, b, done);
}
ErrorCode lu_start_backsub_real_complex(RealMatrixValue *lu, int *pivots, ComplexMatrixValue *b,
                                        BackSubDoneFn done) {
    return backsub_start<CalcReal, Cx>(lu, pivots, b, done);
}
ErrorCode lu_start_backsub_complex(ComplexMatrixValue *lu, int *pivots, ComplexMatrixValue *b,
                                   BackSubDoneFn done) {
    return backsub_start<Cx, Cx>(lu, pivots, b, done);
}

// Picks one of four instantiations by the kinds of the factors; two real factors give a real
// product, the others a complex one. Both arguments must be matrices, and done is called for
// errors as well as for the result.
ErrorCode mat_multiply(const Value *left, const Value *right, MatDoneFn done) {
    bool lc = left->kind == VK_COMPLEX_MATRIX, rc = right->kind == VK_COMPLEX_MATRIX;
    if (!lc && !rc) return product_start<CalcReal, CalcReal>(left, right, done);
    if (!lc) return product_start<CalcReal, Cx>(left, right, done);
    if (!rc) return product_start<Cx, CalcReal>(left, right, done);
    return product_start<Cx, Cx>(left, right, done);
}

ErrorCode mat_divide(const Value *b, const Value *a, MatDoneFn done) {
    // Solves A X = B without forming an inverse: A must be n x n and B n x m, and X is n x m. A 3
    // x 3 matrix A and a 3 x 2 matrix B give a 3 x 2 result.
    const int n = rows_of(a), m = columns_of(b);
    if (columns_of(a) != n || rows_of(b) != n) return done(E_DIMENSION_ERROR, nullptr);
    bool a_complex = a->kind == VK_COMPLEX_MATRIX;
    bool complex = a_complex || b->kind == VK_COMPLEX_MATRIX;
    chain = {};
    chain.pivots = static_cast<int *>(mem_alloc(static_cast<size_t>(n) * sizeof(int)));
    if (chain.pivots)
        chain.work = a_complex ? static_cast<Value *>(val_new_complex_matrix(n, n))
                               : static_cast<Value *>(val_new_real_matrix(n, n));
    if (chain.work)
        chain.result = complex ? static_cast<Value *>(val_new_complex_matrix(n, m))
                               : static_cast<Value *>(val_new_real_matrix(n, m));
    if (chain.result) chain.b = val_duplicate(b);
    // b is allocated last and only if everything before it succeeded, so this one test covers all
    // four allocations.
    if (chain.b == nullptr) {
        chain_release(false);
        return done(E_INSUFFICIENT_MEMORY, nullptr);
    }
    // The decomposition needs a writable copy of A, and any error of the copying, such as its
    // refusal of a cell, ends the division before a job exists.
    if (ErrorCode e = val_matrix_copy_into(chain.work, a)) {
        chain_release(false);
        return done(e, nullptr);
    }
    chain.done = done;
    if (a_complex)
        return lu_start<Cx>(val_complex_matrix(chain.work), chain.pivots,
                            divide_after_lu_complex, mat_error_prefs().singular_is_error);
    return lu_start<CalcReal>(val_real_matrix(chain.work), chain.pivots, divide_after_lu_real,
                              mat_error_prefs().singular_is_error);
}

// Errors found before the decomposition starts are returned without a call to done, unlike in
// mat_divide. From lu_start on, done is called with the inverse or with null.
ErrorCode mat_invert(const Value *m, MatDoneFn done) {
    if (ErrorCode e = prepare_square(m)) return e;
    const int n = rows_of(m);
    chain.result = m->kind == VK_COMPLEX_MATRIX ? static_cast<Value *>(val_new_complex_matrix(n, n))
                                                : static_cast<Value *>(val_new_real_matrix(n, n));
    if (chain.result == nullptr) {
        chain_release(false);
        return E_INSUFFICIENT_MEMORY;
    }
    chain.done = done;
    if (m->kind == VK_COMPLEX_MATRIX)
        return lu_start<Cx>(val_complex_matrix(chain.work), chain.pivots,
                            invert_after_lu_complex, mat_error_prefs().singular_is_error);
    return lu_start<CalcReal>(val_real_matrix(chain.work), chain.pivots, invert_after_lu_real,
                              mat_error_prefs().singular_is_error);
}

// A zero pivot must end the decomposition (the determinant is then 0): the
// job gets the singular-matrix mode of its own, and the user's option is
// never touched, so a change made meanwhile is kept.
ErrorCode mat_determinant(const Value *m, MatDoneFn done) {
    // As in mat_invert, an early error is returned without a call to done. No result matrix is
    // needed, as the decomposition gathers the determinant while it runs.
    if (ErrorCode e = prepare_square(m)) return e;
    chain.done = done;
    if (m->kind == VK_COMPLEX_MATRIX)
        return lu_start<Cx>(val_complex_matrix(chain.work), chain.pivots, det_finish_complex,
                            true);
    return lu_start<CalcReal>(val_real_matrix(chain.work), chain.pivots, det_finish_real, true);
}

// The chain is tested as well as the job count, because between two jobs of a chain the count
// drops to 0 while its matrices are still held. A product is covered by the count alone.
bool mat_job_active() { return live_jobs > 0 || chain.work != nullptr || chain.result != nullptr; }

// Makes the general arithmetic reach these jobs through function pointers; the order is product
// first, then quotient.
void linalg_register() { arith_register_matrix_ops({mat_multiply, mat_divide}); }
