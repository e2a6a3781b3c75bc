// The INDEX and editor record, writable: for the matrix files, the state
// file's reader and tests that set up a state no key sequence reaches.
// Everyone else reads mat_index().
#pragma once

#include "matrix/mat_index.h"

inline MatIndexState &mat_index_own() { return mat_index_detail::state; }
