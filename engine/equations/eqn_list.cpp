#include "equations/eqn_list.h"

ErrorCode eqn_open_list(int) { return E_NOT_YET_IMPLEMENTED; }
