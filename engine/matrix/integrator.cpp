/*
 * Computes a definite integral one function value at a time, keeping its whole state in G between
 * calls. integ_start reads the limits and accuracy, resets the sums and asks for the first point.
 * evaluate_at starts the integrand and returns; integ_step later takes the value from X, adds it
 * to the level's sum and asks for the next point. When a level is full, end_level refines the
 * estimate and either halves the step or lets finish push the result. G.phase keeps the order: 1
 * ready to start, 2 waiting for a value, 0 ended.
 */
#include "matrix/integrator.h"

#include <cstring>
#include <string>

#include "core/exec.h"
#include "core/rtn.h"
#include "display/disp_bitmap.h"
#include "display/print_lines.h"
#include "display/value_text.h"
#include "matrix/solve_state.h"
#include "matrix/solver.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/unit_arith.h"
#include "numbers/unit_expr.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace {

IntegratorState &G = solve_detail::integ;

// The count is tested after a level is complete, so at most 19 levels run. Level n adds 2^(n-1)
// points, so an integral that misses its accuracy ends after 2^19 - 1 = 524287 evaluations with
// its last estimate.
constexpr int INTEG_MAX_LEVEL = 20;

CalcReal num(int n) { return real_from_int(n); }

// The pointers are cleared as they are freed because integ_start and the end of the next
// integration free the same fields again.
void free_temporaries() {
    val_free(G.active_integrand);
    G.active_integrand = nullptr;
    val_free(G.saved_t);
    G.saved_t = nullptr;
    val_free(G.limit_unit);
    G.limit_unit = nullptr;
    val_free(G.integrand_unit);
    G.integrand_unit = nullptr;
}

ErrorCode resume(ErrorCode error) { return solve_resume(G.ret, error); }

