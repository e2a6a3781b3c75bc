#include "equations/eqn_list.h"

#include "equations/eqn_state.h"

int32_t eqn_list_context = 0;

ErrorCode eqn_open_list(int) { return E_NOT_YET_IMPLEMENTED; }

void eqn_stop() { eqn_catalog.active = false; }
