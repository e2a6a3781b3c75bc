// Command numbers the command keys and the argument prompts treat apart.
// Kept out of keys.h: command modules declare some of the same names.
#pragma once

#include "core/command_numbers.h"
#include "display/menu_user.h"   // the assignment and KEY n steps

// Which command numbers the key paths know by name.
