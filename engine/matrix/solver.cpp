#include "matrix/solver.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "commands/program_control.h"
#include "core/command_arg.h"
#include "core/exec.h"
#include "core/program.h"
#include "core/rtn.h"
#include "core/exec_links.h"
#include "equations/eqn_data.h"
#include "numbers/directory.h"
#include "display/disp_bitmap.h"
#include "display/print_lines.h"
#include "display/value_text.h"
#include "equations/eqn_data.h"
#include "matrix/integrator.h"
#include "matrix/solve_state.h"
#include "numbers/flags.h"
#include "numbers/stack.h"
#include "numbers/unit_arith.h"
#include "numbers/value.h"
#include "numbers/variables.h"
#include "vornak_chars.h"

namespace {

SolverState &S = solver_state;

const char *const finish_messages[5] = {"", "Sign Reversal", "Extremum", "Bad Guess(es)", "Constant?"};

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

ErrorCode finish(int code);
ErrorCode evaluate_at(int point, int next_state);

// The function's value: a real, a temperature as it stands, any other unit
// value in base units.  False for anything else (a failed evaluation).
bool read_function_value(Value *x, CalcReal *f) {
    if (x == nullptr) return false;
    if (x->kind == VK_REAL) {
        *f = static_cast<RealValue *>(x)->x;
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
    int width = disp_cols;
    if (width > static_cast<int>(sizeof line)) width = static_cast<int>(sizeof line);
    uint8_t f40 = flag_bytes[FLAG_FIX_OR_ALL], f41 = flag_bytes[FLAG_ENG_OR_ALL];
    flag_bytes[FLAG_FIX_OR_ALL] = flag_bytes[FLAG_ENG_OR_ALL] = 1;
    RealValue v{};
    v.kind = VK_REAL;
    v.x = x;
    int n = disp_format_value(&v, line, width - 1, 12);
    flag_bytes[FLAG_FIX_OR_ALL] = f40;
    flag_bytes[FLAG_ENG_OR_ALL] = f41;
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
    return evaluate_at(1, 1);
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

ErrorCode midpoint_or_finish() {
    S.x3 = half_sum(S.x1, S.x2);
    if (!real_gt(S.x3, S.x1) || !real_lt(S.x3, S.x2)) {
        S.which = -1;
        return finish(-1);
    }
    return evaluate_at(3, 6);
}

ErrorCode decide() {
    if (real_eq(S.f1, S.f2)) return finish(2);
    if (opposite(S.f1, S.f2)) return midpoint_or_finish();
    CalcReal width = S.x2 - S.x1;
    CalcReal s = (S.f2 - S.f1) / width;
    if (infinite(s)) {
        S.x3 = half_sum(S.x1, S.x2);
        if (real_eq(S.x3, S.x1) || real_eq(S.x3, S.x2)) return finish(-1);
        return evaluate_at(3, 4);
    }
    if (real_eq(s, zero()))
        S.x3 = S.x1 - S.f1 * width / (S.f2 - S.f1);
    else
        S.x3 = S.x1 - S.f1 / s;
    if (infinite(S.x3) || real_isnan(S.x3)) return S.restart_window != 0 ? restart() : finish(2);
    const CalcReal steep = num("1E50");
    if (real_eq(S.x3, S.x1)) {
        if (real_gt(real_abs(s), steep)) {
            S.x3 = S.x1 - width / real_from_int(100);
            return evaluate_at(3, 4);
        }
        S.which = 1;
        S.cur_f = S.f1;
        return finish(-1);
    }
    if (real_eq(S.x3, S.x2)) {
        if (real_gt(real_abs(s), steep)) {
            S.x3 = S.x2 + width / real_from_int(100);
            return evaluate_at(3, 4);
        }
        S.which = 2;
        S.cur_f = S.f2;
        return finish(-1);
    }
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
    return evaluate_at(3, 4);
}

ErrorCode expand_outward() {
    CalcReal span = real_from_int(100) * (S.x2 - S.x1);
    CalcReal w = S.toggle ? S.x2 + span : S.x1 - span;
    if (infinite(w) || real_isnan(w)) return S.restart_window != 0 ? restart() : finish(4);
    int end = S.toggle ? 2 : 1;
    if (S.toggle)
        S.x2 = w;
    else
        S.x1 = w;
    S.toggle = !S.toggle;
    return evaluate_at(end, 3);
}

ErrorCode update_interval(const CalcReal &f) {
    bool above = positive(S.f1) && positive(S.f2);
    if (above || (negative(S.f1) && negative(S.f2))) {
        // Both ends on one side of zero: below it the values are mirrored,
        // so that the end farther from zero is the larger one either way.
        CalcReal m = above ? f : real_neg(f);
        CalcReal m1 = above ? S.f1 : real_neg(S.f1), m2 = above ? S.f2 : real_neg(S.f2);
        if (positive(m)) {
            if (real_gt(m, S.best_f)) S.stall_count++;
            else S.stall_count = 0;
            if (S.stall_count > 30) {
                S.which = -1;
                return finish(2);
            }
        }
        bool first = real_gt(m1, m2);
        if (!real_lt(m, first ? m1 : m2) && S.state == 4) {
            S.x3 = half_sum(S.x1, S.x2);
            return evaluate_at(3, 5);
        }
        if (first) { S.x1 = S.x3; S.f1 = f; }
        else { S.x2 = S.x3; S.f2 = f; }
    } else if ((positive(S.f1) && positive(f)) || (negative(S.f1) && negative(f))) {
        S.x1 = S.x3;
        S.f1 = f;
    } else {
        S.x2 = S.x3;
        S.f2 = f;
    }
    order_ends();
    track_bracket();
    return decide();
}

ErrorCode retry() {
    if (real_gt(S.x3, S.x2)) {
        S.x3 = half_sum(S.x2, S.x3);
        if (real_eq(S.x3, S.x2)) return finish(2);
    } else if (real_lt(S.x3, S.x1)) {
        S.x3 = half_sum(S.x1, S.x3);
        if (real_eq(S.x3, S.x1)) return finish(2);
    } else {
        if (S.toggle) {
            CalcReal before = S.x3;
            CalcReal end = real_gt(S.x3, half_sum(S.x1, S.x2)) ? S.x2 : S.x1;
            S.x3 = half_sum(S.x3, end);
            if (real_eq(S.x3, before)) return finish(1);
        } else {
            S.x3 = S.x1 + S.x2 - S.x3;
        }
        S.toggle = !S.toggle;
        if (real_eq(S.x3, S.x1) || real_eq(S.x3, S.x2)) return finish(1);
    }
    return evaluate_at(3, 4);
}

ErrorCode ridders(const CalcReal &f) {
    CalcReal s = real_sqrt(f * f - S.f1 * S.f2);
    if (real_eq(s, zero()) || real_isnan(s)) {
        S.which = -1;
        return finish(-1);
    }
    S.mid_x = S.x3;
    S.mid_f = f;
    if (real_lt(S.f1, S.f2)) s = real_neg(s);
    CalcReal x4 = S.x3 + (S.x3 - S.x1) * (f / s);
    if (real_eq(x4, S.x1) || real_eq(x4, S.x2) || real_isnan(x4)) {
        S.which = -1;
        return finish(-1);
    }
    S.x3 = x4;
    return evaluate_at(3, 7);
}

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

ErrorCode evaluate_at(int point, int next_state) {
    if (S.active_equation == nullptr && S.active_program_len <= 0) return E_NONEXISTENT;
    CalcReal x = point == 1 ? S.x1 : point == 2 ? S.x2 : S.x3;
    S.prev_x = S.cur_x;
    S.cur_x = x;
    int depth = S.start_depth;
    ErrorCode err = solve_give_argument(S.variable, S.variable_len, x, S.guess_unit, &depth);
    if (err != E_NONE) return err;
    S.which = point;
    S.state = next_state;
    bool marker_failed = false;
    err = solve_run_function(S.active_equation, S.active_program, S.active_program_len, depth, RTN_MARKER_SOLVER,
                             &marker_failed);
    return marker_failed ? resume(err) : err;
}

// Pushes result, other, f_end and the code as X, Y, Z and T.
ErrorCode push_results(Value *result, const CalcReal &other, const CalcReal &f_end, int code) {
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
    if (dynamic) {
        stack_top += 4;
    } else {
        for (int i = 0; i < 4; i++) val_free(stack_items[i]);
    }
    stack_items[stack_top] = result;
    stack_items[stack_top - 1] = y;
    stack_items[stack_top - 2] = z;
    stack_items[stack_top - 3] = t;
    return E_NONE;
}

ErrorCode finish(int code) {
    CalcReal f_end = S.cur_f;
    if (code == -1) code = real_isnan(S.prev_diff) || S.reversal_count < 3 ? 0 : 1;
    if (S.which == -1) {
        bool first = real_lt(real_abs(S.f1), real_abs(S.f2));
        S.which = first ? 1 : 2;
        f_end = first ? S.f1 : S.f2;
        if (real_lt(real_abs(S.cur_f), real_abs(f_end))) {
            S.which = 3;
            S.x3 = S.cur_x;
            f_end = S.cur_f;
        }
    }
    CalcReal root = S.which == 1 ? S.x1 : S.which == 2 ? S.x2 : S.x3;
    CalcReal other;
    // The best values start at the largest real, not at infinity: a solve
    // that never improved on it (a root at the first guess, two bad guesses)
    // reports the starting 0 of best_x or second_x.
    if (infinite(S.best_f)) other = root;
    else if (real_gt(S.best_f, real_abs(f_end))) other = S.best_x;
    else if (infinite(S.second_f)) other = S.best_x;
    else other = S.second_x;
    S.state = 0;
    val_free(S.active_equation);
    S.active_equation = nullptr;
    val_free(S.saved_t);
    S.saved_t = nullptr;
    solve_restore_stack_depth(S.start_depth);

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
    err = push_results(pushed, other, f_end, code);
    if (err != E_NONE) return err;
    bool printing = (flag_is_set(FLAG_PRINT_TRACE) || flag_is_set(FLAG_PRINT_STACK)) && flag_is_set(FLAG_PRINTER);
    const char *message = finish_messages[code];
    int message_length = static_cast<int>(std::strlen(message));
    if (S.ret.flag == 0) {
        CommandArg name;
        name.kind = AK_NAME;
        name.length = static_cast<uint8_t>(S.variable_len);
        std::memcpy(name.payload.text, S.variable, static_cast<size_t>(S.variable_len));
        view_show_value(&name, printing);
        if (code != 0) disp_show_message(1, message, message_length, false);
    } else if (printing) {
        char label[8], value[64];
        std::memcpy(label, S.variable, static_cast<size_t>(S.variable_len));
        label[S.variable_len] = '=';
        int n = disp_format_value(stack_items[stack_top], value, static_cast<int>(sizeof value), 12);
        print_label_value(label, S.variable_len + 1, value, n);
    }
    if (printing && code != 0) print_text_wrapped(message, message_length, true);
    return resume(E_NONE);
}

ErrorCode init_guesses(const Value *g1, const Value *g2, bool restart = false) {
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
    // The solve works on its own copy: a new EQNSLV during the solve does
    // not change the function under it.
    val_free(S.active_equation);
    S.active_equation = nullptr;
    if (S.chosen_equation != nullptr && (S.active_equation = val_duplicate(S.chosen_equation)) == nullptr)
        return E_INSUFFICIENT_MEMORY;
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
    S.best_x = zero();
    S.best_f = REAL_POS_HUGE;
    S.second_x = zero();
    S.second_f = REAL_POS_HUGE;
    S.last_progress_ms = 0;
    S.toggle = 1;
    S.stall_count = 0;
    S.prev_diff = REAL_NAN;
    S.reversal_count = 0;
    if (!restart) S.ret.flag = rtn_clear_stop_level() ? 0 : exec_program_running();
    return evaluate_at(1, 1);
}

// ---- direct solving -------------------------------------------------------------------------
void keep_guess(const char *name, const Value *g) {
    Value *copy = g != nullptr ? val_duplicate(g) : nullptr;
    if (copy != nullptr && var_store_local(name, 2, copy) != E_NONE) val_free(copy);
}

// Runs the isolated equation once; the guesses wait in "X1" and "X2" in case
// it fails and the numeric search has to take over.
ErrorCode start_direct(Value *isolated, bool cached, const Value *g1, const Value *g2) {
    S.ret.flag = rtn_clear_stop_level() ? 0 : exec_program_running();
    S.state = 8;
    solve_restore_stack_depth(S.start_depth);
    prog_pos = ProgramPosition{DIR_EQUATIONS_ID, static_cast<EquationValue *>(isolated)->eqn->slot, -1};
    keep_guess("X1", g1);
    keep_guess("X2", g2);
    ErrorCode err = rtn_push(0, RTN_MARKER_SOLVER, 0);
    if (err == E_NONE) {
        if (cached) return E_RUN;
        err = var_store_local("REF", 3, isolated);   // the local owns it from here
        if (err == E_NONE) return E_RUN;
        rtn_discard_frame();
    }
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
    const bool dynamic = flag_is_set(FLAG_DYNAMIC_STACK);
    if (dynamic && stack_top < 0) return E_TOO_FEW_ARGUMENTS;
    if (dynamic && !stack_ensure_room(1)) return E_INSUFFICIENT_MEMORY;
    // A unit result is given in the unit the variable already has.
    bool in_scope = false;
    const Value *current = var_find(S.variable, S.variable_len, &in_scope);
    if (val_as_unit(stack_items[stack_top]) != nullptr && current != nullptr && in_scope &&
        current->kind == VK_UNIT) {
        CalcReal converted;
        if (unit_convert(current, stack_items[stack_top], &converted) == E_NONE) {
            Value *v = val_duplicate(current);
            if (v == nullptr) return E_INSUFFICIENT_MEMORY;
            static_cast<UnitValue *>(v)->x = converted;
            val_free(stack_items[stack_top]);
            stack_items[stack_top] = v;
        }
    }
    Value *stored = val_duplicate(stack_items[stack_top]);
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
    if (dynamic) {
        stack_top++;
        stack_items[stack_top] = stack_items[stack_top - 1];
        stack_items[stack_top - 1] = direct;
    } else {
        val_free(stack_items[0]);
        stack_items[0] = stack_items[1];
        stack_items[1] = stack_items[2];
        stack_items[2] = direct;
    }
    if (S.ret.flag == 0) {
        CommandArg name;
        name.kind = AK_NAME;
        name.length = static_cast<uint8_t>(S.variable_len);
        std::memcpy(name.payload.text, S.variable, static_cast<size_t>(S.variable_len));
        view_show_value(&name, flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINTER));
    }
    return resume(E_NONE);
}

}  // namespace

void solve_restore_stack_depth(int depth) {
    if (!flag_is_set(FLAG_DYNAMIC_STACK) || depth == -2) return;
    while (stack_top > depth) {
        val_free(stack_items[stack_top]);
        stack_items[stack_top] = nullptr;
        stack_top--;
    }
    stack_top = depth;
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
        *depth = -2;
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
        const ProgramPosition before = prog_pos;
        prog_pos = ProgramPosition{DIR_EQUATIONS_ID, static_cast<const EquationValue *>(equation)->eqn->slot, -1};
        ErrorCode err = rtn_push(0, marker, 0);
        if (err == E_NONE) {
            err = var_store_ref_local(equation);
            // no marker may stay behind without its equation
            if (err != E_NONE) rtn_discard_frame();
        }
        if (err == E_NONE) return E_RUN;
        prog_pos = before;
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
    val_free(stack_items[3]);
    for (int i = 3; i > 0; i--) stack_items[i] = stack_items[i - 1];
    stack_items[0] = copy;
}

ErrorCode solve_resume(const SolveReturnPoint &ret, ErrorCode error) {
    if (ret.dir == 0 && ret.program == RTN_MARKER_PLOT)
        return exec_link_plot_render(error != E_NONE, error == E_NONE && ret.flag == 0);
    if (ret.dir == 0 && ret.program == RTN_MARKER_INTEG) {
        // A nested solve that failed ends the integration with its error
        // rather than handing a stale X over as the integrand's value.
        if (error != E_NONE) return integ_abort(error);
        return integ_step(ret.flag == 0);
    }
    prog_pos = ProgramPosition{ret.dir, ret.program, ret.offset};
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
    if (*h.chosen != nullptr && !flag_is_set(FLAG_DYNAMIC_STACK) && stack_items[0] != nullptr)
        *h.saved_t = val_duplicate(stack_items[0]);
    if (marker == 0)
        *ret = SolveReturnPoint{0, prog_pos.dir, prog_pos.program, prog_pos.offset};
    else
        *ret = SolveReturnPoint{0, 0, marker, 0};
    *start_depth = flag_is_set(FLAG_DYNAMIC_STACK) ? stack_top : -2;
}

ErrorCode solve_start(int marker, const char *name, int length, const Value *guess1, const Value *guess2,
                      Value **isolated_slot) {
    if (rtn_solver_active()) return E_SOLVE_SOLVE;
    // Only the plot solves without a variable: a program of the stack.
    const bool of_stack = length == 0 && marker == RTN_MARKER_PLOT && S.chosen_equation == nullptr;
    if ((length < 1 && !of_stack) || length > 7) return E_INVALID_TYPE;
    solve_begin_record(solver_record_head(), name, length, marker, &S.ret, &S.start_depth);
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
    return init_guesses(guess1, guess2);
}

void solve_fix_program_refs(int program) {
    for (SolveReturnPoint *r : {&solver_state.ret, &integ_state.ret}) {
        ProgramPosition p{r->dir, r->program, r->offset};
        rtn_move_off_equation_program(&p, program);
        r->dir = p.dir;
        r->program = p.program;
        r->offset = p.offset;
    }
}

ErrorCode solve_step(bool failed, bool stop) {
    if (stop) S.ret.flag = 0;
    if (S.state == 8) return direct_ending(failed);
    if (S.state < 1 || S.state > 7) return E_INTERNAL_ERROR;
    CalcReal f = S.cur_f;
    const CalcReal old_f = S.cur_f;
    if (failed) {
        S.cur_f = REAL_POS_HUGE;
    } else {
        if (flag_is_set(FLAG_DYNAMIC_STACK) ? stack_top < 0 : false) return E_TOO_FEW_ARGUMENTS;
        if (!read_function_value(stack_items[stack_top], &f)) {
            failed = true;
            S.cur_f = REAL_POS_HUGE;
        } else {
            S.cur_f = f;
            if (real_eq(f, zero())) return finish(0);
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
    if (!failed && S.restart_window != 0) S.restart_window += S.restart_window > 0 ? -1 : 1;
    if (S.ret.flag == 0 && S.state > 1) show_progress(failed, old_f);
    switch (S.state) {
    case 1:
        if (failed) {
            if (S.restart_window > 0) S.restart_window = -S.restart_window;
            return evaluate_at(2, 2);
        }
        S.f1 = f;
        return evaluate_at(2, 3);
    case 2:
        if (failed) return finish(3);
        S.f2 = f;
        S.x1 = half_sum(S.x1, S.x2);
        if (real_eq(S.x1, S.x2)) return finish(3);
        return evaluate_at(1, 3);
    case 3: {
        CalcReal &end = S.which == 1 ? S.x1 : S.x2;
        if (failed) {
            end = half_sum(S.x1, S.x2);
            if (real_eq(S.x1, S.x2)) return finish(3);
            return evaluate_at(S.which, 3);
        }
        if (S.which == 1) S.f1 = f;
        else S.f2 = f;
        if (!real_eq(S.f1, S.f2)) return decide();
        return expand_outward();
    }
    case 4:
    case 5:
        if (failed) return retry();
        return update_interval(f);
    case 6:
    case 7:
        if (failed) {
            S.x3 = half_sum(S.x1, S.x2);
            return evaluate_at(3, 5);
        }
        return S.state == 6 ? ridders(f) : narrow(f);
    }
    return E_INTERNAL_ERROR;
}
