// The stand-in behind key_alpha_links.h: ALPHA shown as a message.
#include "core/key_alpha_links.h"
#include "display/disp_show.h"

void alpha_show_register() { disp_show_value(); }
