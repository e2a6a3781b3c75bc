// Base-mode integers: the current base (kept in flags 68-71) and word size.
#pragma once

#include <cstdint>

extern int32_t base_word_size;   // W, 1 to 64; 36 after memory clear

int base_get_mode();             // 2, 8, 16 or 10
int base_get_word_size();
