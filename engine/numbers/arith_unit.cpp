#include "numbers/arith_unit.h"

#include "numbers/unit_arith.h"

ErrorCode arith_unit_op(ArithUnitOp op, const Value *x, const Value *y, Value **result) {
    switch (op) {
        case ARITH_UNIT_ADD: return unit_add(x, y, result);
        case ARITH_UNIT_SUBTRACT: return unit_subtract(x, y, result);
        case ARITH_UNIT_MULTIPLY: return unit_multiply(x, y, result);
        case ARITH_UNIT_DIVIDE: return unit_divide(x, y, result);
    }
    return E_INTERNAL_ERROR;
}
