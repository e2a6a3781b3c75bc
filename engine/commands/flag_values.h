// The flags as values (RCLFLAG, STOFLAG, X<>F) and the commands that fit no
// larger family: ANUM, X<>, %CH, HMS+, HMS- and XROM.
#pragma once

#include "core/command_table.h"
#include "numbers/real.h"

// HMS+ (add true) and HMS- on X and Y.
ErrorCode num_hms_add(bool add);
