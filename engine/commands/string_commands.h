// String and list commands: building them (XSTR, NEWLIST, APPEND, EXTEND,
// ->LIST), taking them apart (SUBSTR, HEAD, LIST->), reading them (LENGTH,
// POS, REV, XVIEW, LIST?) and converting between numbers, characters and
// strings (S->N, N->S, NN->S, C->N, N->C).  Positions count from 0; a
// negative SUBSTR index counts from the end.
#pragma once

#include "core/command_numbers.h"
#include "core/command_table.h"

ErrorCode cmd_xstr(CommandArg *arg);
ErrorCode cmd_xview(CommandArg *arg);
ErrorCode cmd_append(CommandArg *arg);
ErrorCode cmd_extend(CommandArg *arg);
ErrorCode cmd_substr(CommandArg *arg);
ErrorCode cmd_length(CommandArg *arg);
ErrorCode cmd_head(CommandArg *arg);
ErrorCode cmd_rev(CommandArg *arg);
ErrorCode cmd_pos(CommandArg *arg);
ErrorCode cmd_s_to_n(CommandArg *arg);
ErrorCode cmd_n_to_s(CommandArg *arg);
ErrorCode cmd_nn_to_s(CommandArg *arg);
ErrorCode cmd_c_to_n(CommandArg *arg);
ErrorCode cmd_n_to_c(CommandArg *arg);
ErrorCode cmd_list_q(CommandArg *arg);
ErrorCode cmd_newlist(CommandArg *arg);
ErrorCode cmd_to_list(CommandArg *arg);
ErrorCode cmd_list_to(CommandArg *arg);

// Y with X appended (APPEND), or with the items of a list X (extend):
// the result replaces X and Y.
ErrorCode strlist_append(bool extend);
// X as a string: a string unchanged, any other value as the display shows
// it with at most `digits` significant digits (NN->S: all of them).
ErrorCode strlist_number_to_string(int digits, bool all_mode);

#include "core/command_handlers.h"
