// The commands of the CLEAR menus not handled with program editing (CLP,
// DEL) or the display graphics (CLLCD): the summation block, variables and
// locals, the stack, the registers, the custom and programmable menus, and
// all of memory.
#pragma once

#include "core/command_table.h"

ErrorCode cmd_cl_sigma(CommandArg *arg);
ErrorCode cmd_clv(CommandArg *arg);
ErrorCode cmd_lclv(CommandArg *arg);
ErrorCode cmd_clst(CommandArg *arg);
ErrorCode cmd_clrg(CommandArg *arg);
ErrorCode cmd_clkeys(CommandArg *arg);
ErrorCode cmd_clmenu(CommandArg *arg);
ErrorCode cmd_clall(CommandArg *arg);

// CLV (is_clv) and LCLV: a variable of the current directory, or a local of
// the current level, removed by name.
ErrorCode clv_delete_named(CommandArg *arg, bool is_clv);

#include "core/command_handlers.h"
