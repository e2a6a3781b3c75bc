// The locals' record, writable: for the variables module and the state
// file's reader only.  Everyone else reads local_var() and local_var_count().
#pragma once

#include "memory/variables.h"

inline LocalVarState &local_vars_own() { return vars_detail::locals; }
