// The ALPHA register commands: filling it from values (ARCL, AIP, XTOA),
// storing it (ASTO, XASTO), clearing it (CLA), and working on it in place
// (ALENG, AON, AOFF, AROT, ASHF, ATOX, POSA).  The register and its 44-byte
// rule are memory/alpha.h's.
#pragma once

#include "core/command_handlers.h"
#include "core/command_numbers.h"
#include "core/command_table.h"

struct Value;

// The text ARCL appends for a value: a string's own bytes, any other value
// as the display shows it (at most 12 digits of a number).  Returns the
// length; *text points into buffer or into the string.
constexpr int ALPHA_VALUE_TEXT_SIZE = 100;
int alpha_value_text(const Value *v, char buffer[ALPHA_VALUE_TEXT_SIZE], const char **text);
