// Statistics: accumulation, curve fitting and forecasts, summary statistics.
//
// Map of this file:
//   records and small helpers
//   the block check and the load
//   accumulation: Σ+, Σ-, ALLΣ, LINΣ
//   fitting: the models, BEST, CORR, SLOPE, YINT
//   forecasts: FCSTX, FCSTY
//   summary statistics: SUM, MEAN, SDEV, WMEAN
#include "commands/stat_commands.h"
#include "core/command_handlers.h"

#include <cstdint>

#include "commands/mode_commands.h"
#include "core/exec.h"
#include "numbers/arith.h"
#include "memory/flags.h"
#include "memory/reg_access.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

// ---- records and small helpers ---------------------------------------------------------
namespace {

// The sums of the transformed variables u and v of one model, and the line
// v = intercept + slope·u fitted to them (for EXPF and PWRF the intercept is
// the logarithm of the factor).
struct FitSumsRecord {
    CalcReal sum_u, sum_u2, sum_v, sum_v2, sum_uv, n;
    int u_log, v_log;
    CalcReal slope, intercept;
};

// Per-command scratch, not calculator state: every command that reads them
// loads them first.  A scratch copy of the block (cells 6-12 are only
// refreshed with flag 60 set) and the fit of the current model.  All-zero
// bits are the value 0 in both number formats, so both start at zero: a sum
// read before any load is 0, never garbage.
CalcReal StatSums[STAT_BLOCK_FULL] = {};
FitSumsRecord FitSums = {};

// An infinity becomes the largest finite value of its sign.
CalcReal clamp_huge(const CalcReal &r) {
    int inf = real_isinf(r);
    if (inf > 0) return REAL_POS_HUGE;
    if (inf < 0) return REAL_NEG_HUGE;
    return r;
}

bool all_sums() { return flag_is_set(FLAG_STAT_ALL_SUMS); }

void set_flag(int n) { flag_set(n); }

// The block's cells, after the check; none with the check's error.
ErrorCode stat_check_block(RealMatrixValue **out) {
    const int64_t start = sigma_block().start;
    const int64_t end = start + (all_sums() ? STAT_BLOCK_FULL : STAT_BLOCK_SMALL);
    Value *v = var_find_regs();
    if (v == nullptr) return E_SIZE_ERROR;
    RealMatrixValue *regs = val_as_real_matrix(v);
    if (regs == nullptr) return E_INVALID_TYPE;
    // a start from a state file or through IND may be anything an int holds
    if (start < 0) return E_SIZE_ERROR;
    if (static_cast<int64_t>(regs->rows) * regs->columns < end) return E_SIZE_ERROR;
    for (int64_t i = start; i < end; i++)
        if (regs->body->kinds[i] != CK_NUMBER) return E_ALPHA_DATA_IS_INVALID;
    *out = regs;
    return E_NONE;
}

// cell <- cell + value (sign 1) or cell - value, never infinite.
void stat_add_to_sum(CalcReal &cell, const CalcReal &value, int sign) {
    cell = clamp_huge(sign == 1 ? real_add(cell, value) : real_sub(cell, value));
}

}  // namespace

// ---- the block check and the load -------------------------------------------------------
ErrorCode stat_load_sums() {
    RealMatrixValue *regs = nullptr;
    ErrorCode e = stat_check_block(&regs);
    if (e != E_NONE) return e;
    const int count = all_sums() ? STAT_BLOCK_FULL : STAT_BLOCK_SMALL;
    const MatrixCell *block = regs->body->cells + sigma_block().start;
    for (int i = 0; i < count; i++) StatSums[i] = block[i].number;
    return E_NONE;
}

