#include "core/exec.h"

bool lift_disable_pending = false;
ErrorCode last_error = 0;
