// The menu module's own write access to its records; included only by the
// menu files (menus.cpp, menu_keys.cpp, menu_user.cpp, catalog.cpp: the
// catalogue lives on the menu levels) and by the state file's loader.
#pragma once

#include "display/catalog.h"
#include "display/menu_user.h"
#include "display/menus.h"

inline MenuState &menu_state_own() { return menu_detail::state; }
inline VarMenuState &varmenu_state_own() { return menu_detail::varmenu; }
inline UserMenuState &user_menu_own() { return menu_detail::user; }
inline CatalogState &catalog_state_own() { return catalog_detail::state; }
