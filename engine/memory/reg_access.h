// Register and variable access: what STO, RCL, their arithmetic forms, X<>,
// INPUT, VIEW and the comparisons do with the place an argument names.  A
// place is a numbered register (cell n of the matrix "REGS", row-major), a
// stack register (ST L, X, Y, Z, T) or a variable, each possibly through IND.
//
// Storage arithmetic on whole values (stack registers and variables) goes
// through typed arithmetic; a matrix product or quotient may finish in a
// later tick, so the target waits in sto_arith_target() until
// arith_store_result runs.
//
// Map of this header:
//   recall and store by argument
//   storage arithmetic on whole values
//   the summation-block start
#pragma once

#include <cstdint>

#include "memory/command_arg.h"
#include "numbers/errors.h"
#include "numbers/real.h"

struct Value;

// ---- recall and store by argument ------------------------------------------------
// A new copy of what the argument names, owned by the caller (matrices and
// lists share their bodies).  9 for a missing "REGS" or a register beyond it,
// 10 for a stack level deeper than the stack, 6 for a missing variable, 47
// with writable_only for a variable outside the locals and the current
// directory, 36 for other argument kinds or a "REGS" that is not a matrix,
// 34 for memory.  IND forms are resolved in place first.
ErrorCode val_recall_by_arg(CommandArg *arg, Value **out, bool writable_only);
// The number in register n when "REGS" is a real matrix with a number there;
// false for anything else (the general recall then gives its error or value).
bool val_register_number(int32_t n, CalcReal *out);
// Stores x into register n when "REGS" is a real matrix of its own (not
// shared) with a cell n; false, with nothing changed, for anything else (the
// general store then copies the body first or gives its error).
bool var_store_register_number(int32_t n, const CalcReal &x);

// Operator codes of storage arithmetic; 0 is the plain store.
constexpr char STO_OP_NONE = 0;
constexpr char STO_OP_ADD = '+';
constexpr char STO_OP_SUB = '-';
constexpr char STO_OP_MUL = '*';
constexpr char STO_OP_DIV = '/';

// Stores X where the argument says: plainly (op 0) or as target op X.  32
// while a matrix product or quotient goes on (the result is stored when it
// ends).  The target is unchanged on every failure; X stays on the stack.
ErrorCode var_store_by_arg(CommandArg *arg, char op);

// ---- storage arithmetic on whole values --------------------------------------------
// The target of a pending storage arithmetic; it lives across ticks while a
// matrix product or quotient runs.  Written by var_store_by_arg and
// arith_store_with_op only.
struct StoArithTarget {
    CommandArg arg;      // a stack letter or a variable name, indirection resolved
    bool print;          // print the stack afterwards (stack trace printing)
    bool restore;        // put the INDEX row and column back after storing into a variable
};
namespace reg_access_detail { extern StoArithTarget sto_target; }   // written by reg_access.cpp only
inline const StoArithTarget &sto_arith_target() { return reg_access_detail::sto_target; }
// Forgets the target (a test's fresh start; a new storage arithmetic sets it whole).
void sto_arith_target_clear();

// 0 for the kinds typed arithmetic takes (real, complex, real and complex
// matrix, unit), 1 for a string, 4 for any other kind.
ErrorCode arith_check_operand(const Value *v);

// target op X through typed arithmetic, the result going to sto_arith_target()
// (whose arg the caller has filled).  1 or 4 for a target arithmetic cannot
// take, 34 when a variable slot cannot be reserved, 36 for an unknown op.
ErrorCode arith_store_with_op(char op, const Value *target, bool print);

// The completion of STO x and STO / (and the end of STO+ and STO-): stores
// the result where sto_arith_target() says and owns it from here on.  A
// non-zero code is returned as it is.
ErrorCode arith_store_result(ErrorCode code, Value *result);

// ---- the summation-block start -------------------------------------------------------
// The summation block's place, written by this module only, through the
// functions below (ΣREG, memory clear; the state file restores it in place).
struct SigmaBlock {
    int32_t start = 11;  // first register of the block, 0 and up; 11 after memory clear
};
namespace reg_access_detail { extern SigmaBlock sigma; }  // written by the register-access module only
inline const SigmaBlock &sigma_block() { return reg_access_detail::sigma; }

void sigma_block_set_start(int32_t first);  // ΣREG: the caller gives a magnitude
void sigma_block_reset();                   // register 11: memory clear
