// The 100 flags: one byte each in the flag register; a few are computed from
// engine state and never read from their byte (their answers are the flag
// commands', commands/flag_commands.cpp).
#pragma once

#include <cstdint>

#include "numbers/number_flags.h"

// The flag register, owned by the flag module.  Flags are a plain setting:
// anyone writes a flag through flag_set, flag_clear and flag_put below (the
// numbers through their view of the same bytes, numbers/number_flags.h); the
// state file's reader restores the bytes in place.
struct FlagRegister {
    // Flag n's byte: 0 clear, anything else set.  SF and the modes store 1;
    // a caller that saves a byte and puts it back keeps it as it was (the
    // program-mode flag holds 2 while the run key's step is shown).  The bytes
    // of the computed flags are kept but never read as the flag.
    uint8_t bytes[FLAG_COUNT] = {};
    bool continuous_on = false;  // the state behind flag 44: set by ON, cleared at power off
};
namespace flags_detail { extern FlagRegister reg; }  // written through the functions below only
inline const FlagRegister &flag_register() { return flags_detail::reg; }

inline bool flag_is_set(int n) { return flags_detail::reg.bytes[n] != 0; }
// The byte itself, for a caller that saves a flag and puts it back.
inline uint8_t flag_byte(int n) { return flags_detail::reg.bytes[n]; }
inline void flag_set(int n) { flags_detail::reg.bytes[n] = 1; }
inline void flag_clear(int n) { flags_detail::reg.bytes[n] = 0; }
// Stores the byte as given: 0 clears, anything else sets.
inline void flag_put(int n, uint8_t byte) { flags_detail::reg.bytes[n] = byte; }

bool flag_is_computed(int n);   // 27, 44-51, 53, 65, 75
// The continuous-on state behind flag 44: -1 only reads, 1 sets, anything
// else clears; returns the previous state.
bool flag_access_44(int new_state);
// The stored defaults of memory clear.  comma_radix: the copy-and-paste
// decimal point is a comma; date_order: 1 day-month-year, 2 year-month-day.
void flag_set_defaults(bool comma_radix, int date_order);
// Points the numbers' view (numbers/number_flags.h) at this register: the
// memory layer's part of the engine's registration step.
void flag_bind_numbers();
