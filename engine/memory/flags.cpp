#include "memory/flags.h"

#include <initializer_list>

FlagRegister flags_detail::reg;
// constinit: the address is fixed at link time and no code runs to set it,
// so the numbers see this register even where eng_init never runs.
constinit uint8_t *number_flags_detail::bytes = flags_detail::reg.bytes;

// '1' at the flags that report engine state
static const char flag_computed_table[] =
    "0000000000" "0000000000" "0000000100" "0000000000" "0000111111"
    "1101000000" "0000010000" "0000010000" "0000000000" "0000000000";
static_assert(sizeof flag_computed_table == 101, "one character per flag");

bool flag_is_computed(int n) { return n >= 0 && n < 100 && flag_computed_table[n] == '1'; }

bool flag_access_44(int new_state) {
    bool old = flags_detail::reg.continuous_on;
    if (new_state != -1) flags_detail::reg.continuous_on = new_state == 1;
    return old;
}

void flag_set_defaults(bool comma_radix, int date_order) {
    for (int n = 0; n < 100; n++) {
        if (!flag_is_computed(n)) flag_clear(n);
    }
    for (int n : {26, 29, 32, 37, 40, 56, 60, 78}) flag_set(n);
    flag_put(FLAG_DECIMAL_POINT, comma_radix ? 0 : 1);
    flag_put(FLAG_DATE_DMY, date_order == 1);
    flag_put(FLAG_DATE_YMD, date_order == 2);
}

void flag_bind_numbers() { number_flags_bind(flags_detail::reg.bytes); }
