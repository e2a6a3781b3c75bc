// 4STK and NSTK: the switches between the four-level and the dynamic stack.
// Stand-ins of the command set, used to restore a saved stack mode.
#pragma once

#include "core/errors.h"

ErrorCode cmd_4stk();   // flag 80 clear, the stack cut or padded with zeros to 4 levels
ErrorCode cmd_nstk();   // flag 80 set, the items kept
