/*
 * Keeps the return stack in one shared state record: a push adds a frame for a program or a
 * marker, and a pop ends the current level and yields the position to continue at. The return
 * functions build on the pop and then either move the program position, stop the run or hand over
 * to the engine registered for the marker. Stack depth doubles as the level number for locals,
 * stop levels and the saved lift flag, so work on a level has to happen before its frame is
 * popped. Engine handlers live outside that record and survive its reset.
 */
#include "core/rtn.h"

#include "commands/stack_depth_commands.h"
#include "core/display_calls.h"
#include "core/exec.h"
#include "core/program_code.h"
#include "core/run_loop.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/variables.h"

namespace rtn_detail { ReturnStackState state; }

namespace {

// The engines behind the markers, by RTN_MARKER_SOLVER - marker; filled at
// the engine's registration step.  Not part of the state: a memory clear
// keeps them.
constexpr int MARKER_ENGINES = RTN_MARKER_SOLVER - RTN_MARKER_PLOT + 1;
RtnMarkerHandler marker_engines[MARKER_ENGINES];
RtnProgramFreedFn program_freed = nullptr;

// Markers count downwards, so the subtraction turns -2 into slot 0 and -5 into slot 3. Anything
// outside that range gives -1, which callers must test before indexing.
int marker_slot(int marker) {
    return marker <= RTN_MARKER_SOLVER && marker >= RTN_MARKER_PLOT ? RTN_MARKER_SOLVER - marker : -1;
}

// Ordinary program indexes and the equation editor's marker match no branch, so push and pop can
// call this for every frame.
void set_marker_flag(int program, bool on) {
    if (program == RTN_MARKER_SOLVER) rtn_detail::state.solver_marker_active = on;
    else if (program == RTN_MARKER_INTEG) rtn_detail::state.integ_marker_active = on;
    else if (program == RTN_MARKER_PLOT) rtn_detail::state.plot_marker_active = on;
}

void set_word_bit(ReturnFrame *f, uint32_t bit, bool on) {
    if (on) f->word |= bit;
    else f->word &= ~bit;
}

}  // namespace

// ---- push, pop, return --------------------------------------------------------------------
ErrorCode rtn_push(int dir, int program, int offset) {
    // The limit is tested before any growth. RTN_MAX_DEPTH is a multiple of RTN_GROWTH (1024 = 64
    // * 16), so the capacity never passes it.
    if (rtn_detail::state.return_stack_depth >= RTN_MAX_DEPTH) return E_RTN_STACK_FULL;
    if (rtn_detail::state.return_stack_depth == rtn_detail::state.return_stack_capacity) {
        void *p = mem_realloc(rtn_detail::state.return_stack, sizeof(ReturnFrame) * (rtn_detail::state.return_stack_capacity + RTN_GROWTH));
        // The state's pointer and capacity are still the old ones here, so a failed growth adds no
        // frame and changes no marker flag.
        if (p == nullptr) return E_INSUFFICIENT_MEMORY;
        rtn_detail::state.return_stack = static_cast<ReturnFrame *>(p);
        rtn_detail::state.return_stack_capacity += RTN_GROWTH;
    }
    ReturnFrame &f = rtn_detail::state.return_stack[rtn_detail::state.return_stack_depth++];
    f.dir = dir;
    // Writes the whole word, so a reused slot loses the lift, STK and MAT bits of its previous
    // frame. A marker keeps its sign in 29 bits: -2 is stored as 0x1FFFFFFE, and bit 28 identifies
    // it as negative.
    rtn_frame_init(&f, program);
    f.offset = offset;
    set_marker_flag(program, true);
    return E_NONE;
}

// Both cleanup steps run while the depth still names the level being left. The matrix state comes
// first because it is read from a local that the next step frees.
void rtn_pop(ProgramPosition *position, bool *stop) {
    rtn_restore_matrix_edit();
    rtn_drop_level_locals();
    if (rtn_detail::state.return_stack_depth > 0) {
        // The array is not shrunk, so the reference stays valid after the depth goes down.
        const ReturnFrame &f = rtn_detail::state.return_stack[--rtn_detail::state.return_stack_depth];
        *position = ProgramPosition{f.dir, rtn_frame_program_index(f), f.offset};
        *stop = rtn_detail::state.stop_level >= rtn_detail::state.return_stack_depth;
        // A stop level fires once. With level 2 set, a pop from depth 3 to 2 stops and clears it,
        // while a pop from 4 to 3 leaves it waiting. The idle value -1 is below every depth and
        // never matches.
        if (*stop) rtn_detail::state.stop_level = -1;
        set_marker_flag(position->program, false);
        return;
    }
    if (rtn_detail::state.resume_position.program != -1) {
        *position = rtn_detail::state.resume_position;
        // The remembered position is handed out once; the next pop of an empty stack gives
        // RTN_MARKER_END.
        rtn_detail::state.resume_position = ProgramPosition{0, -1, -1};
        *stop = true;
    } else {
        *position = ProgramPosition{0, RTN_MARKER_END, -1};
        *stop = false;
    }
    rtn_detail::state.stop_level = -1;
    rtn_detail::state.level0_stk_flag = false;
}

