// Stand-ins for the host functions the display calls, for a test binary
// without the test host.  They are weak: the test host's recording doubles,
// where present, take their place.  Display tests do not rely on them; they
// watch the display through the engine's disp_blit_fn, disp_clock_fn and
// disp_tone_fn pointers.
#include "vornak_engine.h"

__attribute__((weak)) void host_display_blit(const uint8_t *, int, int, int, int, int) {}
__attribute__((weak)) void host_play_tone(int) {}
__attribute__((weak)) int64_t host_time_ms() { return 0; }