// ---- accumulation: Σ+, Σ-, ALLΣ, LINΣ -----------------------------------------------------
CalcReal stat_accumulate(MatrixCell *block, const CalcReal &x, const CalcReal &y, int sign) {
    auto add = [&](int cell, const CalcReal &value) { stat_add_to_sum(block[cell].number, value, sign); };
    add(0, x);
    add(1, real_mul(x, x));
    add(2, y);
    add(3, real_mul(y, y));
    add(4, real_mul(x, y));
    add(5, real_from_int(1));
    if (!all_sums()) {
        set_flag(FLAG_STAT_NO_LOGF);
        set_flag(FLAG_STAT_NO_EXPF);
        set_flag(FLAG_STAT_NO_PWRF);
        return block[5].number;
    }
    const CalcReal zero = real_from_int(0);
    const bool y_positive = real_gt(y, zero);
    if (real_gt(x, zero)) {
        const CalcReal lx = real_ln(x);
        if (y_positive) {
            const CalcReal ly = real_ln(y);
            add(8, ly);
            add(9, real_mul(ly, ly));
            add(10, real_mul(lx, ly));
            add(11, real_mul(x, ly));
        } else {
            set_flag(FLAG_STAT_NO_EXPF);
            set_flag(FLAG_STAT_NO_PWRF);
        }
        add(6, lx);
        add(7, real_mul(lx, lx));
        add(12, real_mul(lx, y));
    } else {
        if (y_positive) {
            const CalcReal ly = real_ln(y);
            add(8, ly);
            add(9, real_mul(ly, ly));
            add(11, real_mul(x, ly));
        } else {
            set_flag(FLAG_STAT_NO_EXPF);
        }
        set_flag(FLAG_STAT_NO_LOGF);
        set_flag(FLAG_STAT_NO_PWRF);
    }
    return block[5].number;
}

namespace {

// The common core of Σ+ and Σ-: every check and the allocations come
// before the first change, so a failure leaves block, flags and stack alone.
ErrorCode stat_sigma_add(int sign) {
    RealMatrixValue *regs = nullptr;
    ErrorCode e = stat_check_block(&regs);
    if (e != E_NONE) return e;

    Value *x_value = stack_x();
    RealMatrixValue *points = val_as_real_matrix(x_value);
    const RealValue *x_real = val_as_real(x_value);
    CalcReal y = real_from_int(0);
    if (points != nullptr) {
        if (points->columns != 2) return E_DIMENSION_ERROR;
        if (val_matrix_has_strings(points)) return E_ALPHA_DATA_IS_INVALID;
    } else if (x_real == nullptr) {
        return E_INVALID_TYPE;   // the dispatcher lets only reals and real matrices through
    } else if (stack_top_index() >= 1) {
        Value *y_value = stack_y();
        if (val_as_string(y_value)) return E_ALPHA_DATA_IS_INVALID;
        const RealValue *y_real = val_as_real(y_value);
        if (y_real == nullptr) return E_INVALID_TYPE;
        y = y_real->x;
    }
    RealValue *result = val_new_real(real_from_int(0));
    if (result == nullptr) return E_INSUFFICIENT_MEMORY;
    // the block is written in place: it must not be seen through a shared body
    if (!val_unshare(regs)) {
        val_free(result);
        return E_INSUFFICIENT_MEMORY;
    }

    MatrixCell *block = regs->body->cells + sigma_block().start;
    if (points != nullptr) {
        const MatrixCell *cells = points->body->cells;
        for (int row = 0; row < points->rows; row++)
            result->x = stat_accumulate(block, cells[2 * row].number, cells[2 * row + 1].number, sign);
    } else {
        result->x = stat_accumulate(block, x_real->x, y, sign);
    }
    stack_unary_result(result);
    exec_pend_lift_disable(true);   // a number keyed in next replaces n
    return E_NONE;
}

}  // namespace

ErrorCode cmd_sigma_plus(CommandArg *) { return stat_sigma_add(1); }
ErrorCode cmd_sigma_minus(CommandArg *) { return stat_sigma_add(-1); }

