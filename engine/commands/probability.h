// COMB, PERM, N!, GAMMA, RAN and SEED.  COMB, PERM and N! build their results
// from integer products and quotients, exact while the number holds them.
#pragma once

#include "core/command_table.h"
#include "numbers/real.h"

// Element callbacks (see commands/num_map.h).
ErrorCode num_factorial_real(const CalcReal &x, CalcReal *out);
ErrorCode num_gamma_real(const CalcReal &x, CalcReal *out);

// The generator's state for the seed x, as SEED sets it (x = 0 reads the
// front end's clock).
void num_seed_from(const CalcReal &x);
