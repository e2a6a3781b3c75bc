// The numeric solver: a bracketing search (secant steps, bisection and
// Ridders' method) run as a state machine across the re-entries of the
// function it solves, and the direct path through an isolated equation.
//
// Map of this file:
//   constants and real helpers    end messages, comparisons, midpoints
//   function values and progress  reading the function's value, the progress rows
//   the search                    ends, bracket, next point, retries, Ridders steps
//   evaluation and the end        starting the function at a point, the results
//   the guesses                   the interval from the guesses, a restart
//   direct solving                an isolated equation run once, its fall-back
//   entry points                  stack depth, arguments, running the function,
//                                 resume, start, steps

#include "matrix/solver.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "commands/program_control.h"
#include "core/command_arg.h"
#include "core/exec.h"
#include "core/program.h"
#include "core/rtn.h"
#include "equations/eqn_data.h"
#include "memory/directory.h"
#include "display/disp_bitmap.h"
#include "display/print_lines.h"
#include "display/value_text.h"
#include "equations/eqn_data.h"
#include "matrix/integrator.h"
#include "matrix/solve_state.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/unit_arith.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_chars.h"

namespace {

SolverState &S = solve_detail::solver;

// ---- constants and real helpers -----------------------------------------------------------------
// By SolveEnd: a root has no message.
const char *const finish_messages[SOLVE_END_CONSTANT + 1] = {"", "Sign Reversal", "Extremum", "Bad Guess(es)",
                                                             "Constant?"};

const CalcReal &zero() {
    static const CalcReal z = real_from_int(0);
    return z;
}
CalcReal num(const char *text) { return real_from_string(text); }
bool positive(const CalcReal &a) { return real_gt(a, zero()); }
bool negative(const CalcReal &a) { return real_lt(a, zero()); }
bool opposite(const CalcReal &a, const CalcReal &b) {
    return (positive(a) && negative(b)) || (negative(a) && positive(b));
}
bool infinite(const CalcReal &a) { return real_isinf(a) != 0; }
CalcReal half_sum(const CalcReal &a, const CalcReal &b) { return (a + b) / real_from_int(2); }
bool is_huge(const CalcReal &a) { return real_eq(a, REAL_POS_HUGE); }

ErrorCode finish(SolveEnd code);
ErrorCode evaluate_at(SolvePoint point, SolverStateCode next);

// ---- function values and progress ---------------------------------------------------------------
// The function's value: a real, a temperature as it stands, any other unit
// value in base units.  False for anything else (a failed evaluation).
bool read_function_value(Value *x, CalcReal *f) {
    if (x == nullptr) return false;
    if (x->kind == VK_REAL) {
        *f = val_real(x)->x;
        return true;
    }
    const UnitValue *u = val_as_unit(x);
    if (u == nullptr) return false;
    if (u->length == 2 && u->text[0] == CHAR_DEGREE && (u->text[1] == 'C' || u->text[1] == 'F')) {
        *f = u->x;
        return true;
    }
    CalcReal number, factor;
    std::string base;
    if (!unit_split_value(u, &number, &base, &factor)) return false;
    *f = number * factor;
    return !infinite(*f) && !real_isnan(*f);
}

// One progress row: the point in ALL mode, at most 12 digits, and in the
// last column the sign of its value ('?' for a failed evaluation).
void progress_row(int row, const CalcReal &x, bool unknown, const CalcReal &f) {
    char line[64];
    int width = disp_screen().cols;
    if (width > static_cast<int>(sizeof line)) width = static_cast<int>(sizeof line);
    uint8_t f40 = flag_byte(FLAG_FIX_OR_ALL), f41 = flag_byte(FLAG_ENG_OR_ALL);
    flag_set(FLAG_FIX_OR_ALL); flag_set(FLAG_ENG_OR_ALL);
    RealValue v{};
    v.kind = VK_REAL;
    v.x = x;
    int n = disp_format_value(&v, line, width - 1, 12);
    flag_put(FLAG_FIX_OR_ALL, f40);
    flag_put(FLAG_ENG_OR_ALL, f41);
    while (n < width - 1) line[n++] = ' ';
    line[width - 1] = unknown ? '?' : positive(f) ? '+' : '-';
    disp_show_message(row, line, width, row == 1);
}

void show_progress(bool failed, const CalcReal &old_f) {
    uint32_t now = static_cast<uint32_t>(disp_clock_fn());
    uint32_t last = static_cast<uint32_t>(S.last_progress_ms);
    if (now < last) last = 0;
    if (now - last < 250) {
        S.last_progress_ms = static_cast<int32_t>(last);
        return;
    }
    S.last_progress_ms = static_cast<int32_t>(now);
    progress_row(0, S.cur_x, failed, S.cur_f);
    progress_row(1, S.prev_x, is_huge(old_f), old_f);
}

// ---- the search ---------------------------------------------------------------------------------
ErrorCode resume(ErrorCode error) { return solve_resume(S.ret, error); }

void order_ends() {
    if (real_lt(S.x2, S.x1)) {
        std::swap(S.x1, S.x2);
        std::swap(S.f1, S.f2);
    }
}

ErrorCode restart() {
    if (S.restart_window < 0) {
        S.x1 = zero();
        S.x2 = real_from_int(1);
        S.restart_window = 0;
    } else {
        S.x1 = S.restart_x;
        S.x2 = S.restart_x * num("1.000001");
        if (infinite(S.x2)) S.x2 = S.restart_x * num("0.999999");
        if (real_lt(S.x2, S.x1)) std::swap(S.x1, S.x2);
        S.restart_window = -10;
    }
    return evaluate_at(SOLVE_POINT_X1, SOLVE_STATE_FIRST_GUESS);
}

void track_bracket() {
    CalcReal d = S.f2 - S.f1;
    if (real_eq(d, zero()) || real_isnan(d)) {
        S.prev_diff = REAL_NAN;
        return;
    }
    if (real_isnan(S.prev_diff) || real_signbit(d) != real_signbit(S.prev_diff) ||
        real_lt(real_abs(d), real_abs(S.prev_diff)))
        S.reversal_count = 0;
    else
        S.reversal_count++;
    S.prev_diff = d;
}

// The midpoint of a bracket, or the end when it is not strictly inside.
ErrorCode midpoint_or_finish() {
    S.x3 = half_sum(S.x1, S.x2);
    if (!real_gt(S.x3, S.x1) || !real_lt(S.x3, S.x2)) {
        S.which = SOLVE_POINT_CHOOSE;
        return finish(SOLVE_END_UNDECIDED);
    }
    return evaluate_at(SOLVE_POINT_X3, SOLVE_STATE_MIDPOINT);
}

// The next point after the interval changed.
ErrorCode decide() {
    // 1. Equal values at both ends.
    if (real_eq(S.f1, S.f2)) return finish(SOLVE_END_EXTREMUM);
    // 2. A bracket: narrow it from its midpoint.
    if (opposite(S.f1, S.f2)) return midpoint_or_finish();
    // 3. One side of zero: a secant step.
    CalcReal width = S.x2 - S.x1;
    CalcReal s = (S.f2 - S.f1) / width;
    // 3.1. An infinite slope: bisect.
    if (infinite(s)) {
        S.x3 = half_sum(S.x1, S.x2);
        if (real_eq(S.x3, S.x1) || real_eq(S.x3, S.x2)) return finish(SOLVE_END_UNDECIDED);
        return evaluate_at(SOLVE_POINT_X3, SOLVE_STATE_STEP);
    }
    // 3.2. Where the secant meets zero.
    if (real_eq(s, zero()))
        S.x3 = S.x1 - S.f1 * width / (S.f2 - S.f1);
    else
        S.x3 = S.x1 - S.f1 / s;
    // 3.3. Out of range: start again near the guesses while that is allowed.
    if (infinite(S.x3) || real_isnan(S.x3)) return S.restart_window != 0 ? restart() : finish(SOLVE_END_EXTREMUM);
    // 3.4. The step lands on an end: a little beyond it when the slope is
    // steep, else that end is the answer.
    const CalcReal steep = num("1E50");
    if (real_eq(S.x3, S.x1)) {
        if (real_gt(real_abs(s), steep)) {
            S.x3 = S.x1 - width / real_from_int(100);
            return evaluate_at(SOLVE_POINT_X3, SOLVE_STATE_STEP);
        }
        S.which = SOLVE_POINT_X1;
        S.cur_f = S.f1;
        return finish(SOLVE_END_UNDECIDED);
    }
    if (real_eq(S.x3, S.x2)) {
        if (real_gt(real_abs(s), steep)) {
            S.x3 = S.x2 + width / real_from_int(100);
            return evaluate_at(SOLVE_POINT_X3, SOLVE_STATE_STEP);
        }
        S.which = SOLVE_POINT_X2;
        S.cur_f = S.f2;
        return finish(SOLVE_END_UNDECIDED);
    }
    // 3.5. The step is limited: at most 100 widths outside the interval,
    // at least a tenth of it away from the ends inside.
    const CalcReal hundred = real_from_int(100);
    if (real_lt(S.x3, S.x1)) {
        CalcReal lo = S.x1 - hundred * width;
        if (real_lt(S.x3, lo)) S.x3 = lo;
    } else if (real_gt(S.x3, S.x2)) {
        CalcReal hi = S.x2 + hundred * width;
        if (real_gt(S.x3, hi)) S.x3 = hi;
    } else {
        CalcReal l = width / real_from_int(10);
        if (real_lt(S.x3, S.x1 + l)) S.x3 = S.x1 + l;
        if (real_gt(S.x3, S.x2 - l)) S.x3 = S.x2 - l;
    }
    return evaluate_at(SOLVE_POINT_X3, SOLVE_STATE_STEP);
}

// Both ends give one value: one end moves outward, the sides taking turns.
ErrorCode expand_outward() {
    CalcReal span = real_from_int(100) * (S.x2 - S.x1);
    CalcReal w = S.toggle ? S.x2 + span : S.x1 - span;
    if (infinite(w) || real_isnan(w)) return S.restart_window != 0 ? restart() : finish(SOLVE_END_CONSTANT);
    SolvePoint end = S.toggle ? SOLVE_POINT_X2 : SOLVE_POINT_X1;
    if (S.toggle)
        S.x2 = w;
    else
        S.x1 = w;
    S.toggle = !S.toggle;
    return evaluate_at(end, SOLVE_STATE_END);
}

// x3 evaluated to f after a secant step or a bisection: it replaces an end.
ErrorCode update_interval(const CalcReal &f) {
    bool above = positive(S.f1) && positive(S.f2);
    // 1, 2. Both ends on one side of zero.
    if (above || (negative(S.f1) && negative(S.f2))) {
        // Both ends on one side of zero: below it the values are mirrored,
        // so that the end farther from zero is the larger one either way.
        CalcReal m = above ? f : real_neg(f);
        CalcReal m1 = above ? S.f1 : real_neg(S.f1), m2 = above ? S.f2 : real_neg(S.f2);
        if (positive(m)) {
            if (real_gt(m, S.best_f)) S.stall_count++;
            else S.stall_count = 0;
            if (S.stall_count > 30) {
                S.which = SOLVE_POINT_CHOOSE;
                return finish(SOLVE_END_EXTREMUM);
            }
        }
        // No better than the end it would replace: bisect instead, once.
        bool first = real_gt(m1, m2);
        if (!real_lt(m, first ? m1 : m2) && S.state == SOLVE_STATE_STEP) {
            S.x3 = half_sum(S.x1, S.x2);
            return evaluate_at(SOLVE_POINT_X3, SOLVE_STATE_BISECTION);
        }
        if (first) { S.x1 = S.x3; S.f1 = f; }
        else { S.x2 = S.x3; S.f2 = f; }
    } else if ((positive(S.f1) && positive(f)) || (negative(S.f1) && negative(f))) {
        // 3. A bracket: x3 replaces the end of its sign.
        S.x1 = S.x3;
        S.f1 = f;
    } else {
        S.x2 = S.x3;
        S.f2 = f;
    }
    // 4. The ends in order, the bracket tracked, then the next point.
    order_ends();
    track_bracket();
    return decide();
}

// x3 failed after a secant step or a bisection: a point nearer the interval
// (outside it), or halfway to an end and the mirror point in turn (inside).
ErrorCode retry() {
    if (real_gt(S.x3, S.x2)) {
        S.x3 = half_sum(S.x2, S.x3);
        if (real_eq(S.x3, S.x2)) return finish(SOLVE_END_EXTREMUM);
    } else if (real_lt(S.x3, S.x1)) {
        S.x3 = half_sum(S.x1, S.x3);
        if (real_eq(S.x3, S.x1)) return finish(SOLVE_END_EXTREMUM);
    } else {
        if (S.toggle) {
            CalcReal before = S.x3;
            CalcReal end = real_gt(S.x3, half_sum(S.x1, S.x2)) ? S.x2 : S.x1;
            S.x3 = half_sum(S.x3, end);
            if (real_eq(S.x3, before)) return finish(SOLVE_END_SIGN_REVERSAL);
        } else {
            S.x3 = S.x1 + S.x2 - S.x3;
        }
        S.toggle = !S.toggle;
        if (real_eq(S.x3, S.x1) || real_eq(S.x3, S.x2)) return finish(SOLVE_END_SIGN_REVERSAL);
    }
    return evaluate_at(SOLVE_POINT_X3, SOLVE_STATE_STEP);
}

// The bracket's midpoint x3 evaluated to f: the Ridders point from it.
ErrorCode ridders(const CalcReal &f) {
    CalcReal s = real_sqrt(f * f - S.f1 * S.f2);
    if (real_eq(s, zero()) || real_isnan(s)) {
        S.which = SOLVE_POINT_CHOOSE;
        return finish(SOLVE_END_UNDECIDED);
    }
    S.mid_x = S.x3;
    S.mid_f = f;
    if (real_lt(S.f1, S.f2)) s = real_neg(s);
    CalcReal x4 = S.x3 + (S.x3 - S.x1) * (f / s);
    if (real_eq(x4, S.x1) || real_eq(x4, S.x2) || real_isnan(x4)) {
        S.which = SOLVE_POINT_CHOOSE;
        return finish(SOLVE_END_UNDECIDED);
    }
    S.x3 = x4;
    return evaluate_at(SOLVE_POINT_X3, SOLVE_STATE_RIDDERS);
}

// The Ridders point x3 evaluated to f: the smaller bracket it gives.
ErrorCode narrow(const CalcReal &f) {
    if (opposite(f, S.mid_f)) {
        if (real_gt(S.x3, S.mid_x)) {
            S.x1 = S.mid_x; S.f1 = S.mid_f;
            S.x2 = S.x3; S.f2 = f;
        } else {
            S.x1 = S.x3; S.f1 = f;
            S.x2 = S.mid_x; S.f2 = S.mid_f;
        }
    } else if (opposite(f, S.f1)) {
        S.x2 = S.x3;
        S.f2 = f;
    } else {
        S.x1 = S.x3;
        S.f1 = f;
    }
    track_bracket();
    return midpoint_or_finish();
}

// ---- evaluation and the end ---------------------------------------------------------------------
// Starts the function at one of the three points; its return to the marker
// goes on in state next.
ErrorCode evaluate_at(SolvePoint point, SolverStateCode next) {
    // 1. A function to run.
    if (S.active_equation == nullptr && S.active_program_len <= 0) return E_NONEXISTENT;
    // 2. The point, remembered for the progress display.
    CalcReal x = point == SOLVE_POINT_X1 ? S.x1 : point == SOLVE_POINT_X2 ? S.x2 : S.x3;
    S.prev_x = S.cur_x;
    S.cur_x = x;
    // 3, 6. The argument into the variable, or onto the stack.
    int depth = S.start_depth;
    ErrorCode err = solve_give_argument(S.variable, S.variable_len, x, S.guess_unit, &depth);
    if (err != E_NONE) return err;
    // 4. Where the return goes on.
    S.which = point;
    S.state = next;
    // 5, 7. The function started under the marker frame.
    bool marker_failed = false;
    err = solve_run_function(S.active_equation, S.active_program, S.active_program_len, depth, RTN_MARKER_SOLVER,
                             &marker_failed);
    return marker_failed ? resume(err) : err;
}

// Pushes result, other, f_end and the code as X, Y, Z and T.
ErrorCode push_results(Value *result, const CalcReal &other, const CalcReal &f_end, SolveEnd code) {
    bool dynamic = flag_is_set(FLAG_DYNAMIC_STACK);
    Value *y = val_new_real(other);
    Value *z = val_new_real(f_end);
    Value *t = val_new_real(real_from_int(code));
    if (result == nullptr || y == nullptr || z == nullptr || t == nullptr || (dynamic && !stack_ensure_room(4))) {
        val_free(result);
        val_free(y);
        val_free(z);
        val_free(t);
        return E_INSUFFICIENT_MEMORY;
    }
    stack_set_four_levels(result, y, z, t);
    return E_NONE;
}

ErrorCode finish(SolveEnd code) {
    CalcReal f_end = S.cur_f;
    // 1. A collapsed bracket is a root unless it kept growing in value.
    if (code == SOLVE_END_UNDECIDED)
        code = real_isnan(S.prev_diff) || S.reversal_count < 3 ? SOLVE_END_ROOT : SOLVE_END_SIGN_REVERSAL;
    // 2. The point to report: the end of smaller value, or the last point
    // when smaller still.
    if (S.which == SOLVE_POINT_CHOOSE) {
        bool first = real_lt(real_abs(S.f1), real_abs(S.f2));
        S.which = first ? SOLVE_POINT_X1 : SOLVE_POINT_X2;
        f_end = first ? S.f1 : S.f2;
        if (real_lt(real_abs(S.cur_f), real_abs(f_end))) {
            S.which = SOLVE_POINT_X3;
            S.x3 = S.cur_x;
            f_end = S.cur_f;
        }
    }
    // 3. The root and the other best point.
    CalcReal root = S.which == SOLVE_POINT_X1 ? S.x1 : S.which == SOLVE_POINT_X2 ? S.x2 : S.x3;
    CalcReal other;
    // The best values start at the largest real, not at infinity: a solve
    // that never improved on it (a root at the first guess, two bad guesses)
    // reports the starting 0 of best_x or second_x.
    if (infinite(S.best_f)) other = root;
    else if (real_gt(S.best_f, real_abs(f_end))) other = S.best_x;
    else if (infinite(S.second_f)) other = S.best_x;
    else other = S.second_x;
    // 4. The solve is over.
    S.state = SOLVE_STATE_IDLE;
    val_free(S.active_equation);
    S.active_equation = nullptr;
    val_free(S.saved_t);
    S.saved_t = nullptr;
    solve_restore_stack_depth(S.start_depth);

    // 5. The root in the first guess's unit, stored in the variable.
    Value *stored;
    if (UnitValue *u = val_as_unit(S.guess_unit)) {
        u->x = root;
        stored = u;
        S.guess_unit = nullptr;
    } else {
        stored = val_new_real(root);
    }
    if (stored == nullptr) return E_INSUFFICIENT_MEMORY;
    // A function of the stack has no variable to keep the root.
    Value *pushed = S.variable_len > 0 ? val_duplicate(stored) : stored;
    ErrorCode err = S.variable_len > 0 ? var_store(S.variable, S.variable_len, stored, false, false) : E_NONE;
    if (err != E_NONE) {
        val_free(stored);
        val_free(pushed);
        return err;
    }
    // 6, 7. X, Y, Z and T.
    err = push_results(pushed, other, f_end, code);
    if (err != E_NONE) return err;
    // 8. Shown from the keyboard, printed when printing is on.
    bool printing = (flag_is_set(FLAG_PRINT_TRACE) || flag_is_set(FLAG_PRINT_STACK)) && flag_is_set(FLAG_PRINTER);
    const char *message = finish_messages[code];
    int message_length = static_cast<int>(std::strlen(message));
    if (S.ret.flag == 0) {
        CommandArg name;
        name.kind = AK_NAME;
        name.length = static_cast<uint8_t>(S.variable_len);
        std::memcpy(name.payload.text, S.variable, static_cast<size_t>(S.variable_len));
        view_show_value(&name, printing);
        if (code != SOLVE_END_ROOT) disp_show_message(1, message, message_length, false);
    } else if (printing) {
        char label[8], value[64];
        std::memcpy(label, S.variable, static_cast<size_t>(S.variable_len));
        label[S.variable_len] = '=';
        int n = disp_format_value(stack_x(), value, static_cast<int>(sizeof value), 12);
        print_label_value(label, S.variable_len + 1, value, n);
    }
    if (printing && code != SOLVE_END_ROOT) print_text_wrapped(message, message_length, true);
    // 9. Back to the starter.
    return resume(E_NONE);
}

// ---- the guesses --------------------------------------------------------------------------------
ErrorCode init_guesses(const Value *g1, const Value *g2, bool restart = false) {
    // 1, 2. The interval from the guesses, 0 and 1 without one.
    val_free(S.guess_unit);
    S.guess_unit = nullptr;
    if (g1 == nullptr) {
        S.x1 = zero();
        S.x2 = real_from_int(1);
    } else {
        if (g1->kind == VK_STRING || (g2 != nullptr && g2->kind == VK_STRING)) return E_ALPHA_DATA_IS_INVALID;
        auto numeric = [](const Value *g) { return g->kind == VK_REAL || g->kind == VK_UNIT; };
        if (!numeric(g1) || (g2 != nullptr && !numeric(g2))) return E_INVALID_TYPE;
        val_number_of(g1, &S.x1);
        // A second guess in other units is converted; one that does not
        // convert is dropped and the first guess is used alone.
        if (g2 == nullptr || unit_convert(g1, g2, &S.x2) != E_NONE) S.x2 = S.x1;
        if (g1->kind == VK_UNIT) {
            S.guess_unit = val_duplicate(g1);
            if (S.guess_unit == nullptr) return E_INSUFFICIENT_MEMORY;
        }
    }
    // 3. The solve works on its own copy: a new EQNSLV during the solve does
    // not change the function under it.
    val_free(S.active_equation);
    S.active_equation = nullptr;
    if (S.chosen_equation != nullptr && (S.active_equation = val_duplicate(S.chosen_equation)) == nullptr)
        return E_INSUFFICIENT_MEMORY;
    // 4. Equal guesses are pulled apart, and a restart is allowed only near
    // guesses of the user's.
    if (real_eq(S.x1, S.x2)) {
        if (real_eq(S.x1, zero())) {
            S.x2 = real_from_int(1);
            S.restart_window = 0;
        } else {
            CalcReal x = S.x1;
            S.x2 = x * num("1.000001");
            if (infinite(S.x2)) S.x2 = x * num("0.999999");
            S.restart_window = -10;
        }
    } else {
        S.restart_window = 10;
        S.restart_x = real_lt(real_abs(S.x1), real_abs(S.x2)) ? S.x1 : S.x2;
    }
    if (real_lt(S.x2, S.x1)) std::swap(S.x1, S.x2);
    // 5. Nothing seen yet.
    S.best_x = zero();
    S.best_f = REAL_POS_HUGE;
    S.second_x = zero();
    S.second_f = REAL_POS_HUGE;
    S.last_progress_ms = 0;
    S.toggle = 1;
    S.stall_count = 0;
    S.prev_diff = REAL_NAN;
    S.reversal_count = 0;
    // 6. Silent when a running program started it.
    if (!restart) S.ret.flag = rtn_clear_stop_level() ? 0 : exec_program_running();
    // 7. The first point.
    return evaluate_at(SOLVE_POINT_X1, SOLVE_STATE_FIRST_GUESS);
}

// ---- direct solving -------------------------------------------------------------------------
void keep_guess(const char *name, const Value *g) {
    Value *copy = g != nullptr ? val_duplicate(g) : nullptr;
    if (copy != nullptr && var_store_local(name, 2, copy) != E_NONE) val_free(copy);
}

// Runs the isolated equation once; the guesses wait in "X1" and "X2" in case
// it fails and the numeric search has to take over.
ErrorCode start_direct(Value *isolated, bool cached, const Value *g1, const Value *g2) {
    // 1. Silent when a running program started it.
    S.ret.flag = rtn_clear_stop_level() ? 0 : exec_program_running();
    // 2. At the isolated equation's first line.
    S.state = SOLVE_STATE_DIRECT;
    solve_restore_stack_depth(S.start_depth);
    prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, val_equation(isolated)->eqn->slot, -1});
    // 3. The guesses kept.
    keep_guess("X1", g1);
    keep_guess("X2", g2);
    // 4. Under the marker frame, the equation kept in "REF" unless the
    // caller's slot keeps it.
    ErrorCode err = rtn_push(0, RTN_MARKER_SOLVER, 0);
    if (err == E_NONE) {
        if (cached) return E_RUN;
        err = var_store_local("REF", 3, isolated);   // the local owns it from here
        if (err == E_NONE) return E_RUN;
        rtn_discard_frame();
    }
    // 5. Not started: the end goes back to the starter.
    if (!cached) val_free(isolated);
    return resume(err);
}

