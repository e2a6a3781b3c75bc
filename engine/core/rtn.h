// The return stack: one frame per subroutine call (XEQ, XEQL, EVAL, ...) that
// records where to continue, and marker frames that make a return go back
// into the solver, the integrator, the equation editor or the plot renderer.
// Each depth is also a level of local variables: the locals made while a
// frame is on top belong to it and go when it is popped.
//
// Map of this header:
//   frames, markers and globals
//   push, pop, return
//   frame word accessors and the saved lift flag
//   marker and caller queries
//   the engines behind the markers
//   stop levels and the resume position
//   the hidden locals "MAT" and "STK" (rtn_locals.cpp)
#pragma once

#include <cstdint>

#include "numbers/errors.h"
#include "core/program.h"

struct Value;

// ---- frames, markers and globals ---------------------------------------------------
// word: bits 0-28 the program index (29-bit two's complement), bit 29 the
// caller's flag 30, bit 30 the level owns an "STK" local, bit 31 a "MAT" local.
struct ReturnFrame {
    int32_t dir;     // directory of the program; 0 for a marker
    uint32_t word;
    int32_t offset;  // byte offset where execution continues
};

constexpr int RTN_MAX_DEPTH = 1024;
constexpr int RTN_GROWTH = 16;

// Negative program indexes.  RTN_MARKER_END never stands in a frame: it is
// what popping the empty stack gives, and returning to it ends the run.
constexpr int RTN_MARKER_END = -1;
constexpr int RTN_MARKER_SOLVER = -2;
constexpr int RTN_MARKER_INTEG = -3;
constexpr int RTN_MARKER_EQN_EDITOR = -4;
constexpr int RTN_MARKER_PLOT = -5;

constexpr uint32_t RTN_WORD_INDEX_MASK = 0x1FFFFFFFu;
constexpr uint32_t RTN_WORD_LIFT = 1u << 29;
constexpr uint32_t RTN_WORD_STK = 1u << 30;
constexpr uint32_t RTN_WORD_MAT = 1u << 31;

// The return stack and its companions.  Written by the rtn module only
// (rtn*.cpp) and by the state file's reader, through rtn_state_own.h.
struct ReturnStackState {
    ReturnFrame *return_stack = nullptr;  // owned; grows by RTN_GROWTH frames
    int32_t return_stack_depth = 0;       // frames in use, 0 to RTN_MAX_DEPTH
    int32_t return_stack_capacity = 0;    // frames allocated, a multiple of RTN_GROWTH
    // The three frame flags of level 0 (no frame): flag 30, an "STK" local, a "MAT" local.
    bool lift_flag_level0 = false;
    bool level0_stk_flag = false;
    bool level0_mat_flag = false;
    bool solver_marker_active = false;    // a solver marker frame is on the stack
    bool integ_marker_active = false;     // an integrator marker frame is on the stack
    bool plot_marker_active = false;      // a plot marker frame is on the stack
    int32_t stop_level = -1;              // depth where SST over/out stops; -1 none
    ProgramPosition resume_position = {0, -1, -1};  // where to go on after an equation's error; program -1 none
};

namespace rtn_detail { extern ReturnStackState state; }   // written by the rtn module only
inline const ReturnStackState &rtn_state() { return rtn_detail::state; }

