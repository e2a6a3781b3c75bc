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

extern const CommandBinding program_control_bindings[];
extern const int program_control_binding_count;
