// COMB, PERM, N!, GAMMA, RAN and SEED.  COMB, PERM and N! build their results
// from integer products and quotients, exact while the number holds them.
#pragma once

#include "core/command_table.h"
#include "numbers/real.h"

ErrorCode cmd_comb(CommandArg *arg);
ErrorCode cmd_perm(CommandArg *arg);
ErrorCode cmd_n_fact(CommandArg *arg);
ErrorCode cmd_gamma(CommandArg *arg);
ErrorCode cmd_ran(CommandArg *arg);
ErrorCode cmd_seed(CommandArg *arg);

// Element callbacks (see commands/num_map.h).
ErrorCode num_factorial_real(const CalcReal &x, CalcReal *out);
ErrorCode num_gamma_real(const CalcReal &x, CalcReal *out);

// The generator's state for the seed x, as SEED sets it (x = 0 reads the
// front end's clock).
void num_seed_from(const CalcReal &x);

#include "core/command_handlers.h"