// ---- fitting: the models, BEST, CORR, SLOPE, YINT ---------------------------------------------
namespace {

constexpr int MODEL_LINF = 0;
constexpr int MODEL_LOGF = 1;
constexpr int MODEL_EXPF = 2;
constexpr int MODEL_PWRF = 3;

ErrorCode select_model(int model) {
    for (int i = 0; i < 4; i++) flag_put(FLAG_STAT_LINF + i, i == model ? 1 : 0);
    return E_NONE;
}

// Per model: the cells of Σu, Σu², Σv, Σv², Σuv; whether u and v are logarithms.
struct ModelCells {
    int u, u2, v, v2, uv;
    bool u_log, v_log;
    int impossible_flag;   // -1 for LINF
};
constexpr ModelCells MODEL_CELLS[4] = {
    {0, 1, 2, 3, 4, false, false, -1},
    {6, 7, 2, 3, 12, true, false, FLAG_STAT_NO_LOGF},
    {0, 1, 8, 9, 11, false, true, FLAG_STAT_NO_EXPF},
    {6, 7, 8, 9, 10, true, true, FLAG_STAT_NO_PWRF},
};

bool fewer_than_two_points(const CalcReal &n) { return real_iszero(n) || real_int_eq(1, n); }

// Σab − Σa·Σb / n: the product first, then the division, then the subtraction.
CalcReal centred(const CalcReal &sum_ab, const CalcReal &sum_a, const CalcReal &sum_b, const CalcReal &n) {
    return real_sub(sum_ab, real_div(real_mul(sum_a, sum_b), n));
}

}  // namespace

int stat_model_index() {
    for (int i = 0; i < 4; i++)
        if (flag_is_set(FLAG_STAT_LINF + i)) return i;
    return -1;
}

ErrorCode stat_fit_setup(int model) {
    ErrorCode e = stat_load_sums();
    if (e != E_NONE) return e;
    if (model < MODEL_LINF || model > MODEL_PWRF) return E_INVALID_FORECAST_MODEL;
    const ModelCells &c = MODEL_CELLS[model];
    if (c.impossible_flag >= 0 && flag_is_set(c.impossible_flag)) return E_INVALID_FORECAST_MODEL;
    // Without the logarithmic sums in the block (LINΣ) cells 6-12 were not
    // loaded: a fit from them would come from stale numbers.
    if (c.impossible_flag >= 0 && !all_sums()) return E_INVALID_FORECAST_MODEL;
    FitSums.sum_u = StatSums[c.u];
    FitSums.sum_u2 = StatSums[c.u2];
    FitSums.sum_v = StatSums[c.v];
    FitSums.sum_v2 = StatSums[c.v2];
    FitSums.sum_uv = StatSums[c.uv];
    FitSums.n = StatSums[5];
    FitSums.u_log = c.u_log ? 1 : 0;
    FitSums.v_log = c.v_log ? 1 : 0;
    return E_NONE;
}

ErrorCode stat_fit_line() {
    const FitSumsRecord &f = FitSums;
    if (fewer_than_two_points(f.n)) return E_STAT_MATH_ERROR;
    const CalcReal sxy = centred(f.sum_uv, f.sum_u, f.sum_v, f.n);
    const CalcReal sxx = centred(f.sum_u2, f.sum_u, f.sum_u, f.n);
    if (real_iszero(sxx)) return E_STAT_MATH_ERROR;
    const CalcReal m = clamp_huge(real_div(sxy, sxx));
    const CalcReal b = clamp_huge(real_sub(real_div(f.sum_v, f.n), real_mul(m, real_div(f.sum_u, f.n))));
    // sums clamped at the largest value can meet as infinity minus infinity
    if (real_isnan(m) || real_isnan(b)) return E_STAT_MATH_ERROR;
    FitSums.slope = m;
    FitSums.intercept = b;
    return E_NONE;
}

