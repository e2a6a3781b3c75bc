// The equation commands: text and equations (PARSE, UNPARSE, EQN?),
// evaluation (EVAL, EVALN, the catalogue's EVAL, the embedded-equation step,
// FSTART, FSTACK, ->PAR), the parse and solve modes, the local branches and
// global storage of compiled equations (GTOL, XEQL, GSTO, GRCL, SVAR,
// GETEQN), item access (GETITEM, PUTITEM), comparisons and logic with real
// truth values, IF?, and the thirteen summation-register recalls.
#pragma once

#include "core/command_numbers.h"
#include "core/command_table.h"

ErrorCode cmd_parse(CommandArg *arg);
ErrorCode cmd_unparse(CommandArg *arg);
ErrorCode cmd_eval(CommandArg *arg);
ErrorCode cmd_evaln(CommandArg *arg);
ErrorCode cmd_eval_menu(CommandArg *arg);
ErrorCode cmd_eqn_q(CommandArg *arg);
ErrorCode cmd_gtol(CommandArg *arg);
ErrorCode cmd_xeql(CommandArg *arg);
ErrorCode cmd_gsto(CommandArg *arg);
ErrorCode cmd_grcl(CommandArg *arg);
ErrorCode cmd_svar(CommandArg *arg);
ErrorCode cmd_getitem(CommandArg *arg);
ErrorCode cmd_putitem(CommandArg *arg);
ErrorCode cmd_eq(CommandArg *arg);
ErrorCode cmd_ne(CommandArg *arg);
ErrorCode cmd_lt(CommandArg *arg);
ErrorCode cmd_gt(CommandArg *arg);
ErrorCode cmd_le(CommandArg *arg);
ErrorCode cmd_ge(CommandArg *arg);
ErrorCode cmd_land(CommandArg *arg);
ErrorCode cmd_lor(CommandArg *arg);
ErrorCode cmd_lxor(CommandArg *arg);
ErrorCode cmd_lnot(CommandArg *arg);
ErrorCode cmd_if_q(CommandArg *arg);
ErrorCode cmd_geteqn(CommandArg *arg);
ErrorCode cmd_to_par(CommandArg *arg);
ErrorCode cmd_fstart(CommandArg *arg);
ErrorCode cmd_fstack(CommandArg *arg);
ErrorCode cmd_equation_literal(CommandArg *arg);

// GETITEM (get) and PUTITEM.
ErrorCode eqn_item_access(CommandArg *arg, bool get);
// Yes and No become a real 1 and 0 in place of X and Y; other codes pass.
ErrorCode eqn_truth_result(ErrorCode answer);
// Pushes the cell of the summation block at that offset from SigmaRegStart.
ErrorCode stat_push_sum_register(int offset);

#include "core/command_handlers.h"
