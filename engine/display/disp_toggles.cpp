/*
 * Holds the shared DisplayModes object and sets its clock and skin fields.
 */
#include "display/disp_toggles.h"

namespace disp_detail { DisplayModes modes; }

void disp_set_clock_24h(bool on) { disp_detail::modes.clock_24h = on; }
void disp_set_skin_flags(int flags) { disp_detail::modes.skin_flags = flags; }