void rtn_discard_frame() {
    ProgramPosition ignored;
    bool stop;
    rtn_pop(&ignored, &stop);
}

ErrorCode rtn_return(ErrorCode code) {
    ProgramPosition to;
    bool stop;
    rtn_pop(&to, &stop);
    // A frame whose program is gone (a directory edit shifted the indexes)
    // must not become the position: the run stops where it is.
    if (to.program >= 0 && prog_entry(to.dir, to.program) == nullptr) return E_INTERNAL_ERROR;
    if (to.program >= 0) {
        prog_set_position(to);
        // E_NO skips the line at the return point, as a false test does. An END there is not
        // skipped, so execution cannot run past the program's end.
        if (code == E_NO) {
            const ProgramEntry *e = prog_current();
            if (e != nullptr && to.offset >= 0 && to.offset < e->code_length &&
                !prog_code_is_end(e->code + to.offset))
                prog_set_offset(prog_state().pos.offset + (prog_code_line_length(e->code + to.offset)));
        }
        return stop ? E_STOP : E_NONE;
    }
    if (to.program == RTN_MARKER_END) {
        const ProgramEntry *e = prog_current();
        // A position at or beyond the last byte has no line to show or run, so it becomes -1.
        if (e == nullptr || prog_state().pos.offset >= e->code_length) prog_set_offset(-1);
        if (code == E_YES || code == E_NO) prog_show_error(code);
        return E_STOP;
    }
    return rtn_marker_return(to.program, false, stop);
}

ErrorCode rtn_error_return(ErrorCode code) {
    // Tested before the pop, so the frames are still in place when the evaluation is re-entered.
    if (rtn_solver_or_plot_active() && exec_is_evaluation_error(code)) return exec_reenter_failed_evaluation();
    ProgramPosition to;
    bool stop;
    rtn_pop(&to, &stop);
    if (to.program >= 0 && prog_entry(to.dir, to.program) != nullptr) {
        prog_set_position(to);
        // Report the error at the calling line: the step before the return point.
        int line = prog_offset_to_line(to.offset);
        exec_set_step_offset(prog_line_to_offset(line - 1));
    }
    return code;
}

bool rtn_unwind_to_solver(int *marker) {
    int mode = -1;   // the last mode an "STK" local noted
    bool stop = false;
    *marker = 0;
    while (rtn_detail::state.return_stack_depth > 0) {
        // Has to be read before the pop, which frees the level's locals. Levels without a saved
        // mode leave the variable alone, so the outermost popped level that has one decides.
        rtn_saved_stack_mode(&mode);
        ProgramPosition p;
        rtn_pop(&p, &stop);
        if (p.program == RTN_MARKER_SOLVER || p.program == RTN_MARKER_PLOT) {
            *marker = p.program;
            break;
        }
    }
    CommandArg restore_arg;   // as a command: a dynamic stack's array is trimmed
    // With mode still -1 no level changed the stack mode, and neither command runs.
    if (mode == 0) cmd_4stk(&restore_arg);
    else if (mode == 1) cmd_nstk(&restore_arg);
    return stop;
}

void rtn_drop_level_locals() { var_drop_level_locals(rtn_detail::state.return_stack_depth); }

// Resetting the whole record also returns the capacity to 0, so a later push allocates afresh. The
// registered engine handlers are untouched.
void rtn_release() {
    mem_free(rtn_detail::state.return_stack);
    rtn_detail::state = {};
}

// ---- frame word accessors and the saved lift flag ---------------------------------------
int rtn_depth() { return rtn_detail::state.return_stack_depth; }

void rtn_frame_set_mat(ReturnFrame *f, bool on) { set_word_bit(f, RTN_WORD_MAT, on); }
void rtn_frame_set_stk(ReturnFrame *f, bool on) { set_word_bit(f, RTN_WORD_STK, on); }
void rtn_frame_store_lift(ReturnFrame *f, bool on) { set_word_bit(f, RTN_WORD_LIFT, on); }

// Level 0 has no frame to hold the bit, so its copy sits in the state. Saving and reading choose
// the place by the current depth and agree only at the same depth.
void rtn_save_lift_flag() {
    if (rtn_detail::state.return_stack_depth == 0) rtn_detail::state.lift_flag_level0 = flag_is_set(FLAG_LIFT_DISABLED);
    else rtn_frame_store_lift(&rtn_detail::state.return_stack[rtn_detail::state.return_stack_depth - 1], flag_is_set(FLAG_LIFT_DISABLED));
}

bool rtn_saved_lift_flag() {
    if (rtn_detail::state.return_stack_depth == 0) return rtn_detail::state.lift_flag_level0;
    return rtn_frame_saved_lift(rtn_detail::state.return_stack[rtn_detail::state.return_stack_depth - 1]);
}

// ---- marker and caller queries ----------------------------------------------------------
bool rtn_solver_active() { return rtn_detail::state.solver_marker_active; }
bool rtn_integrator_active() { return rtn_detail::state.integ_marker_active; }
bool rtn_solver_or_plot_active() { return rtn_detail::state.solver_marker_active || rtn_detail::state.plot_marker_active; }

