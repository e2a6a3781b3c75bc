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

struct SolverState {
    int32_t reserved;
    Value *chosen_equation;   // owned
    char chosen_program[7];
    int32_t chosen_program_len;
    Value *active_equation;   // owned
    char active_program[7];
    int32_t active_program_len;
    Value *saved_t;           // owned
    char variable[7];
    int32_t variable_len;
    SolveReturnPoint ret;
    int32_t state;   // a SolverStateCode
    int32_t which;   // a SolvePoint
    int32_t toggle, restart_window, stall_count;
    CalcReal restart_x, x1, x2, x3, f1, f2, prev_x, cur_x, cur_f, mid_x, mid_f, best_f, best_x, second_f,
        second_x;
    char memo_name[10][7];
    int32_t memo_len[10];
    Value *memo_value[10];    // owned
    int32_t last_progress_ms;
    int32_t start_depth;
    Value *guess_unit;        // owned
    CalcReal prev_diff;
    int32_t reversal_count;
};

struct IntegratorState {
    int32_t reserved;
    Value *chosen_equation;
    char chosen_program[7];
    int32_t chosen_program_len;
    Value *active_integrand;
    char active_program[7];
    int32_t active_program_len;
    Value *saved_t;
    char variable[7];
    int32_t variable_len;
    SolveReturnPoint ret;
    int32_t phase;
    CalcReal llim, ulim, acc, lower, width, change;
    int32_t level, reserved2, done_points, estimates;
    CalcReal step, sum;
    CalcReal work[5];
    CalcReal estimate[6];
    int32_t points;
    CalcReal u, weight, abscissa, trapezoid, result;
    int32_t start_depth;
    Value *limit_unit, *integrand_unit;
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

extern SolverState solver_state;
extern IntegratorState integ_state;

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
