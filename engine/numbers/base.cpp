#include "numbers/base.h"

#include "numbers/flags.h"

int32_t base_word_size = 36;

int base_get_mode() {
    // flag 68 is the lowest bit of the code; codes other than 1, 7, 15 are decimal
    int code = flag_bytes[68] | flag_bytes[69] << 1 | flag_bytes[70] << 2 | flag_bytes[71] << 3;
    switch (code) {
        case 1: return 2;
        case 7: return 8;
        case 15: return 16;
        default: return 10;
    }
}

int base_get_word_size() { return base_word_size; }
