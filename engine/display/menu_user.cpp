#include "display/menu_user.h"

int varmenu_role = 0;

// Stand-ins: no variable menu rows and no KEY assignments exist yet.
bool menu_varmenu_has_more_rows() { return false; }
bool menu_prog_has_more_keys() { return false; }
