#include "matrix/solve_state.h"

#include <cstring>

#include "core/program.h"
#include "core/rtn.h"
#include "core/state.h"
#include "core/state_try.h"
#include "matrix/integrator.h"
#include "numbers/value.h"

namespace solve_detail {
SolverState solver = {};
IntegratorState integ = {};
}

namespace {

bool write_name(const char *name, int32_t length) {
    return state_write_bytes(name, 7) && state_write_int32(length);
}
bool read_name(char *name, int32_t *length) {
    W(state_read_bytes(name, 7) && state_read_int32(length));
    return *length >= 0 && *length <= 7;
}
bool read_value(Value **v) {
    val_free(*v);
    *v = nullptr;
    return state_read_value(v);
}
bool write_reals(const CalcReal *const *xs, int n) {
    for (int i = 0; i < n; i++) W(state_write_real(*xs[i]));
    return true;
}
bool read_reals(CalcReal *const *xs, int n) {
    for (int i = 0; i < n; i++) W(state_read_real(xs[i]));
    return true;
}

// The offset travels as a line while its marker is on the return stack.
bool write_return(const SolveReturnPoint &r, bool marker_on) {
    if (!marker_on) return state_write_int32(r.flag) && state_write_int32(0) && state_write_int32(0) &&
                           state_write_int32(0);
    return state_write_int32(r.flag) && state_write_int32(r.dir) && state_write_int32(r.program) &&
           state_write_int32(prog_offset_to_line_in(r.dir, r.program, r.offset));
}
bool read_return(SolveReturnPoint *r, int version, bool marker_on) {
    W(state_read_int32(&r->flag));
    r->dir = 2;
    if (version >= 9) W(state_read_int32(&r->dir));
    int32_t line;
    W(state_read_int32(&r->program) && state_read_int32(&line));
    if (r->program < 0) {
        // a return into the integrator or the plot keeps its marker
        r->dir = 0;
        r->offset = line;
    } else if (marker_on && prog_entry(r->dir, r->program) != nullptr && line >= 0) {
        r->offset = prog_line_to_offset_in(r->dir, r->program, line);
    } else if (marker_on) {
        // names no program: nothing to return into
        *r = SolveReturnPoint{r->flag, 0, 0, 0};
    } else {
        r->offset = line;
    }
    return true;
}

bool write_head(const SolveRecordHead &h) {
    return state_write_int32(*h.reserved) && state_write_value(*h.chosen) &&
           write_name(h.chosen_program, *h.chosen_len) && state_write_value(*h.active) &&
           write_name(h.active_program, *h.active_len) && state_write_value(*h.saved_t) &&
           write_name(h.variable, *h.variable_len);
}
bool read_head(const SolveRecordHead &h) {
    return state_read_int32(h.reserved) && read_value(h.chosen) && read_name(h.chosen_program, h.chosen_len) &&
           read_value(h.active) && read_name(h.active_program, h.active_len) && read_value(h.saved_t) &&
           read_name(h.variable, h.variable_len);
}

}  // namespace

SolveRecordHead solver_record_head() {
    SolverState &s = solve_detail::solver;
    return SolveRecordHead{&s.reserved, &s.chosen_equation, s.chosen_program, &s.chosen_program_len, &s.active_equation,
                           s.active_program, &s.active_program_len, &s.saved_t, s.variable, &s.variable_len};
}

SolveRecordHead integ_record_head() {
    IntegratorState &g = solve_detail::integ;
    return SolveRecordHead{&g.reserved, &g.chosen_equation, g.chosen_program, &g.chosen_program_len,
                           &g.active_integrand, g.active_program, &g.active_program_len, &g.saved_t, g.variable,
                           &g.variable_len};
}

void solve_clear_state() {
    SolverState &s = solve_detail::solver;
    val_free(s.chosen_equation);
    val_free(s.active_equation);
    val_free(s.saved_t);
    val_free(s.guess_unit);
    for (Value *v : s.memo_value) val_free(v);
    IntegratorState &g = solve_detail::integ;
    val_free(g.chosen_equation);
    val_free(g.active_integrand);
    val_free(g.saved_t);
    val_free(g.limit_unit);
    val_free(g.integrand_unit);
    s = SolverState{};
    g = IntegratorState{};
}