ErrorCode stat_model_correlation(int model, CalcReal *r) {
    ErrorCode e = stat_fit_setup(model);
    if (e != E_NONE) return e;
    const FitSumsRecord &f = FitSums;
    if (fewer_than_two_points(f.n)) return E_STAT_MATH_ERROR;
    const CalcReal sxy = centred(f.sum_uv, f.sum_u, f.sum_v, f.n);
    const CalcReal sxx = centred(f.sum_u2, f.sum_u, f.sum_u, f.n);
    const CalcReal syy = centred(f.sum_v2, f.sum_v, f.sum_v, f.n);
    const CalcReal zero = real_from_int(0);
    if (!real_gt(sxx, zero) || !real_gt(syy, zero)) return E_STAT_MATH_ERROR;
    const CalcReal q = real_mul(sxx, syy);
    if (real_iszero(q)) return E_STAT_MATH_ERROR;
    CalcReal value = real_div(sxy, real_sqrt(q));
    if (real_isnan(value)) return E_STAT_MATH_ERROR;
    const CalcReal one = real_from_int(1);
    if (real_lt(value, real_neg(one))) value = real_neg(one);
    if (real_gt(value, one)) value = one;
    *r = value;
    return E_NONE;
}

namespace {

ErrorCode push_real(const CalcReal &x) {
    RealValue *v = val_new_real(x);
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

ErrorCode current_line() {
    ErrorCode e = stat_fit_setup(stat_model_index());
    if (e != E_NONE) return e;
    return stat_fit_line();
}

}  // namespace

// The model commands do not ask whether the data can take the model.
ErrorCode cmd_linf(CommandArg *) { return select_model(MODEL_LINF); }
ErrorCode cmd_logf(CommandArg *) { return select_model(MODEL_LOGF); }
ErrorCode cmd_expf(CommandArg *) { return select_model(MODEL_EXPF); }
ErrorCode cmd_pwrf(CommandArg *) { return select_model(MODEL_PWRF); }

// The model with the largest |r|; ties keep the earlier model.  With none
// usable LINF is selected and the first error answers.
ErrorCode cmd_best(CommandArg *) {
    CalcReal best = real_from_int(0);
    int chosen = -1;
    ErrorCode first_error = E_NONE;
    for (int model = MODEL_LINF; model <= MODEL_PWRF; model++) {
        CalcReal r;
        ErrorCode e = stat_model_correlation(model, &r);
        if (e != E_NONE) {
            if (first_error == E_NONE) first_error = e;
            continue;
        }
        const CalcReal magnitude = real_abs(r);
        if (real_gt(magnitude, best)) {
            best = magnitude;
            chosen = model;
        }
    }
    if (chosen < 0) {
        select_model(MODEL_LINF);
        return first_error;
    }
    select_model(chosen);
    return E_NONE;
}

ErrorCode cmd_corr(CommandArg *) {
    CalcReal r;
    ErrorCode e = stat_model_correlation(stat_model_index(), &r);
    if (e != E_NONE) return e;
    return push_real(r);
}

ErrorCode cmd_slope(CommandArg *) {
    ErrorCode e = current_line();
    if (e != E_NONE) return e;
    return push_real(FitSums.slope);
}

ErrorCode cmd_yint(CommandArg *) {
    ErrorCode e = current_line();
    if (e != E_NONE) return e;
    CalcReal b = FitSums.intercept;
    if (FitSums.v_log) b = clamp_huge(real_exp(b));
    return push_real(b);
}

// ---- forecasts: FCSTX, FCSTY ---------------------------------------------------------------------
namespace {

// x for a given y on the current line.
ErrorCode stat_fcstx_real(const CalcReal &y_in, CalcReal *x_out) {
    CalcReal y = y_in;
    if (FitSums.v_log) {
        if (!real_gt(y, real_from_int(0))) return E_INVALID_FORECAST_MODEL;
        y = real_ln(y);
    }
    if (real_iszero(FitSums.slope)) return E_STAT_MATH_ERROR;
    CalcReal x = real_div(real_sub(y, FitSums.intercept), FitSums.slope);
    if (FitSums.u_log) x = real_exp(x);
    if (real_isnan(x)) return E_STAT_MATH_ERROR;
    *x_out = clamp_huge(x);
    return E_NONE;
}

// y for a given x on the current line.
ErrorCode stat_fcsty_real(const CalcReal &x_in, CalcReal *y_out) {
    CalcReal x = x_in;
    if (FitSums.u_log) {
        if (!real_gt(x, real_from_int(0))) return E_INVALID_FORECAST_MODEL;
        x = real_ln(x);
    }
    CalcReal y = real_add(real_mul(FitSums.slope, x), FitSums.intercept);
    if (FitSums.v_log) y = real_exp(y);
    if (real_isnan(y)) return E_STAT_MATH_ERROR;
    *y_out = clamp_huge(y);
    return E_NONE;
}

ErrorCode forecast(ArithRealFn element) {
    ErrorCode e = current_line();
    if (e != E_NONE) return e;
    Value *x = stack_x();
    if (val_as_string(x)) return E_ALPHA_DATA_IS_INVALID;
    if (!val_as_real(x) && !val_as_real_matrix(x)) return E_INVALID_TYPE;
    Value *result = nullptr;
    e = arith_map_unary(x, &result, element, nullptr, false);
    if (e != E_NONE) return e;
    stack_unary_result(result);
    return E_NONE;
}

}  // namespace

ErrorCode cmd_fcstx(CommandArg *) { return forecast(stat_fcstx_real); }
ErrorCode cmd_fcsty(CommandArg *) { return forecast(stat_fcsty_real); }

// ---- summary statistics: SUM, MEAN, SDEV, WMEAN ------------------------------------------------------
namespace {

// Two results: pushed on the dynamic stack, replacing X and Y on four levels
// (the old X to LASTx).
ErrorCode two_results(const CalcReal &x, const CalcReal &y) {
    RealValue *xv = val_new_real(x);
    if (xv == nullptr) return E_INSUFFICIENT_MEMORY;
    RealValue *yv = val_new_real(y);
    if (yv == nullptr) {
        val_free(xv);
        return E_INSUFFICIENT_MEMORY;
    }
    if (flag_is_set(FLAG_DYNAMIC_STACK)) return stack_push_two(xv, yv);
    return stack_binary_result_two(xv, yv);
}

// The sample deviation from Σa², Σa and n (n of 2 or more).
ErrorCode sample_deviation(const CalcReal &sum_sq, const CalcReal &sum, const CalcReal &n, CalcReal *out) {
    const CalcReal v = real_div(centred(sum_sq, sum, sum, n), real_sub(n, real_from_int(1)));
    if (real_isnan(v) || real_lt(v, real_from_int(0))) return E_STAT_MATH_ERROR;
    *out = real_isinf(v) ? REAL_POS_HUGE : real_sqrt(v);
    return E_NONE;
}

}  // namespace

ErrorCode cmd_sum(CommandArg *) {
    ErrorCode e = stat_load_sums();
    if (e != E_NONE) return e;
    return two_results(StatSums[0], StatSums[2]);
}

ErrorCode cmd_mean(CommandArg *) {
    ErrorCode e = stat_load_sums();
    if (e != E_NONE) return e;
    const CalcReal &n = StatSums[5];
    if (real_iszero(n)) return E_STAT_MATH_ERROR;
    return two_results(clamp_huge(real_div(StatSums[0], n)), clamp_huge(real_div(StatSums[2], n)));
}

ErrorCode cmd_sdev(CommandArg *) {
    ErrorCode e = stat_load_sums();
    if (e != E_NONE) return e;
    const CalcReal &n = StatSums[5];
    if (fewer_than_two_points(n)) return E_STAT_MATH_ERROR;
    CalcReal sx, sy;
    e = sample_deviation(StatSums[1], StatSums[0], n, &sx);
    if (e != E_NONE) return e;
    e = sample_deviation(StatSums[3], StatSums[2], n, &sy);
    if (e != E_NONE) return e;
    return two_results(sx, sy);
}

ErrorCode cmd_wmean(CommandArg *) {
    ErrorCode e = stat_load_sums();
    if (e != E_NONE) return e;
    if (real_iszero(StatSums[2])) return E_STAT_MATH_ERROR;
    return push_real(clamp_huge(real_div(StatSums[4], StatSums[2])));
}
