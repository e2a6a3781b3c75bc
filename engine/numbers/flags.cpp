/*
 * Static storage starts at zero, so every flag byte begins clear.
 */
#include "numbers/flags.h"

uint8_t flag_bytes[100];
