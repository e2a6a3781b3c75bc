// The seam between typed arithmetic and the unit arithmetic: the four
// operations with a unit on either side (the other a unit or a real) go
// through arith_unit_op to the unit layer's conversions and unit texts.
#pragma once

#include "numbers/errors.h"

struct Value;

enum ArithUnitOp : int { ARITH_UNIT_ADD, ARITH_UNIT_SUBTRACT, ARITH_UNIT_MULTIPLY, ARITH_UNIT_DIVIDE };

// Y op X with the unit layer's conversions and unit texts; on 0 *result holds
// the new value.
ErrorCode arith_unit_op(ArithUnitOp op, const Value *x, const Value *y, Value **result);