// ---- the engines behind the markers -----------------------------------------------------
void rtn_set_marker_handler(int marker, const RtnMarkerHandler &handler) {
    const int slot = marker_slot(marker);
    if (slot >= 0) marker_engines[slot] = handler;
}

// The pointer leads into the static table, so a later registration for the same marker shows
// through it.
const RtnMarkerHandler *rtn_marker_handler(int marker) {
    const int slot = marker_slot(marker);
    return slot >= 0 ? &marker_engines[slot] : nullptr;
}

ErrorCode rtn_marker_return(int marker, bool evaluation_failed, bool stop) {
    const RtnMarkerHandler *engine = rtn_marker_handler(marker);
    // An engine slot that was never filled is zero-initialised, so its null resume ends here as an
    // error instead of a call through null.
    if (engine == nullptr || engine->resume == nullptr) return E_INTERNAL_ERROR;
    return engine->resume(evaluation_failed, stop);
}

void rtn_abandon_marker_chains() {
    for (const RtnMarkerHandler &engine : marker_engines)
        if (engine.abandon) engine.abandon();
}

void rtn_set_program_freed_handler(RtnProgramFreedFn handler) { program_freed = handler; }
RtnProgramFreedFn rtn_program_freed_handler() { return program_freed; }

bool rtn_names_dir(int dir) {
    for (int i = 0; i < rtn_detail::state.return_stack_depth; i++)
        if (rtn_detail::state.return_stack[i].dir == dir) return true;
    return false;
}

// Searches from the top and passes over frames with directory 0, which is what markers carry. An
// equation's program called through a marker is thus still found below it.
bool rtn_called_from_program() {
    for (int i = rtn_detail::state.return_stack_depth - 1; i >= 0; i--)
        if (rtn_detail::state.return_stack[i].dir > 0) return rtn_detail::state.return_stack[i].dir != DIR_EQUATIONS_ID;
    return true;
}

// ---- stop levels and the resume position ------------------------------------------------
void rtn_set_stop_level_over() { rtn_detail::state.stop_level = rtn_detail::state.return_stack_depth; }

// At depth 0 an earlier stop level stays as it was, whereas rtn_set_stop_level_caller would set it
// to -1.
void rtn_set_stop_level_out() {
    if (rtn_detail::state.return_stack_depth > 0) rtn_detail::state.stop_level = rtn_detail::state.return_stack_depth - 1;
}

void rtn_set_stop_level_caller() { rtn_detail::state.stop_level = rtn_detail::state.return_stack_depth - 1; }

void rtn_forget_stop_and_markers() {
    rtn_detail::state.stop_level = -1;
    rtn_detail::state.solver_marker_active = rtn_detail::state.integ_marker_active = rtn_detail::state.plot_marker_active = false;
}

void rtn_clear_level0_lift() { rtn_detail::state.lift_flag_level0 = false; }

// A level below the depth belongs to a caller still on the stack and is kept: level 1 at depth 3
// stays, level 3 at depth 3 goes.
bool rtn_clear_stop_level() {
    if (rtn_detail::state.stop_level < rtn_detail::state.return_stack_depth) return false;
    rtn_detail::state.stop_level = -1;
    return true;
}

void rtn_save_resume_pc() {
    // Program -1 marks the position as absent, so an older remembered position cannot be resumed
    // by mistake.
    if (prog_state().pos.dir == DIR_EQUATIONS_ID || prog_state().pos.program < 0) rtn_detail::state.resume_position = ProgramPosition{-1, -1, -1};
    else rtn_detail::state.resume_position = prog_state().pos;
}

void rtn_resume_after_error() {
    // Clearing the stack pops level 0, which takes the remembered position.
    ProgramPosition to = rtn_detail::state.resume_position;
    dir_clear_return_stack();
    // Set again after the clearing, so the position is used up whether or not a pop already took
    // it.
    rtn_detail::state.resume_position = ProgramPosition{-1, -1, -1};
    if (to.program >= 0) prog_set_position(to);
}

// The END of the last program of the current directory: where a position on
// a freed equation program goes.
void rtn_move_off_equation_program(ProgramPosition *p, int program) {
    if (p->dir != DIR_EQUATIONS_ID || p->program != program) return;
    Directory *d = dir_current();
    if (d == nullptr || d->program_count == 0) {
        *p = ProgramPosition{-1, -1, -1};
        return;
    }
    // The position is two bytes before the end of the code: length 10 gives offset 8. Shorter code
    // than two bytes gives -1.
    const ProgramEntry &e = d->programs[d->program_count - 1];
    *p = ProgramPosition{d->id, d->program_count - 1, e.code_length >= 2 ? e.code_length - 2 : -1};
}

// The current and the remembered position move first; the registered handler, if any, then deals
// with the return points its engine keeps.
void rtn_forget_equation_program(int program) {
    ProgramPosition pos = prog_state().pos;
    rtn_move_off_equation_program(&pos, program);
    prog_set_position(pos);
    rtn_move_off_equation_program(&rtn_detail::state.resume_position, program);
    if (program_freed) program_freed(program);
}