bool solve_write_state() {
    SolverState &s = solve_detail::solver;
    W(write_head(solver_record_head()));
    W(write_return(s.ret, rtn_solver_active()));
    W(state_write_int32(s.state) && state_write_int32(s.which) && state_write_int32(s.toggle) &&
      state_write_int32(s.restart_window) && state_write_int32(s.stall_count));
    const CalcReal *sr[] = {&s.restart_x, &s.x1, &s.x2, &s.x3, &s.f1, &s.f2, &s.prev_x, &s.cur_x,
                            &s.cur_f, &s.mid_x, &s.mid_f, &s.best_f, &s.best_x, &s.second_f, &s.second_x};
    W(write_reals(sr, 15));
    for (int i = 0; i < 10; i++)
        W(write_name(s.memo_name[i], s.memo_len[i]) && state_write_value(s.memo_value[i]));
    W(state_write_int32(s.last_progress_ms) && state_write_int32(s.start_depth) && state_write_value(s.guess_unit));

    IntegratorState &g = solve_detail::integ;
    W(write_head(integ_record_head()));
    W(write_return(g.ret, integ_is_active()));
    W(state_write_int32(g.phase));
    const CalcReal *g1[] = {&g.llim, &g.ulim, &g.acc, &g.lower, &g.width, &g.change};
    W(write_reals(g1, 6));
    W(state_write_int32(g.level) && state_write_int32(g.reserved2) && state_write_int32(g.done_points) &&
      state_write_int32(g.estimates));
    const CalcReal *g2[] = {&g.step, &g.sum, &g.work[0], &g.work[1], &g.work[2], &g.work[3], &g.work[4],
                            &g.estimate[0], &g.estimate[1], &g.estimate[2], &g.estimate[3], &g.estimate[4],
                            &g.estimate[5]};
    W(write_reals(g2, 13));
    W(state_write_int32(g.points));
    const CalcReal *g3[] = {&g.u, &g.weight, &g.abscissa, &g.trapezoid, &g.result};
    W(write_reals(g3, 5));
    W(state_write_int32(g.start_depth));
    return state_write_value(g.limit_unit) && state_write_value(g.integrand_unit);
}

