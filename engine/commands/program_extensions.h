// The later program-control commands: functions with a stack of their own
// (FUNC), returns that answer a test or raise an error, raising and reading
// errors, local variables, key input, STRACE, SKIP and NOP, and the sensor
// readings the desktop does not have.
#pragma once

#include "core/command_table.h"

ErrorCode cmd_func(CommandArg *arg);
ErrorCode cmd_rtnyes(CommandArg *arg);
ErrorCode cmd_rtnno(CommandArg *arg);
ErrorCode cmd_rtnerr(CommandArg *arg);
ErrorCode cmd_raise(CommandArg *arg);
ErrorCode cmd_errno(CommandArg *arg);
ErrorCode cmd_errmsg(CommandArg *arg);
ErrorCode cmd_strace(CommandArg *arg);
ErrorCode cmd_lsto(CommandArg *arg);
ErrorCode cmd_lasto(CommandArg *arg);
ErrorCode cmd_lxasto(CommandArg *arg);
ErrorCode cmd_getkey1(CommandArg *arg);
ErrorCode cmd_getkeya(CommandArg *arg);
ErrorCode cmd_skip(CommandArg *arg);
ErrorCode cmd_nop(CommandArg *arg);
// ACCEL, LOCAT, HEADING and FPTEST: always "Nonexistent".
ErrorCode cmd_no_sensor(CommandArg *arg);

#include "core/command_handlers.h"
