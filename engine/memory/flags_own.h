// The flag register as a whole, writable: for the rare setup that puts every
// byte at once (tests clearing all flags, or setting the computed flags'
// bytes to show they never count).  Everyone else goes through flag_set,
// flag_clear and flag_put in flags.h.
#pragma once

#include "memory/flags.h"

inline FlagRegister &flag_register_own() { return flags_detail::reg; }
