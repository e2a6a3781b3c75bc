// The program-control commands a running program needs: labels, jumps,
// subroutine calls and returns, and STOP.
#pragma once

#include "core/command_numbers.h"
#include "core/command_table.h"


ErrorCode cmd_lbl(CommandArg *arg);
ErrorCode cmd_gto(CommandArg *arg);
ErrorCode cmd_xeq(CommandArg *arg);
ErrorCode cmd_rtn(CommandArg *arg);
ErrorCode cmd_end(CommandArg *arg);
ErrorCode cmd_stop(CommandArg *arg);
// The literal steps: a number goes onto the stack as typed numbers do; a
// text replaces ALPHA, or is appended when it starts with the append mark.
ErrorCode cmd_number_literal(CommandArg *arg);
ErrorCode cmd_string_literal(CommandArg *arg);

extern const CommandBinding program_control_bindings[];
extern const int program_control_binding_count;
