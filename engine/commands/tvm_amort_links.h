// What the AMORT and TABLE menus' shifted keys hand to the amortization
// schedule.  Placeholders until the schedule exists: they answer
// "Not Yet Implemented".
#pragma once

#include "core/errors.h"

ErrorCode fin_amort_show_status(int which);
ErrorCode fin_amort_show_param(int which);
