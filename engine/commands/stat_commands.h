// Statistics: the summation block (running sums of the data points in
// consecutive cells of "REGS", from sigma_block().start on), Σ+ and Σ-, the block
// size (LINΣ 6 sums, ALLΣ 13), the four curve models with BEST, the fit
// results and forecasts, and the summary statistics SUM, MEAN, SDEV, WMEAN.
//
// Block layout (offset from sigma_block().start): 0 Σx, 1 Σx², 2 Σy, 3 Σy², 4 Σxy,
// 5 n; with flag 60 also 6 Σln x, 7 Σ(ln x)², 8 Σln y, 9 Σ(ln y)²,
// 10 Σln x·ln y, 11 Σx·ln y, 12 Σy·ln x.  Flags 61, 62, 63 record that LOGF,
// EXPF, PWRF cannot be fitted; flags 56-59 the current model.
//
// Every sum, slope, intercept and forecast that would overflow is clamped to
// the largest finite value of its sign: statistics never report overflow.
#pragma once

#include "core/command_numbers.h"
#include "core/command_table.h"
#include "numbers/real.h"

union MatrixCell;

constexpr int FLAG_STAT_LINF = 56;      // 56-59: the model, at most one set
constexpr int FLAG_STAT_ALL_SUMS = 60;  // the block has 13 cells, else 6
constexpr int FLAG_STAT_NO_LOGF = 61;   // some x <= 0, or no logarithmic sums
constexpr int FLAG_STAT_NO_EXPF = 62;   // some y <= 0, or no logarithmic sums
constexpr int FLAG_STAT_NO_PWRF = 63;   // either

constexpr int STAT_BLOCK_SMALL = 6;
constexpr int STAT_BLOCK_FULL = 13;

// The commands work on a scratch copy of the block and of one model's fit,
// file-local to stat_commands.cpp: each command loads them afresh, so they
// are no calculator state.

// Checks the block and copies it into the scratch copy: 9 for no visible "REGS", a
// block start below 0 or a "REGS" too small, 4 for a "REGS" that is not a
// real matrix, 1 for a text cell in the block.
ErrorCode stat_load_sums();

// Adds (sign 1) or subtracts (any other sign) one point's terms to the block
// starting at block, setting flags 61-63 as the point requires; the new n.
CalcReal stat_accumulate(MatrixCell *block, const CalcReal &x, const CalcReal &y, int sign);

// 0 LINF, 1 LOGF, 2 EXPF, 3 PWRF by flags 56-59; -1 when none is set.
int stat_model_index();
// Loads the block and fills the fit's sums for the model: the block's error,
// 25 for no model or one the data cannot take.
ErrorCode stat_fit_setup(int model);
// The slope and intercept from the fit's sums; 24 for fewer than 2 points or
// all u equal.
ErrorCode stat_fit_line();
// The correlation coefficient of one model, within [-1, 1].
ErrorCode stat_model_correlation(int model, CalcReal *r);
