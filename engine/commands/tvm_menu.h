// The TVM worksheet: TVM makes the seven variables and opens the menu; the
// menu's N, I%YR, PV, PMT and FV solve their variable from the others, store
// and show it; P/YR, BEGIN, END, CLEAR and RESET set the rest.
#pragma once

#include "core/command_table.h"
#include "numbers/errors.h"
#include "numbers/real.h"

struct TvmVarName {
    const char *name;
    int length;
};
// "N", "I%YR", "PV", "PMT", "FV", "P/YR", "BEGIN", in this order.
extern const TvmVarName TvmVarNames[7];

// Reads the six named variables: E_NONEXISTENT when one is missing, else
// E_INVALID_TYPE when one is not a real.
ErrorCode fin_tvm_fetch_inputs(const int which[6], CalcReal out[6]);
// Stores the answer under the name, puts it in X and shows "name=value"
// (a trace print instead while a program runs).
ErrorCode fin_tvm_store_show(const char *name, int length, const CalcReal &answer);
ErrorCode fin_set_begin(int mode);
// "P/YR: 12 END" on message row 0, unless the header row shows it.
void fin_tvm_show_status();