// A limit variable's value: 6 missing, 1 a string, 4 any other non-number.
ErrorCode limit_value(const char *name, const Value **out) {
    bool in_scope = false;
    const Value *v = var_find(name, static_cast<int>(std::strlen(name)), &in_scope);
    if (v == nullptr) return E_NONEXISTENT;
    if (v->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    if (v->kind != VK_REAL && v->kind != VK_UNIT) return E_INVALID_TYPE;
    *out = v;
    return E_NONE;
}

bool list_integrand(const Value *v) { return v != nullptr && v->kind == VK_LIST; }

// Returns once the integrand is started; its value arrives later through integ_step. A failure to
// set up the argument goes back to the caller directly, while a failed start goes through resume
// with the return point in G.ret.
ErrorCode evaluate_at() {
    bool list = list_integrand(G.active_integrand);
    if (G.active_integrand == nullptr && G.active_program_len <= 0) return E_NONEXISTENT;
    int depth = G.start_depth;
    ErrorCode given = solve_give_argument(G.variable, G.variable_len, G.abscissa, G.limit_unit, &depth);
    if (given != E_NONE) return given;
    if (list) {
        ListValue *l = val_as_list(G.active_integrand);
        Value *const *items = l->body->items;
        StringValue *name = l->count >= 4 && items[0] != nullptr && items[0]->kind == VK_STRING
                                ? val_string(items[0]) : nullptr;
        if (name == nullptr) return resume(E_INVALID_TYPE);
        solve_restore_stack_depth(G.start_depth);
        // The list's body is the integrator's own (see integ_start): its
        // fourth slot may keep what the solver caches between points.
        ErrorCode err = solve_start(RTN_MARKER_INTEG, val_get_string_chars(name), name->length, items[1], items[2],
                                    &l->body->items[3]);
        // After integ_abort (phase 0) the integration has ended already.
        if (err != E_NONE && err != E_RUN && G.phase != 0) return resume(err);
        return err;
    }
    bool marker_failed = false;
    ErrorCode err = solve_run_function(G.active_integrand, G.active_program, G.active_program_len, depth,
                                       RTN_MARKER_INTEG, &marker_failed);
    return marker_failed ? resume(err) : err;
}

// The next point of the level: u mapped through v = (3u - u^3) / 2 onto the
// interval, with the weight 1 - u^2 of dx.
ErrorCode evaluate_point() {
    // v is u + (1 - u^2) u / 2. For u = -0.5 the weight is 0.75 and v = -0.6875; on the interval 0
    // to 8 the abscissa is (-5.5 + 8) / 2 = 1.25.
    G.weight = num(1) - G.u * G.u;
    CalcReal v = G.u + G.weight * G.u / num(2);
    G.abscissa = (v * G.width + G.width) / num(2) + G.lower;
    return evaluate_at();
}

ErrorCode begin_level() {
    // A level starts half a step inside -1, so it visits just the midpoints of the grid before it:
    // u = 0 with step 2, then -0.5 and 0.5 with step 1, then -0.75, -0.25, 0.25 and 0.75.
    G.u = G.step / num(2) - num(1);
    G.sum = num(0);
    G.done_points = 0;
    return evaluate_point();
}

ErrorCode finish() {
    uint8_t trace = flag_byte(FLAG_PRINT_TRACE);
    G.phase = 0;
    solve_restore_stack_depth(G.start_depth);
    // dx/du is 0.75 * width * (1 - u^2). The last factor is already in the sum as the weight, so
    // the constant part is applied here. G.sum must hold the extrapolated value by now, not the
    // raw sum of a level.
    CalcReal integral = G.sum * G.width * real_from_string("0.75");
    std::string unit;
    const UnitValue *lu = val_as_unit(G.limit_unit);
    const UnitValue *iu = val_as_unit(G.integrand_unit);
    if (lu != nullptr || iu != nullptr) {
        // The unit of the result is limit unit times integrand unit, with 1 for a plain number:
        // limits in m and values in N give "m*N". If the text cannot be normalized, the unit is
        // left empty.
        std::string product = lu != nullptr ? std::string(lu->text, static_cast<size_t>(lu->length)) : "1";
        product += '*';
        product += iu != nullptr ? std::string(iu->text, static_cast<size_t>(iu->length)) : "1";
        if (!unit_normalize_text(product.data(), static_cast<int32_t>(product.size()), &unit)) unit.clear();
    }
    Value *x = val_new_unit(integral, unit.data(), static_cast<int>(unit.size()));
    Value *y = val_new_unit(G.change, unit.data(), static_cast<int>(unit.size()));
    free_temporaries();
    if (x == nullptr || y == nullptr) {
        val_free(x);
        val_free(y);
        return E_INSUFFICIENT_MEMORY;
    }
    flag_clear(FLAG_PRINT_TRACE);
    ErrorCode err = stack_push_two(x, y);
    // The trace flag is put back before the error test, so a failed push restores it too.
    flag_put(FLAG_PRINT_TRACE, trace);
    if (err != E_NONE) return E_INSUFFICIENT_MEMORY;
    if (G.ret.flag == 0) {
        char line[64];
        line[0] = 3;   // the integral sign
        line[1] = '=';
        int n = 2 + disp_format_value(stack_x(), line + 2, static_cast<int>(sizeof line) - 2, 12);
        disp_show_message(0, line, n, false);
        if ((flag_is_set(FLAG_PRINT_TRACE) || flag_is_set(FLAG_PRINT_STACK)) && flag_is_set(FLAG_PRINTER))
            print_label_value(line, 2, line + 2, n - 2);
    }
    return resume(E_NONE);
}

// The level is complete: its trapezoid estimate, and from the fourth level
// on the Romberg extrapolation of the last five estimates.
ErrorCode end_level() {
    if (G.estimates < 0 || G.estimates > 5) return E_INTERNAL_ERROR;
    // Halving the spacing keeps the old points, so the new estimate is (old + step * sum) / 2. At
    // level 1 the step is 2 and the old estimate 0, which leaves the single weighted value at u =
    // 0.
    G.trapezoid = (G.trapezoid + G.step * G.sum) / num(2);
    G.estimate[G.estimates++] = G.trapezoid;
    if (G.level >= 4) {
        for (int i = 0; i < 5; i++) G.work[i] = G.estimate[i];
        G.sum = G.estimate[4];
        CalcReal p = num(1);
        int o = 4;
        for (int j = 1; j <= 4; j++) {
            p = p / num(4);
            // work holds scaled differences of neighbouring estimates. In the first pass p is 1/4
            // and the correction is a third of the last difference: estimates 1.00 and 1.03 give
            // work[3] = 0.04 and a sum of 1.03 + 0.01 = 1.04. Later passes shrink p to 1/16, 1/64
            // and 1/256.
            for (int i = 0; i <= 4 - j; i++) G.work[i] = (G.work[i + 1] - num(4) * p * G.work[i]) / (num(1) - p);
            o--;
            G.sum = G.sum + p * G.work[o];
        }
        CalcReal r = G.sum * G.width * real_from_string("0.75");
        G.change = real_abs(G.result - r);
        G.result = r;
        // At level 4 the previous result is still 0, so the change equals |r| and an accuracy
        // below 1 passes only if r is 0. The test includes equality so that a zero integral can
        // end with accuracy 0.
        if (real_le(G.change, G.acc * real_abs(r))) return finish();
        // The oldest estimate drops out and the next level fills slot 4 again, so the window stays
        // at five.
        for (int i = 0; i < 4; i++) G.estimate[i] = G.estimate[i + 1];
        G.estimates = 4;
    }
    G.points *= 2;
    G.step = G.step / num(2);
    if (++G.level >= INTEG_MAX_LEVEL) return finish();
    return begin_level();
}

}  // namespace

