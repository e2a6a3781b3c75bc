#include "matrix/mat_index.h"

int32_t index_target_mode = 0;
