// What the plot menus' keys hand to the plot screen.  Placeholders until the
// plot exists: they answer "Not Yet Implemented".
#pragma once

#include "core/errors.h"

ErrorCode plot_show_function(int which);
ErrorCode plot_open_varmenu(int kind, int exit_kind);
ErrorCode plot_show_limit(int which);