void integ_set_variable(const char *name, int length) {
    if (length < 0) length = 0;
    if (length > 7) length = 7;
    std::memcpy(G.variable, name, static_cast<size_t>(length));
    G.variable_len = length;
}

void integ_get_variable(char *name, int *length) {
    std::memcpy(name, G.variable, static_cast<size_t>(G.variable_len));
    *length = G.variable_len;
}

ErrorCode integ_set_equation(const Value *equation) {
    val_free(G.chosen_equation);
    G.chosen_equation = val_duplicate(equation);
    return G.chosen_equation != nullptr ? E_NONE : E_INSUFFICIENT_MEMORY;
}

void integ_get_function(char *name, int *length, Value **equation) {
    std::memcpy(name, G.chosen_program, static_cast<size_t>(G.chosen_program_len));
    *length = G.chosen_program_len;
    *equation = G.chosen_equation != nullptr ? val_duplicate(G.chosen_equation) : nullptr;
}

bool integ_is_active() {
    const SolveReturnPoint &r = solve_detail::solver.ret;
    return rtn_integrator_active() || (rtn_solver_active() && r.dir == 0 && r.program == RTN_MARKER_INTEG);
}

// The list belongs to this function from the call on: the error returns before it is stored in
// G.active_integrand free it, and after that G owns it.
ErrorCode integ_start(int marker, const char *name, int length, Value *list) {
    if (integ_is_active()) {
        val_free(list);
        return E_INTEG_INTEG;
    }
    const Value *llim = nullptr, *ulim = nullptr;
    ErrorCode err = limit_value("LLIM", &llim);
    if (err == E_NONE) err = limit_value("ULIM", &ulim);
    if (err == E_NONE) {
        val_number_of(llim, &G.llim);
        // The upper limit is expressed in the unit of the lower one, so that the width is a plain
        // difference and G.limit_unit can stand for both.
        err = unit_convert(llim, ulim, &G.ulim);
    }
    // Only the plot integrates without a variable: a program of the stack.
    const bool of_stack = length == 0 && marker == RTN_MARKER_PLOT && list == nullptr && G.chosen_equation == nullptr;
    if (err == E_NONE && ((length < 1 && !of_stack) || length > 7)) err = E_INVALID_TYPE;
    if (err != E_NONE) {
        val_free(list);
        return err;
    }
    val_free(G.limit_unit);
    G.limit_unit = nullptr;
    if (llim->kind == VK_UNIT && (G.limit_unit = val_duplicate(llim)) == nullptr) {
        val_free(list);
        return E_INSUFFICIENT_MEMORY;
    }
    val_free(G.integrand_unit);
    G.integrand_unit = nullptr;
    // Without ACC, or with a negative one, the accuracy is 0: the integration then runs until two
    // results agree exactly or the levels run out.
    G.acc = num(0);
    bool in_scope = false;
    if (const Value *acc = var_find("ACC", 3, &in_scope)) {
        if (acc->kind == VK_STRING || acc->kind != VK_REAL) {
            val_free(list);
            return acc->kind == VK_STRING ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
        }
        G.acc = val_real(acc)->x;
        if (real_lt(G.acc, num(0))) G.acc = num(0);
    }
    // The solver gets a writable pointer to the fourth slot, so a body still shared with another
    // value must be separated first.
    if (list != nullptr && list->kind == VK_LIST && !val_unshare(list)) {
        val_free(list);
        return E_INSUFFICIENT_MEMORY;
    }
    solve_begin_record(integ_record_head(), name, length, marker, &G.ret, &G.start_depth);
    val_free(G.active_integrand);
    G.active_integrand = list;
    if (list == nullptr && G.chosen_equation != nullptr) {
        G.active_integrand = val_duplicate(G.chosen_equation);
        if (G.active_integrand == nullptr) return E_INSUFFICIENT_MEMORY;
    }
    G.lower = G.llim;
    G.width = G.ulim - G.llim;
    G.step = num(2);
    G.trapezoid = num(0);
    G.points = 1;
    G.level = 1;
    G.phase = 1;
    // The trapezoid estimate for spacing 2 uses just the two ends, where the weight is 0. It is
    // therefore known without an evaluation, and four levels are enough to fill the five slots.
    G.estimate[0] = num(0);
    G.estimates = 1;
    G.result = num(0);
    G.change = num(0);
    G.ret.flag = rtn_clear_stop_level() ? 0 : exec_program_running();
    if (G.ret.flag == 0) disp_show_message(0, "Integrating", 11, false);
    return integ_step(false);
}

