// The later program-control commands: functions with a stack of their own
// (FUNC), returns that answer a test or raise an error, raising and reading
// errors, local variables, key input, STRACE, SKIP and NOP, and the sensor
// readings the desktop does not have.
#pragma once

#include "core/command_handlers.h"
#include "core/command_table.h"

// ACCEL, LOCAT, HEADING and FPTEST: always "Nonexistent".
ErrorCode cmd_no_sensor(CommandArg *arg);
