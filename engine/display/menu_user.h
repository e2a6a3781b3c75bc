// The menus built from other state: the variable menu and the programmable
// menu.  For now only what the menu levels ask of them; their sources, keys
// and commands join here.
#pragma once

extern int varmenu_role;  // the variable menu's kind: 0 plain, 1 the solver's, others by their owners

bool menu_varmenu_has_more_rows();  // the variable menu has more than one row
bool menu_prog_has_more_keys();     // KEY 7 or KEY 8 of the programmable menu has a target
