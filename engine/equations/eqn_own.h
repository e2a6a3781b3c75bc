// The equation modules' own write access to the catalogue's record; included
// only by engine/equations/*.cpp and by the state file's loader.
#pragma once

#include "equations/eqn_state.h"

inline EqnCatalogState &eqn_catalog_own() { return eqn_detail::catalog; }
inline int32_t &eqn_list_context_own() { return eqn_detail::list_context; }
