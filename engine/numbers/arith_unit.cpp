#include "numbers/arith_unit.h"

// Stand-in until the unit arithmetic is merged: then each case calls
// unit_add, unit_subtract, unit_multiply or unit_divide (X, Y, result).
ErrorCode arith_unit_op(ArithUnitOp op, const Value *x, const Value *y, Value **result) {
    (void)op;
    (void)x;
    (void)y;
    *result = nullptr;
    return E_NOT_YET_IMPLEMENTED;
}
