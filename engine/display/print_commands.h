// The print commands the stack trace uses.  The printer is a stand-in: it
// counts what it was asked to print until the printing code exists.
#pragma once

#include "core/errors.h"

ErrorCode cmd_prx();     // prints X
ErrorCode cmd_prstk();   // prints the whole stack

extern int print_prx_count;     // stand-in printer: calls of cmd_prx
extern int print_prstk_count;   // and of cmd_prstk