// ---- push, pop, return --------------------------------------------------------------------
// 0; 38 "RTN Stack Full" at RTN_MAX_DEPTH frames; 34 when the array cannot
// grow.  A marker is pushed as (0, marker).
ErrorCode rtn_push(int dir, int program, int offset);
// Drops the level's locals and pops the top frame into *position (dir,
// program, offset).  The empty stack gives the resume position when one is
// kept (with stop), else (0, RTN_MARKER_END, -1).  stop: the step-over or
// step-out stop level was reached.
void rtn_pop(ProgramPosition *position, bool *stop);
// Pops and forgets the frame (a failed XEQ, clearing the stack).
void rtn_discard_frame();
// The common core of RTN, END, RTNYES and RTNNO (code 0, 12, 13): 0 goes on
// in the caller, 14 stops the run, or what a marker's engine answers.
ErrorCode rtn_return(ErrorCode code);
// RTNERR's core: pops one frame and reports code at the calling line.
// Inside a solver or plot evaluation the errors it recovers from unwind to
// its marker and re-enter it instead.
ErrorCode rtn_error_return(ErrorCode code);
// Pops frames down to and including the nearest solver or plot marker and
// puts back the stack mode the last popped "STK" local noted.  *marker gets
// RTN_MARKER_SOLVER or RTN_MARKER_PLOT (0 when none was on the stack); the
// result is the last pop's stop flag.
bool rtn_unwind_to_solver(int *marker);
// Frees every local whose level is at or above the depth.
void rtn_drop_level_locals();
// Teardown: the array goes (the stack must be empty).
void rtn_release();

// ---- frame word accessors and the saved lift flag ---------------------------------------
int rtn_depth();
inline bool rtn_frame_is_marker(const ReturnFrame &f) { return (f.word & (1u << 28)) != 0; }
inline int rtn_frame_program_index(const ReturnFrame &f) {
    uint32_t v = f.word & RTN_WORD_INDEX_MASK;
    return (v & (1u << 28)) ? static_cast<int>(v | ~RTN_WORD_INDEX_MASK) : static_cast<int>(v);
}
inline void rtn_frame_init(ReturnFrame *f, int program) {
    f->word = static_cast<uint32_t>(program) & RTN_WORD_INDEX_MASK;
}
inline bool rtn_frame_has_mat(const ReturnFrame &f) { return (f.word & RTN_WORD_MAT) != 0; }
inline bool rtn_frame_has_stk(const ReturnFrame &f) { return (f.word & RTN_WORD_STK) != 0; }
inline bool rtn_frame_saved_lift(const ReturnFrame &f) { return (f.word & RTN_WORD_LIFT) != 0; }
void rtn_frame_set_mat(ReturnFrame *f, bool on);
void rtn_frame_set_stk(ReturnFrame *f, bool on);
void rtn_frame_store_lift(ReturnFrame *f, bool on);
// Flag 30 into the top frame (level 0's copy at depth 0).
void rtn_save_lift_flag();
bool rtn_saved_lift_flag();
// In-out: 1 or 0 from the top frame's saved "STK" mode, unchanged without one.
void rtn_saved_stack_mode(int *mode);

// ---- marker and caller queries ----------------------------------------------------------
bool rtn_solver_active();       // a solver marker frame is on the stack
bool rtn_integrator_active();   // an integrator marker frame is on the stack
bool rtn_solver_or_plot_active();
bool rtn_names_dir(int dir);    // some frame returns into the directory
// False when the nearest frame with a directory above 0 is in directory 1
// (an equation's program); true otherwise and on the empty stack.
bool rtn_called_from_program();

// ---- the engines behind the markers -----------------------------------------------------
// What the engine that runs the user's function as a program (the solver,
// the integrator, the equation editor, the plot renderer) registers for its
// marker at the engine's registration step.
struct RtnMarkerHandler {
    // Its marker frame was popped: by a return (evaluation_failed false) or
    // by the unwind after its function failed.  stop is the pop's stop flag;
    // the engine goes on and its result is the return's result.
    ErrorCode (*resume)(bool evaluation_failed, bool stop);
    // A run stops with an error that nothing re-entered for: the engine lets
    // go of a call chain it has under way.  Null when it keeps none.
    void (*abandon)();
};
// A marker outside RTN_MARKER_SOLVER ... RTN_MARKER_PLOT is ignored.
void rtn_set_marker_handler(int marker, const RtnMarkerHandler &handler);
// The registered handler, null for a marker outside the range.
const RtnMarkerHandler *rtn_marker_handler(int marker);
// Hands control to the marker's engine; 36 "Internal Error" for a marker
// without a registered engine.
ErrorCode rtn_marker_return(int marker, bool evaluation_failed, bool stop);
// Every engine's abandon, in marker order.
void rtn_abandon_marker_chains();
// An equation's program slot is being freed: the engine that keeps return
// points (the solver and integrator) moves them off it.  Null: none kept.
using RtnProgramFreedFn = void (*)(int program);
void rtn_set_program_freed_handler(RtnProgramFreedFn handler);
RtnProgramFreedFn rtn_program_freed_handler();

