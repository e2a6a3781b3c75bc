// Single elements of a matrix or list where it lives (GETMI, PUTMI, GETLI,
// PUTLI), and other commands: the fused multiply-add FMA, COMPLEX in a
// fixed coordinate form (RCOMPLX, PCOMPLX), IDENT, the choice menus
// VARMNU1 and EQNMNU1, the catalogue of menu programs PGMMENU, and the
// variable print-outs PGMVAR and EQNVAR.
#pragma once

#include <cstdint>

#include "core/command_handlers.h"
#include "core/command_numbers.h"
#include "core/command_table.h"

struct Value;
struct ListValue;

// The value an item command names (a variable, a stack register or LASTx,
// possibly through IND), used where it lives.  matrix: it must be a real or
// complex matrix (*rows, *columns), else a list (*rows its count).
ErrorCode mat_item_operand(CommandArg *arg, bool matrix, Value **value, int32_t *rows, int32_t *columns);

// IDENT's number of a version text "major.minor.patch", read up to its
// first space: major x 1000000 + minor x 10000 + patch x 100, plus the
// place in the alphabet of a lower-case letter at its end; missing parts
// count as 0.  IDENT pushes it negated.
int64_t ident_from_version(const char *text);

// Stores X in a cell of a matrix whose body is the caller's own: a real or
// a string into a real matrix, a real or a complex number into a complex
// one.  false when a text could not be stored (memory).
bool mat_store_cell(Value *matrix, int cell, const Value *x);

// Grows the list to n items, real zeros before the last, which gets `last`.
// 34 with the list as it was (and `last` still the caller's) when memory
// runs out.
ErrorCode list_grow_to(ListValue *l, int32_t n, Value *last);
