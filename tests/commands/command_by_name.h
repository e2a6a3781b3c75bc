// A command by the ASCII spelling the reference generators write: its name
// or alias in the command table, with "->" standing for the arrow.  -1 when
// the table has no such command.
#pragma once

#include <string>

#include "core/command_table.h"

inline int command_by_reference_name(const std::string &name) {
    constexpr char ARROW = '\017';  // the calculator's right arrow
    std::string text;
    for (size_t i = 0; i < name.size(); i++) {
        if (name.compare(i, 2, "->") == 0) {
            text += ARROW;
            i++;
        } else {
            text += name[i];
        }
    }
    return key_find_command_by_name(text.data(), static_cast<int>(text.size()));
}