// ---- stop levels and the resume position ------------------------------------------------
void rtn_set_stop_level_over();   // SST→ over a call: stop back at this depth
void rtn_set_stop_level_out();    // SST↑: stop in the caller
void rtn_set_stop_level_caller(); // SST↑ from the keys: the caller's depth, none at depth 0
// Memory clear: no stop level, no marker flags (the frames are gone already).
void rtn_forget_stop_and_markers();
void rtn_clear_level0_lift();     // level 0's saved flag 30 goes off
// A stop level at or above the depth is dropped; true when it was.
bool rtn_clear_stop_level();
// Remembers the position unless it is an equation's program or a marker.
void rtn_save_resume_pc();
// After an error inside an equation's evaluation: the return stack is
// cleared and the run goes on at the remembered position, when there is one.
void rtn_resume_after_error();
// An equation's program slot is being freed: positions on it move away.
void rtn_forget_equation_program(int program);
// A position on that program of directory 1 moves to the END of the current
// directory's last program (none when the directory has no program).
void rtn_move_off_equation_program(ProgramPosition *p, int program);

// ---- the hidden locals "MAT" and "STK" -------------------------------------------------
// "MAT" holds the caller's INDEX state: name, directory (or minus the local
// level), row, column (-1 on a list), then the nested-list path, one packed
// real per step.  An empty list stands for "no INDEX state".
//
// EDITN and INDEX: saves the INDEX state in the level's "MAT" (once per
// level) and closes it for the callee.  0 or 34.
ErrorCode rtn_save_matrix_edit();
// CLV deletes a variable: when it is the one the callee's INDEX works on and
// the level saved the caller's state, that state comes back.
void rtn_restore_matrix_edit_for(const char *name, int length);
// The pop's first step: the level's "MAT", if any, becomes the INDEX state again.
void rtn_restore_matrix_edit();
// A path step packed into one integer: first + (second - first, 16 bits) * 2^32.
int64_t rtn_pack_path_step(int32_t first, int32_t second);
void rtn_unpack_path_step(int64_t packed, int32_t *first, int32_t *second);

// "STK" of FUNC: {argument, mode string, caller's stack (T first), caller's
// LASTx}.  The mode string: caller's dynamic stack, mode changed by
// L4STK/LNSTK, caller's lift disabled, caller's flag 25 (each "1" or "0"),
// then the caller's last_error as one byte and, when that is -1, its custom
// text.  "STK" of L4STK/LNSTK: {-1, caller's mode, [caller's stack]}.
//
// FUNC n (tens digit inputs, ones digit outputs): 11 not running, 8 too few
// items, 41 when the level has an "STK" already, 34.
ErrorCode rtn_func(int argument);
// L4STK (false) and LNSTK (true): 41 when the level's mode was already
// changed, or L4STK/LNSTK made its "STK"; 34; 4STK's error.
ErrorCode rtn_local_stack_mode(bool dynamic);
// RTN, RTNYES, RTNNO and END (error false), RTNERR (true): gives the caller
// back its stack, with the function's results unless error.  0 when the
// level owns no "STK"; 5 when its local went missing; 34.
ErrorCode rtn_restore_func_stack(bool error);
// FSTACK: 0 a copy of the caller's LASTx, n >= 1 of its level n.  41 outside
// a FUNC, 10 when the caller's stack is shallower, 34.
ErrorCode rtn_fstack_item(int n, Value **value);
