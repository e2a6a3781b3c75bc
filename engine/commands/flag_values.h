// The flags as values (RCLFLAG, STOFLAG, X<>F) and the commands that fit no
// larger family: ANUM, X<>, %CH, HMS+, HMS- and XROM.
#pragma once

#include "core/command_table.h"
#include "numbers/real.h"

ErrorCode cmd_rclflag(CommandArg *arg);
ErrorCode cmd_stoflag(CommandArg *arg);
ErrorCode cmd_x_swap_f(CommandArg *arg);
ErrorCode cmd_anum(CommandArg *arg);
ErrorCode cmd_x_swap(CommandArg *arg);
ErrorCode cmd_pct_ch(CommandArg *arg);
ErrorCode cmd_hms_plus(CommandArg *arg);
ErrorCode cmd_hms_minus(CommandArg *arg);
ErrorCode cmd_xrom(CommandArg *arg);

// HMS+ (add true) and HMS- on X and Y.
ErrorCode num_hms_add(bool add);

#include "core/command_handlers.h"
