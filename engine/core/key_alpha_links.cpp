// ALPHA mode's SHOW: the display's SHOW, which shows ALPHA in full while the
// ALPHA menu is up.
#include "core/key_alpha_links.h"
#include "display/disp_show.h"

void alpha_show_register() { disp_show_value(); }
