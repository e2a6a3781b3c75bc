// Storage and recall: STO and RCL with their arithmetic forms, SIZE, SIGMAREG
// and SIGMAREG?.  What a register, stack register, variable or IND form
// means is memory/reg_access.h's; these add the stack side.
//
// STO forms compute target op X and leave the stack alone; RCL forms compute
// X op target and put the old X in LASTx.
#pragma once

#include "core/command_handlers.h"
#include "core/command_numbers.h"
#include "core/command_table.h"

struct Value;

// The hidden stores of a variable-menu key (the variable keeps its unit and
// "name=value" is shown) and of the solver's menu (the old value is kept as
// a second guess).
ErrorCode cmd_sto_menu(CommandArg *arg);
ErrorCode cmd_sto_solver(CommandArg *arg);

// What RCL / and RCL x keep while a matrix job may still run (across ticks).
// Written by storage_commands.cpp only.
struct RclArithJob {
    Value *operand = nullptr;   // the recalled copy, owned; the completions free it
};
namespace storage_detail { extern RclArithJob rcl_job; }   // written by storage_commands.cpp only
inline const RclArithJob &rcl_arith_job() { return storage_detail::rcl_job; }
ErrorCode num_rcl_div_complete(ErrorCode code, Value *result);
ErrorCode num_rcl_mul_complete(ErrorCode code, Value *result);