ErrorCode direct_ending(bool failed) {
    if (failed) {
        Value *g1 = var_remove_local("X1", 2);
        Value *g2 = var_remove_local("X2", 2);
        ErrorCode err = init_guesses(g1, g2, true);
        val_free(g1);
        val_free(g2);
        return err;
    }
    // 1. The solution in X, and room for "Direct".
    const bool dynamic = flag_is_set(FLAG_DYNAMIC_STACK);
    if (dynamic && stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    if (dynamic && !stack_ensure_room(1)) return E_INSUFFICIENT_MEMORY;
    // 2. A unit result is given in the unit the variable already has.
    bool in_scope = false;
    const Value *current = var_find(S.variable, S.variable_len, &in_scope);
    if (val_as_unit(stack_x()) != nullptr && current != nullptr && in_scope &&
        current->kind == VK_UNIT) {
        CalcReal converted;
        if (unit_convert(current, stack_x(), &converted) == E_NONE) {
            Value *v = val_duplicate(current);
            if (v == nullptr) return E_INSUFFICIENT_MEMORY;
            val_unit(v)->x = converted;
            stack_replace_x(v);
        }
    }
    // 3. The solution stored in the variable.
    Value *stored = val_duplicate(stack_x());
    Value *direct = val_new_string("Direct", 6);
    if (stored == nullptr || direct == nullptr) {
        val_free(stored);
        val_free(direct);
        return E_INSUFFICIENT_MEMORY;
    }
    ErrorCode err = var_store(S.variable, S.variable_len, stored, false, false);
    if (err != E_NONE) {
        val_free(stored);
        val_free(direct);
        return err;
    }
    // 4. "Direct" under X.
    stack_put_under_x(direct);
    // 5. Shown from the keyboard.
    if (S.ret.flag == 0) {
        CommandArg name;
        name.kind = AK_NAME;
        name.length = static_cast<uint8_t>(S.variable_len);
        std::memcpy(name.payload.text, S.variable, static_cast<size_t>(S.variable_len));
        view_show_value(&name, flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINTER));
    }
    // 6. Back to the starter; the state stays direct until the next start.
    return resume(E_NONE);
}

}  // namespace

