// Base-mode integers: the current base (kept in flags 68-71), the word size,
// and the conversion of stack numbers to and from 64-bit integers of that
// word size, signed or unsigned, wrapping or range-checked.
#pragma once

#include <cstdint>

#include "numbers/errors.h"
#include "numbers/real.h"

struct RealValue;

// The base module's record: the word size (the base itself lives in flags
// 68-71).  Written by the base module only, through the functions below.
struct BaseState {
    int32_t word_size = 36;  // W, 1 to 64 (WSIZE, the state file); 36 after memory clear and BRESET
};
namespace base_detail { extern BaseState state; }  // written by the base module only
inline const BaseState &base_state() { return base_detail::state; }

// Stores W as given; the caller has checked it (1 to 64, or 53 in the binary build).
void base_set_word_size(int32_t w);
void base_reset_word_size();     // 36: memory clear and BRESET

int base_get_mode();             // 2, 8, 16 or 10 (always 10 in program mode)
// Writes the base's flag code (other bases: decimal); true when the code
// changed.  The command's side of a change (menu, trace) is base_set_mode's
// (commands/base_commands.h).
bool base_put_mode(int base);
int base_get_word_size();        // W; the binary build holds at most 53 bits

// The integer of the current word size for x; false when x is out of range
// (wrap mode: every finite x fits) or not a finite number.
bool base_real_to_int64(const CalcReal &x, int64_t *out);
// 0, or 5 "Invalid Data" when the operand does not fit.
ErrorCode base_value_to_int64(const RealValue *value, int64_t *out);
// Fits a result to the word size: wraps (force_wrap or flag 79), clamps
// (flag 24) or gives 2 "Out of Range".
ErrorCode base_fit_word_size(int64_t *v, bool force_wrap);
// v read as signed (flag 78) or unsigned.
CalcReal base_int64_to_real(CalcReal *out, int64_t v);
