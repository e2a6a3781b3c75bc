/*
 * Holds the solver's and the integrator's records, moves them to and from the state file, and
 * keeps up to ten guesses remembered by variable name. One constant field table per record drives
 * both writing and reading, so the order of its entries is the order in the file. Program offsets,
 * values from older files and checks across fields go through custom entries or steps. The
 * solver's table goes first because the integrator's return point needs the solver's already read.
 * Values the records point to belong to them and are freed when dropped.
 */
#include "matrix/solve_state.h"

#include <cstring>

#include "core/program.h"
#include "core/rtn.h"
#include "core/state.h"
#include "core/state_fields.h"
#include "core/state_try.h"
#include "matrix/integrator.h"
#include "numbers/value.h"

namespace solve_detail {
SolverState solver = {};
IntegratorState integ = {};
}

namespace {

// The offset travels as a line while its marker is on the return stack.
bool write_return(const SolveReturnPoint &r, bool marker_on) {
    // Four integers go out either way, so the record keeps its size; with no marker the location
    // is zeros and just the flag is real.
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
bool write_solver_return(const StateField &) { return write_return(solve_detail::solver.ret, rtn_solver_active()); }
// The marker test runs at the moment of reading, so the return stack has to be restored before
// this field is read.
bool read_solver_return(const StateField &) {
    return read_return(&solve_detail::solver.ret, state_session().version, rtn_solver_active());
}
bool write_integ_return(const StateField &) { return write_return(solve_detail::integ.ret, integ_is_active()); }
// the solver's return point, read before, tells a list integration
bool read_integ_return(const StateField &) { return read_return(&solve_detail::integ.ret, state_session().version, integ_is_active()); }

// Files before 8 keep a remembered value as a bare number.
bool write_memo(const StateField &f) { return state_write_value(*static_cast<Value *const *>(f.at)); }
// The old value is freed and the slot nulled before reading, so a read that fails early cannot
// leave a dangling pointer. A bare number from an older file is wrapped as a real value, and lack
// of memory for it fails the load.
bool read_memo(const StateField &f) {
    Value **v = static_cast<Value **>(f.at);
    val_free(*v);
    *v = nullptr;
    if (state_session().version >= 8) return state_read_value(v);
    CalcReal x;
    W(state_read_real(&x));
    *v = val_new_real(x);
    return *v != nullptr;
}

// prev_diff and reversal_count have no entry in the table, so a loaded search resumes with no
// previous difference (NaN) and no reversals counted.
bool forget_search_history(const StateField &) {
    solve_detail::solver.prev_diff = REAL_NAN;
    solve_detail::solver.reversal_count = 0;
    return true;
}
// Each count passes its own range first, but done_points is read before points, so comparing them
// has to wait for a step at the end of the table: 9 done of 8 points fails the load.
bool done_points_ok(const StateField &) { return solve_detail::integ.done_points <= solve_detail::integ.points; }

// A name of up to 7 characters: the bytes, then their count.
constexpr std::array<StateField, 2> name_fields(const char *name, const char *length_name, char *at, int32_t *length) {
    return {sf_bytes(name, at, 7), sf_int(length_name, length).range(0, 7)};
}

// The head the solver's and the integrator's records share (their active
// equation under its own name).
template <class S, Value *S::*active>
constexpr auto head_fields(S &r) {
    // Ten entries result, in the same order as the pointers in SolveRecordHead. Moving one changes
    // the file layout for both records.
    return sf_join(std::array<StateField, 2>{sf_int("reserved", &r.reserved), sf_value("chosen_equation", &r.chosen_equation)},
                   name_fields("chosen_program", "chosen_program_len", r.chosen_program, &r.chosen_program_len),
                   std::array<StateField, 1>{sf_value("active_equation", &(r.*active))},
                   name_fields("active_program", "active_program_len", r.active_program, &r.active_program_len),
                   std::array<StateField, 1>{sf_value("saved_t", &r.saved_t)},
                   name_fields("variable", "variable_len", r.variable, &r.variable_len));
}

// Slot i takes entries 3i to 3i + 2, so slot 2 fills 6, 7 and 8, and ten slots make the 30. Slots
// are stored in order, which keeps their age order across a save.
constexpr std::array<StateField, 30> memo_fields() {
    SolverState &s = solve_detail::solver;
    std::array<StateField, 30> r{};
    for (int i = 0; i < 10; i++) {
        r[3 * i] = sf_bytes("memo_name", s.memo_name[i], 7);
        r[3 * i + 1] = sf_int("memo_len", &s.memo_len[i]).range(0, 7);
        r[3 * i + 2] = sf_custom("memo_value", write_memo, read_memo, &s.memo_value[i]);
    }
    return r;
}

// A file from outside must not steer an index or a state out of range.
constexpr auto SOLVER_FIELDS = sf_join(
    head_fields<SolverState, &SolverState::active_equation>(solve_detail::solver),
    std::array<StateField, 21>{
        sf_custom("solver_return", write_solver_return, read_solver_return),
        sf_int("solver_state", &solve_detail::solver.state).range(SOLVE_STATE_IDLE, SOLVE_STATE_DIRECT),
        sf_int("solver_which", &solve_detail::solver.which).range(SOLVE_POINT_CHOOSE, SOLVE_POINT_X3),
        sf_int("solver_toggle", &solve_detail::solver.toggle),
        sf_int("solver_restart_window", &solve_detail::solver.restart_window).range(-10, 10),
        sf_int("solver_stall_count", &solve_detail::solver.stall_count).since_version(24, 0).range(0, INT32_MAX),
        sf_real("solver_restart_x", &solve_detail::solver.restart_x),
        sf_real("solver_x1", &solve_detail::solver.x1),
        sf_real("solver_x2", &solve_detail::solver.x2),
        sf_real("solver_x3", &solve_detail::solver.x3),
        sf_real("solver_f1", &solve_detail::solver.f1),
        sf_real("solver_f2", &solve_detail::solver.f2),
        sf_real("solver_prev_x", &solve_detail::solver.prev_x),
        sf_real("solver_cur_x", &solve_detail::solver.cur_x),
        sf_real("solver_cur_f", &solve_detail::solver.cur_f),
        sf_real("solver_mid_x", &solve_detail::solver.mid_x),
        sf_real("solver_mid_f", &solve_detail::solver.mid_f),
        sf_real("solver_best_f", &solve_detail::solver.best_f),
        sf_real("solver_best_x", &solve_detail::solver.best_x),
        sf_real("solver_second_f", &solve_detail::solver.second_f),
        sf_real("solver_second_x", &solve_detail::solver.second_x),
    },
    memo_fields(),
    std::array<StateField, 4>{
        sf_int("solver_last_progress_ms", &solve_detail::solver.last_progress_ms),
        sf_int("solver_start_depth", &solve_detail::solver.start_depth).range(SOLVE_FOUR_LEVELS, INT32_MAX),
        sf_value("solver_guess_unit", &solve_detail::solver.guess_unit).since_version(8),
        sf_step("solver_search_history", forget_search_history),
    });

// estimates indexes estimate[]; points and done_points bound the level's loop.
constexpr auto INTEG_FIELDS = sf_join(
    head_fields<IntegratorState, &IntegratorState::active_integrand>(solve_detail::integ),
    std::array<StateField, 26>{
        sf_custom("integ_return", write_integ_return, read_integ_return),
        sf_int("integ_phase", &solve_detail::integ.phase).range(0, 2),
        sf_real("integ_llim", &solve_detail::integ.llim),
        sf_real("integ_ulim", &solve_detail::integ.ulim),
        sf_real("integ_acc", &solve_detail::integ.acc),
        sf_real("integ_lower", &solve_detail::integ.lower),
        sf_real("integ_width", &solve_detail::integ.width),
        sf_real("integ_change", &solve_detail::integ.change),
        sf_int("integ_level", &solve_detail::integ.level).range(0, 20),
        sf_int("integ_reserved2", &solve_detail::integ.reserved2),
        sf_int("integ_done_points", &solve_detail::integ.done_points).range(0, INT32_MAX),
        sf_int("integ_estimates", &solve_detail::integ.estimates).range(0, 5),
        sf_real("integ_step", &solve_detail::integ.step),
        sf_real("integ_sum", &solve_detail::integ.sum),
        sf_real("integ_work", &solve_detail::integ.work[0]).array(5),
        sf_real("integ_estimate", &solve_detail::integ.estimate[0]).array(6),
        sf_int("integ_points", &solve_detail::integ.points).range(0, 1 << 19),
        sf_real("integ_u", &solve_detail::integ.u),
        sf_real("integ_weight", &solve_detail::integ.weight),
        sf_real("integ_abscissa", &solve_detail::integ.abscissa),
        sf_real("integ_trapezoid", &solve_detail::integ.trapezoid),
        sf_real("integ_result", &solve_detail::integ.result),
        sf_int("integ_start_depth", &solve_detail::integ.start_depth).range(SOLVE_FOUR_LEVELS, INT32_MAX),
        sf_value("integ_limit_unit", &solve_detail::integ.limit_unit).since_version(8),
        sf_value("integ_integrand_unit", &solve_detail::integ.integrand_unit).since_version(8),
        sf_step("integ_done_points_check", done_points_ok),
    });

}  // namespace

SolveRecordHead solver_record_head() {
    SolverState &s = solve_detail::solver;
    // These are pointers into the live record, not copies, so writing through them changes the
    // solver. The braces fill by position, so the order must follow SolveRecordHead.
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
    // The values are freed before the records are reset below, as the reset would lose the
    // pointers. A new owned Value pointer in either record needs its own val_free here.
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

bool solve_write_state() { return state_write_fields(SOLVER_FIELDS) && state_write_fields(INTEG_FIELDS); }

bool solve_read_state(int version) {
    // The version reaches the return-point readers and read_memo through state_session(), so the
    // scope must exist before the first field is read.
    const StateVersionScope scope(version);
    return state_read_fields(SOLVER_FIELDS) && state_read_fields(INTEG_FIELDS);
}

const StateFieldTable *solve_state_tables(int *n) {
    static const StateFieldTable tables[] = {
        {"solver", SOLVER_FIELDS.data(), static_cast<int>(SOLVER_FIELDS.size())},
        {"integrator", INTEG_FIELDS.data(), static_cast<int>(INTEG_FIELDS.size())},
    };
    *n = 2;
    return tables;
}

// ---- remembered values ------------------------------------------------------------------
// The slots in use come first, oldest first; a name is held at most once.
static int memo_find(const char *name, int length) {
    SolverState &s = solve_detail::solver;
    // Lengths must agree before bytes are compared, so AB does not match ABC. The length > 0 test
    // keeps an empty name from matching an unused slot, whose length is 0.
    for (int i = 0; i < 10; i++)
        if (s.memo_len[i] == length && length > 0 && std::memcmp(s.memo_name[i], name, static_cast<size_t>(length)) == 0)
            return i;
    return -1;
}

static void memo_drop(int i) {
    SolverState &s = solve_detail::solver;
    val_free(s.memo_value[i]);
    // Later slots move down by one: dropping slot 3 moves 4 to 9 into 3 to 8. The value pointers
    // themselves move, without copying the values, and for slot 9 the loop does nothing.
    for (int k = i; k < 9; k++) {
        std::memcpy(s.memo_name[k], s.memo_name[k + 1], 7);
        s.memo_len[k] = s.memo_len[k + 1];
        s.memo_value[k] = s.memo_value[k + 1];
    }
    // After the shift slot 8 owns what slot 9 held, so slot 9 must be cleared or the same value
    // would be freed twice.
    s.memo_len[9] = 0;
    s.memo_value[9] = nullptr;
}

void solve_forget_value(const char *name, int length) {
    int i = memo_find(name, length);
    if (i >= 0) memo_drop(i);
}

void solve_remember_value(const char *name, int length, const Value *value) {
    if (length < 1 || length > 7) return;
    // Copied before the old entry is dropped, because value may be the very one in the slot, and
    // because running out of memory then leaves the old guess in place.
    Value *copy = val_duplicate(value);
    if (copy == nullptr) return;   // only a guess is lost
    solve_forget_value(name, length);
    SolverState &s = solve_detail::solver;
    int used = 0;
    while (used < 10 && s.memo_len[used] > 0) used++;
    // With ten names held and a new one coming, the oldest in slot 0 goes, the rest move down and
    // slot 9 takes the newcomer.
    if (used == 10) {
        memo_drop(0);
        used = 9;
    }
    std::memcpy(s.memo_name[used], name, static_cast<size_t>(length));
    s.memo_len[used] = length;
    s.memo_value[used] = copy;
}

// The result still belongs to the slot: it is gone once the name is forgotten or remembered again,
// pushed out as the oldest, or the records are cleared or loaded.
const Value *solve_remembered_value(const char *name, int length) {
    int i = memo_find(name, length);
    return i >= 0 ? solve_detail::solver.memo_value[i] : nullptr;
}
