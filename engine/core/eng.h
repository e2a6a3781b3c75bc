// Engine-wide mode queries (the entry points join here).
#pragma once

extern int input_active;      // INPUT waits for its value (above 0)
bool eng_alpha_menu_active(); // the frontmost menu is an ALPHA menu (ids 0-20)
