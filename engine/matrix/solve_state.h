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
    int32_t state, which, toggle, restart_window, stall_count;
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
