// The equation commands: text and equations (PARSE, UNPARSE, EQN?),
// evaluation (EVAL, EVALN, the catalogue's EVAL, the embedded-equation step,
// FSTART, FSTACK, ->PAR), the parse and solve modes, the local branches and
// global storage of compiled equations (GTOL, XEQL, GSTO, GRCL, SVAR,
// GETEQN), item access (GETITEM, PUTITEM), comparisons and logic with real
// truth values, IF?, and the thirteen summation-register recalls.
#pragma once

#include "core/command_numbers.h"
#include "core/command_table.h"

// GETITEM (get) and PUTITEM.
ErrorCode eqn_item_access(CommandArg *arg, bool get);
// Yes and No become a real 1 and 0 in place of X and Y; other codes pass.
ErrorCode eqn_truth_result(ErrorCode answer);
// Pushes the cell of the summation block at that offset from sigma_block().start.
ErrorCode stat_push_sum_register(int offset);
