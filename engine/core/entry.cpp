#include "core/entry.h"

uint8_t number_entry = 0;
char entry_buffer[ENTRY_BUFFER_SIZE];
int entry_length = 0;
int entry_unit_pos = -1;
CalcReal entry_value = real_from_int(0);
bool auto_repeat_enabled = true;
