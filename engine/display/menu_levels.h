// The menu levels live in display/menus.h; this header keeps the older
// short names of a few menu ids working.
#pragma once

#include "display/menu_user.h"
#include "display/menus.h"

constexpr int MENU_CUSTOM1 = MENUID_CUSTOM1;
constexpr int MENU_CUSTOM3 = MENUID_CUSTOM3;
constexpr int MENU_PROGRAMMABLE = MENUID_PROGRAMMABLE;
constexpr int MENU_VARMENU = MENUID_VARMENU;
constexpr int MENU_BASE = MENUID_BASE;
constexpr int MENU_BASE_HEX = MENUID_BASE_HEX;
