#include "equations/eqn_list.h"

int32_t eqn_list_context = 0;

ErrorCode eqn_open_list(int) { return E_NOT_YET_IMPLEMENTED; }
