// The solver's and the integrator's records as the state file keeps them, and
// their section of the file.  The solver and integrator fill them when they join.
#pragma once

#include <cstdint>

#include "numbers/real.h"

struct Value;

// Where a solve or an integration returns to: flag, directory, program, offset.
struct SolveReturnPoint {
    int32_t flag;
    int32_t dir;
    int32_t program;
    int32_t offset;
};

// The solver's state: what the evaluation now running was for, so that the
// function's return to the marker continues the search there.  Kept in the
// state file: the values never change.
enum SolverStateCode : int32_t {
    SOLVE_STATE_IDLE = 0,
    SOLVE_STATE_FIRST_GUESS = 1,    // x1
    SOLVE_STATE_SECOND_GUESS = 2,   // x2 after a failed x1
    SOLVE_STATE_END = 3,            // the end named by which: both ends, outward expansion
    SOLVE_STATE_STEP = 4,           // x3 of a secant or limited step
    SOLVE_STATE_BISECTION = 5,      // x3 after a forced bisection
    SOLVE_STATE_MIDPOINT = 6,       // x3, the midpoint of a bracket
    SOLVE_STATE_RIDDERS = 7,        // x3, the Ridders point
    SOLVE_STATE_DIRECT = 8,         // the isolated equation
};

// The point evaluated last (SolverState::which), also kept in the state file.
enum SolvePoint : int32_t {
    SOLVE_POINT_CHOOSE = -1,   // the end of a search: the finish takes the best of the three
    SOLVE_POINT_X1 = 1,
    SOLVE_POINT_X2 = 2,
    SOLVE_POINT_X3 = 3,
};

// How a solve ended: the number left in T, and the message shown for it.
enum SolveEnd : int32_t {
    SOLVE_END_UNDECIDED = -1,      // the bracket collapsed: a root, or a sign reversal when it kept growing
    SOLVE_END_ROOT = 0,
    SOLVE_END_SIGN_REVERSAL = 1,
    SOLVE_END_EXTREMUM = 2,
    SOLVE_END_BAD_GUESSES = 3,
    SOLVE_END_CONSTANT = 4,
};

// start_depth on the four-level stack, where there is no depth to go back to.
constexpr int32_t SOLVE_FOUR_LEVELS = -2;

// The solver's record.  Written by the solver's files (solver.cpp,
// solve_commands.cpp, solve_state.cpp) and by tests through solve_state_own.h.
struct SolverState {
    int32_t reserved;             // kept in the file, unused
    Value *chosen_equation;       // owned; the equation chosen to solve, none for a program
    char chosen_program[7];       // the program chosen to solve
    int32_t chosen_program_len;   // 0 to 7; 0 none
    Value *active_equation;       // owned; the equation of the solve now running
    char active_program[7];       // the program of the solve now running
    int32_t active_program_len;
    Value *saved_t;               // owned; T from before the solve
    char variable[7];             // the unknown being solved for
    int32_t variable_len;
    SolveReturnPoint ret;         // where the solve returns to
    int32_t state;                // a SolverStateCode
    int32_t which;                // a SolvePoint
    int32_t toggle;               // 0 widen at x1, 1 at x2 (outward expansion)
    int32_t restart_window;       // below 0: the next restart tries 0 and 1, else around restart_x
    int32_t stall_count;          // evaluations without a better best_f
    CalcReal restart_x;           // the point a restart starts from
    CalcReal x1, x2, x3;          // the two ends and the new point
    CalcReal f1, f2;              // the function at x1 and x2
    CalcReal prev_x, cur_x, cur_f;  // the progress rows: the point before and the latest
    CalcReal mid_x, mid_f;        // a bracket's midpoint and its value
    CalcReal best_f, best_x;      // the smallest |f| seen and its point
    CalcReal second_f, second_x;  // the next smallest
    char memo_name[10][7];        // values kept as second guesses (solve_remember_value)
    int32_t memo_len[10];         // their name lengths
    Value *memo_value[10];        // owned
    int32_t last_progress_ms;     // clock of the last progress rows, in ms
    int32_t start_depth;          // stack depth at the start, or SOLVE_FOUR_LEVELS
    Value *guess_unit;            // owned; the unit of the guesses, none without
    CalcReal prev_diff;           // f2 - f1 of the last bracket, NaN none
    int32_t reversal_count;       // brackets in a row whose f2 - f1 grew with the same sign
};

// The integrator's record.  Written by integrator.cpp, solve_commands.cpp and
// solve_state.cpp, and by tests through solve_state_own.h.
struct IntegratorState {
    int32_t reserved;             // kept in the file, unused
    Value *chosen_equation;       // the equation chosen to integrate, none for a program
    char chosen_program[7];       // the program chosen to integrate
    int32_t chosen_program_len;   // 0 to 7; 0 none
    Value *active_integrand;      // the equation of the integration now running
    char active_program[7];       // the program of the integration now running
    int32_t active_program_len;
    Value *saved_t;               // T from before the integration
    char variable[7];             // the variable of integration
    int32_t variable_len;
    SolveReturnPoint ret;         // where the integration returns to
    int32_t phase;                // 0 idle; 1 and 2 while an integration runs
    CalcReal llim, ulim, acc;     // LLIM, ULIM and ACC as the integration took them
    CalcReal lower, width;        // llim and ulim - llim
    CalcReal change;              // the last two estimates' difference
    int32_t level;                // halvings so far, 1 to 20
    int32_t reserved2;            // kept in the file, unused
    int32_t done_points;          // points of the level evaluated so far
    int32_t estimates;            // entries of estimate in use, 0 to 5
    CalcReal step, sum;           // the level's step in u; the running weighted sum
    CalcReal work[5];             // extrapolation scratch kept across evaluations
    CalcReal estimate[6];         // trapezoid estimates of successive levels
    int32_t points;               // points of the level
    CalcReal u, weight, abscissa; // the point now evaluated: in u, its weight, in x
    CalcReal trapezoid;           // the running trapezoid sum
    CalcReal result;              // the extrapolated estimate
    int32_t start_depth;          // stack depth at the start, or SOLVE_FOUR_LEVELS
    Value *limit_unit, *integrand_unit;  // the units of the limits and of the integrand, none without
};

// The head both records share: reserved, the chosen and the active function
// with their programs, the saved T and the variable.
struct SolveRecordHead {
    int32_t *reserved;
    Value **chosen;
    char *chosen_program;
    int32_t *chosen_len;
    Value **active;
    char *active_program;
    int32_t *active_len;
    Value **saved_t;
    char *variable;
    int32_t *variable_len;
};
SolveRecordHead solver_record_head();
SolveRecordHead integ_record_head();

namespace solve_detail {   // written by the solver's and integrator's files only
extern SolverState solver;
extern IntegratorState integ;
}
inline const SolverState &solver_state() { return solve_detail::solver; }
inline const IntegratorState &integ_state() { return solve_detail::integ; }

// Frees the values the two records hold and zeroes them.
void solve_clear_state();
bool solve_write_state();
bool solve_read_state(int version);

// The solver keeps a copy of a variable's value from before a store through
// its variable menu, as a second guess: ten names at most, the oldest
// dropped first.  A copy that cannot be made is simply not kept.
void solve_remember_value(const char *name, int length, const Value *value);
void solve_forget_value(const char *name, int length);
const Value *solve_remembered_value(const char *name, int length);   // none when not kept

struct StateFieldTable;
// The section's tables of fields: the solver's and the integrator's.
const StateFieldTable *solve_state_tables(int *n);
