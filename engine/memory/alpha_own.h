// The ALPHA register, writable: for its owners only, the alpha module and
// the ALPHA commands that rework the register in place (AROT, ASHF, ATOX).
// Everyone else reads alpha_register() and writes through alpha.h's
// functions.
#pragma once

#include "memory/alpha.h"

inline AlphaRegister &alpha_register_own() { return alpha_detail::reg; }