// ---- entry points -------------------------------------------------------------------------------
void solve_restore_stack_depth(int depth) {
    if (!flag_is_set(FLAG_DYNAMIC_STACK) || depth == SOLVE_FOUR_LEVELS) return;
    stack_cut_to(depth);
}

ErrorCode solve_give_argument(const char *name, int length, const CalcReal &x, Value *unit, int *depth) {
    const UnitValue *u = val_as_unit(unit);
    if (length > 0 && u == nullptr) {
        bool in_scope = false;
        if (RealValue *r = val_as_real(var_find(name, length, &in_scope))) {
            r->x = x;
            return E_NONE;
        }
    }
    Value *v = u != nullptr ? val_new_unit(x, u->text, u->length) : val_new_real(x);
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    if (length == 0) {
        solve_restore_stack_depth(*depth);
        *depth = SOLVE_FOUR_LEVELS;
        return stack_push(v);
    }
    ErrorCode err = var_store(name, length, v, false, false);
    if (err != E_NONE) val_free(v);
    return err;
}

ErrorCode solve_run_function(const Value *equation, const char *label, int length, int depth, int marker,
                             bool *marker_failed) {
    *marker_failed = false;
    solve_restore_stack_depth(depth);
    if (equation != nullptr && equation->kind == VK_EQUATION) {
        const ProgramPosition before = prog_state().pos;
        prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, val_equation(equation)->eqn->slot, -1});
        ErrorCode err = rtn_push(0, marker, 0);
        if (err == E_NONE) {
            err = var_store_ref_local(equation);
            // no marker may stay behind without its equation
            if (err != E_NONE) rtn_discard_frame();
        }
        if (err == E_NONE) return E_RUN;
        prog_set_position(before);
        *marker_failed = true;
        return err;
    }
    CommandArg arg;
    arg.kind = AK_NAME;
    arg.length = static_cast<uint16_t>(length);
    std::memcpy(arg.payload.text, label, static_cast<size_t>(length));
    ErrorCode err = cmd_gto(&arg);
    if (err != E_NONE) return err;
    err = rtn_push(0, marker, 0);
    if (err != E_NONE) {
        *marker_failed = true;
        return err;
    }
    return E_RUN;
}