ErrorCode integ_step(bool stop) {
    // Clearing the flag makes finish show the result as if no program were waiting for it.
    if (stop) G.ret.flag = 0;
    if (G.phase == 1) {
        G.phase = 2;
        return begin_level();
    }
    if (G.phase != 2) return E_INTERNAL_ERROR;
    if (stack_top_index() < 0 || stack_x() == nullptr) return E_TOO_FEW_ARGUMENTS;
    const Value *x = stack_x();
    if (x->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    if (x->kind != VK_REAL && x->kind != VK_UNIT) return E_INVALID_TYPE;
    CalcReal value;
    if (G.integrand_unit != nullptr) {
        ErrorCode err = unit_convert(G.integrand_unit, x, &value);
        if (err != E_NONE) return err;
    } else {
        // The first value, plain number or unit, fixes the unit for the whole integration; later
        // values are converted to it before they are added.
        G.integrand_unit = val_duplicate(x);
        if (G.integrand_unit == nullptr) return E_INSUFFICIENT_MEMORY;
        val_number_of(x, &value);
    }
    G.sum = G.sum + G.weight * value;
    solve_restore_t(G.saved_t);
    G.u = G.u + G.step;
    if (++G.done_points < G.points) return evaluate_point();
    return end_level();
}

ErrorCode integ_abort(ErrorCode error) {
    // The phase is cleared first: evaluate_at may still be waiting for its solve_start to return,
    // and it must not resume a second time.
    G.phase = 0;
    solve_restore_stack_depth(G.start_depth);
    free_temporaries();
    return resume(error);
}
