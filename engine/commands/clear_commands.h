// The commands of the CLEAR menus not handled with program editing (CLP,
// DEL) or the display graphics (CLLCD): the summation block, variables and
// locals, the stack, the registers, the custom and programmable menus, and
// all of memory.
#pragma once

#include "core/command_table.h"

// CLV (is_clv) and LCLV: a variable of the current directory, or a local of
// the current level, removed by name.
ErrorCode clv_delete_named(CommandArg *arg, bool is_clv);