void solve_restore_t(const Value *saved) {
    if (saved == nullptr || flag_is_set(FLAG_DYNAMIC_STACK)) return;
    Value *copy = val_duplicate(saved);
    if (copy == nullptr) return;
    stack_drop_x_new_t(copy);
}

ErrorCode solve_resume(const SolveReturnPoint &ret, ErrorCode error) {
    if (ret.dir == 0 && ret.program == RTN_MARKER_PLOT)
        return exec_reenter_marker(RTN_MARKER_PLOT, error != E_NONE, error == E_NONE && ret.flag == 0);
    if (ret.dir == 0 && ret.program == RTN_MARKER_INTEG) {
        // A nested solve that failed ends the integration with its error
        // rather than handing a stale X over as the integrand's value.
        if (error != E_NONE) return integ_abort(error);
        return integ_step(ret.flag == 0);
    }
    prog_set_position(ProgramPosition{ret.dir, ret.program, ret.offset});
    if (error != E_NONE) return error;
    return ret.flag == 0 ? E_STOP : E_NONE;
}

ErrorCode solve_set_equation(const Value *equation) {
    val_free(S.chosen_equation);
    S.chosen_equation = val_duplicate(equation);
    return S.chosen_equation != nullptr ? E_NONE : E_INSUFFICIENT_MEMORY;
}

