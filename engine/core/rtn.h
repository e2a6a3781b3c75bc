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
//   stop levels and the resume position
#pragma once

#include <cstdint>

#include "core/errors.h"
#include "core/program.h"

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

extern ReturnFrame *return_stack;   // owned; grows by RTN_GROWTH frames
extern int32_t return_stack_depth;
extern int32_t return_stack_capacity;
// The three frame flags of level 0 (no frame).
extern bool lift_flag_level0, level0_stk_flag, level0_mat_flag;
extern bool solver_marker_active, integ_marker_active, plot_marker_active;
extern int32_t stop_level;               // -1 = none
extern ProgramPosition resume_position;  // program -1 = none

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
ErrorCode rtn_error_return(ErrorCode code);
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

// ---- stop levels and the resume position ------------------------------------------------
void rtn_set_stop_level_over();   // SST→ over a call: stop back at this depth
void rtn_set_stop_level_out();    // SST↑: stop in the caller
// A stop level at or above the depth is dropped; true when it was.
bool rtn_clear_stop_level();
// Remembers prog_pos unless it is an equation's program or a marker.
void rtn_save_resume_pc();
// An equation's program slot is being freed: positions on it move away.
void rtn_forget_equation_program(int program);
