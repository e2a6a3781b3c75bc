// The amortization's own write access to its record; included only by
// finance_amort.cpp, the state file's loader and tests that set up a state
// no key sequence reaches (a label order a damaged file could hold).
#pragma once

#include "commands/finance.h"

inline AmortState &amort_state_own() { return finance_detail::amort; }