bool solve_is_solve_variable(const char *name, int length) {
    return length == S.variable_len && std::memcmp(name, S.variable, static_cast<size_t>(length)) == 0;
}

void solve_begin_record(const SolveRecordHead &h, const char *name, int length, int marker, SolveReturnPoint *ret,
                        int32_t *start_depth) {
    std::memcpy(h.variable, name, static_cast<size_t>(length));
    *h.variable_len = length;
    std::memcpy(h.active_program, h.chosen_program, 7);
    *h.active_len = *h.chosen_len;
    val_free(*h.saved_t);
    *h.saved_t = nullptr;
    // An equation's program drops into the four levels: T comes back after it.
    if (*h.chosen != nullptr && !flag_is_set(FLAG_DYNAMIC_STACK) && stack_item(0) != nullptr)
        *h.saved_t = val_duplicate(stack_item(0));
    if (marker == 0)
        *ret = SolveReturnPoint{0, prog_state().pos.dir, prog_state().pos.program, prog_state().pos.offset};
    else
        *ret = SolveReturnPoint{0, 0, marker, 0};
    *start_depth = flag_is_set(FLAG_DYNAMIC_STACK) ? stack_top_index() : SOLVE_FOUR_LEVELS;
}

ErrorCode solve_start(int marker, const char *name, int length, const Value *guess1, const Value *guess2,
                      Value **isolated_slot) {
    // 1. One solve at a time.
    if (rtn_solver_active()) return E_SOLVE_SOLVE;
    // Only the plot solves without a variable: a program of the stack.
    const bool of_stack = length == 0 && marker == RTN_MARKER_PLOT && S.chosen_equation == nullptr;
    if ((length < 1 && !of_stack) || length > 7) return E_INVALID_TYPE;
    // 2, 3. The variable, the function, the saved T, the return point and
    // the starting depth.
    solve_begin_record(solver_record_head(), name, length, marker, &S.ret, &S.start_depth);
    // 4. Directly, when the equation can be isolated for the variable.
    if (S.chosen_equation != nullptr && flag_is_set(FLAG_DIRECT_SOLVE)) {
        // The slot holds the isolated equation once one was made; before
        // that it may hold a placeholder of its owner's, which it replaces.
        Value *isolated = isolated_slot != nullptr ? *isolated_slot : nullptr;
        if (isolated == nullptr || isolated->kind != VK_EQUATION) {
            isolated = eqn_solve_directly(S.chosen_equation, name, length);
            if (isolated_slot != nullptr && isolated != nullptr) {
                val_free(*isolated_slot);
                *isolated_slot = isolated;
            }
        }
        if (isolated != nullptr) return start_direct(isolated, isolated_slot != nullptr, guess1, guess2);
    }
    // 5. Otherwise the numeric search.
    return init_guesses(guess1, guess2);
}