bool solve_read_state(int version) {
    SolverState &s = solve_detail::solver;
    W(read_head(solver_record_head()));
    W(read_return(&s.ret, version, rtn_solver_active()));
    W(state_read_int32(&s.state) && state_read_int32(&s.which) && state_read_int32(&s.toggle) &&
      state_read_int32(&s.restart_window));
    s.stall_count = 0;
    if (version >= 24) W(state_read_int32(&s.stall_count));
    CalcReal *const sr[] = {&s.restart_x, &s.x1, &s.x2, &s.x3, &s.f1, &s.f2, &s.prev_x, &s.cur_x,
                            &s.cur_f, &s.mid_x, &s.mid_f, &s.best_f, &s.best_x, &s.second_f, &s.second_x};
    W(read_reals(sr, 15));
    for (int i = 0; i < 10; i++) {
        W(read_name(s.memo_name[i], &s.memo_len[i]));
        if (version >= 8) {
            W(read_value(&s.memo_value[i]));
        } else {
            CalcReal x;
            W(state_read_real(&x));
            val_free(s.memo_value[i]);
            s.memo_value[i] = val_new_real(x);
            W(s.memo_value[i] != nullptr);
        }
    }
    W(state_read_int32(&s.last_progress_ms) && state_read_int32(&s.start_depth));
    val_free(s.guess_unit);
    s.guess_unit = nullptr;
    if (version >= 8) W(state_read_value(&s.guess_unit));
    s.prev_diff = REAL_NAN;
    s.reversal_count = 0;
    // A file from outside must not steer an index or a state out of range.
    W(s.state >= SOLVE_STATE_IDLE && s.state <= SOLVE_STATE_DIRECT && s.which >= SOLVE_POINT_CHOOSE &&
      s.which <= SOLVE_POINT_X3 && s.restart_window >= -10 && s.restart_window <= 10 && s.stall_count >= 0 &&
      s.start_depth >= SOLVE_FOUR_LEVELS);

    IntegratorState &g = solve_detail::integ;
    W(read_head(integ_record_head()));
    // the solver's return point, read above, tells a list integration
    W(read_return(&g.ret, version, integ_is_active()));
    W(state_read_int32(&g.phase));
    CalcReal *const g1[] = {&g.llim, &g.ulim, &g.acc, &g.lower, &g.width, &g.change};
    W(read_reals(g1, 6));
    W(state_read_int32(&g.level) && state_read_int32(&g.reserved2) && state_read_int32(&g.done_points) &&
      state_read_int32(&g.estimates));
    CalcReal *const g2[] = {&g.step, &g.sum, &g.work[0], &g.work[1], &g.work[2], &g.work[3], &g.work[4],
                            &g.estimate[0], &g.estimate[1], &g.estimate[2], &g.estimate[3], &g.estimate[4],
                            &g.estimate[5]};
    W(read_reals(g2, 13));
    W(state_read_int32(&g.points));
    CalcReal *const g3[] = {&g.u, &g.weight, &g.abscissa, &g.trapezoid, &g.result};
    W(read_reals(g3, 5));
    W(state_read_int32(&g.start_depth));
    val_free(g.limit_unit);
    val_free(g.integrand_unit);
    g.limit_unit = g.integrand_unit = nullptr;
    if (version >= 8) W(state_read_value(&g.limit_unit) && state_read_value(&g.integrand_unit));
    // estimates indexes estimate[]; points and done_points bound the level's loop.
    return g.phase >= 0 && g.phase <= 2 && g.estimates >= 0 && g.estimates <= 5 && g.level >= 0 &&
           g.level <= 20 && g.points >= 0 && g.points <= (1 << 19) && g.done_points >= 0 &&
           g.done_points <= g.points && g.start_depth >= SOLVE_FOUR_LEVELS;
}

// ---- remembered values ------------------------------------------------------------------
// The slots in use come first, oldest first; a name is held at most once.
static int memo_find(const char *name, int length) {
    SolverState &s = solve_detail::solver;
    for (int i = 0; i < 10; i++)
        if (s.memo_len[i] == length && length > 0 && std::memcmp(s.memo_name[i], name, static_cast<size_t>(length)) == 0)
            return i;
    return -1;
}

static void memo_drop(int i) {
    SolverState &s = solve_detail::solver;
    val_free(s.memo_value[i]);
    for (int k = i; k < 9; k++) {
        std::memcpy(s.memo_name[k], s.memo_name[k + 1], 7);
        s.memo_len[k] = s.memo_len[k + 1];
        s.memo_value[k] = s.memo_value[k + 1];
    }
    s.memo_len[9] = 0;
    s.memo_value[9] = nullptr;
}

void solve_forget_value(const char *name, int length) {
    int i = memo_find(name, length);
    if (i >= 0) memo_drop(i);
}

void solve_remember_value(const char *name, int length, const Value *value) {
    if (length < 1 || length > 7) return;
    Value *copy = val_duplicate(value);
    if (copy == nullptr) return;   // only a guess is lost
    solve_forget_value(name, length);
    SolverState &s = solve_detail::solver;
    int used = 0;
    while (used < 10 && s.memo_len[used] > 0) used++;
    if (used == 10) {
        memo_drop(0);
        used = 9;
    }
    std::memcpy(s.memo_name[used], name, static_cast<size_t>(length));
    s.memo_len[used] = length;
    s.memo_value[used] = copy;
}

const Value *solve_remembered_value(const char *name, int length) {
    int i = memo_find(name, length);
    return i >= 0 ? solve_detail::solver.memo_value[i] : nullptr;
}