void solve_fix_program_refs(int program) {
    for (SolveReturnPoint *r : {&solve_detail::solver.ret, &solve_detail::integ.ret}) {
        ProgramPosition p{r->dir, r->program, r->offset};
        rtn_move_off_equation_program(&p, program);
        r->dir = p.dir;
        r->program = p.program;
        r->offset = p.offset;
    }
}

ErrorCode solve_step(bool failed, bool stop) {
    if (stop) S.ret.flag = 0;
    if (S.state == SOLVE_STATE_DIRECT) return direct_ending(failed);
    if (S.state < SOLVE_STATE_FIRST_GUESS || S.state > SOLVE_STATE_RIDDERS) return E_INTERNAL_ERROR;
    CalcReal f = S.cur_f;
    const CalcReal old_f = S.cur_f;
    // 1. The function's value, kept as the best when it is.
    if (failed) {
        S.cur_f = REAL_POS_HUGE;
    } else {
        if (flag_is_set(FLAG_DYNAMIC_STACK) ? stack_top_index() < 0 : false) return E_TOO_FEW_ARGUMENTS;
        if (!read_function_value(stack_x(), &f)) {
            failed = true;
            S.cur_f = REAL_POS_HUGE;
        } else {
            S.cur_f = f;
            if (real_eq(f, zero())) return finish(SOLVE_END_ROOT);
            CalcReal m = real_abs(f);
            if (real_lt(m, S.best_f)) {
                S.second_f = S.best_f;
                S.second_x = S.best_x;
                S.best_f = m;
                S.best_x = S.cur_x;
            }
        }
        solve_restore_t(S.saved_t);
    }
    // 2. One step of the restart window used up.
    if (!failed && S.restart_window != 0) S.restart_window += S.restart_window > 0 ? -1 : 1;
    // 3. Progress, from the keyboard, once the guesses are done.
    if (S.ret.flag == 0 && S.state > SOLVE_STATE_FIRST_GUESS) show_progress(failed, old_f);
    // 4. On by state.
    switch (S.state) {
    case SOLVE_STATE_FIRST_GUESS:
        if (failed) {
            if (S.restart_window > 0) S.restart_window = -S.restart_window;
            return evaluate_at(SOLVE_POINT_X2, SOLVE_STATE_SECOND_GUESS);
        }
        S.f1 = f;
        return evaluate_at(SOLVE_POINT_X2, SOLVE_STATE_END);
    case SOLVE_STATE_SECOND_GUESS:
        if (failed) return finish(SOLVE_END_BAD_GUESSES);
        S.f2 = f;
        S.x1 = half_sum(S.x1, S.x2);
        if (real_eq(S.x1, S.x2)) return finish(SOLVE_END_BAD_GUESSES);
        return evaluate_at(SOLVE_POINT_X1, SOLVE_STATE_END);
    case SOLVE_STATE_END: {
        const bool first = S.which == SOLVE_POINT_X1;
        CalcReal &end = first ? S.x1 : S.x2;
        if (failed) {
            end = half_sum(S.x1, S.x2);
            if (real_eq(S.x1, S.x2)) return finish(SOLVE_END_BAD_GUESSES);
            return evaluate_at(static_cast<SolvePoint>(S.which), SOLVE_STATE_END);
        }
        if (first) S.f1 = f;
        else S.f2 = f;
        if (!real_eq(S.f1, S.f2)) return decide();
        return expand_outward();
    }
    case SOLVE_STATE_STEP:
    case SOLVE_STATE_BISECTION:
        if (failed) return retry();
        return update_interval(f);
    case SOLVE_STATE_MIDPOINT:
    case SOLVE_STATE_RIDDERS:
        if (failed) {
            S.x3 = half_sum(S.x1, S.x2);
            return evaluate_at(SOLVE_POINT_X3, SOLVE_STATE_BISECTION);
        }
        return S.state == SOLVE_STATE_MIDPOINT ? ridders(f) : narrow(f);
    }
    return E_INTERNAL_ERROR;
}
