/*
 * Handlers read their operands from the stack, work out a number and a unit text, build a new
 * value and hand it to a stack function that stores it. They finish their checks and allocations
 * before that last call, so an early error return leaves the operands in place. Conversions go
 * through each unit's factor to base units; Celsius and Fahrenheit are treated apart because a
 * factor alone cannot express their offsets.
 */
#include "commands/unit_commands.h"
#include "core/command_handlers.h"

#include <cstring>
#include <string>

#include "display/print_commands.h"
#include "display/print_trace.h"
#include "memory/stack.h"
#include "numbers/unit_arith.h"
#include "numbers/unit_convert.h"
#include "numbers/unit_table.h"
#include "numbers/value.h"

namespace {

// A handler can pass a fresh allocation straight in: null becomes the memory error before the
// stack is touched.
ErrorCode binary_result(Value *v) { return v ? stack_binary_result(v) : E_INSUFFICIENT_MEMORY; }

ErrorCode unary_result(Value *v) {
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(v);
    return E_NONE;
}

// The number of a real or unit value (0 for any other kind, which the
// command table keeps away).
CalcReal number_of(const Value *v) {
    CalcReal x = real_from_int(0);
    val_number_of(v, &x);
    return x;
}

bool is_temperature(const UnitValue *u, char scale) { return unit_is_degrees(u->text, u->length, scale); }

}  // namespace

ErrorCode cmd_convert(CommandArg *) {
    Value *x = stack_x();
    CalcReal n;
    if (ErrorCode err = unit_convert(x, stack_y(), &n)) return err;
    const UnitValue *u = val_as_unit(x);
    return binary_result(u ? val_new_unit(n, u->text, u->length) : val_new_real(n));
}

ErrorCode cmd_ubase(CommandArg *) {
    Value *x = stack_x();
    UnitValue *u = val_as_unit(x);
    // A value without a unit has nothing to reduce, so a copy of it becomes the result.
    if (u == nullptr) return unary_result(val_duplicate(x));
    CalcReal n, factor;
    std::string base;
    // An ordinary unit is scaled: 5 with factor 1000 becomes 5000. For Fahrenheit the offset is
    // added before the division by the ratio, so the two steps must not be swapped.
    if (!unit_split_value(u, &n, &base, &factor)) return E_INVALID_UNIT;
    // degC and degF have offsets from K; other units only a factor
    if (base == "K" && is_temperature(u, 'C'))
        n = real_add(n, UNIT_TEMP_C_OFFSET);
    else if (base == "K" && is_temperature(u, 'F'))
        n = real_div(real_add(n, UNIT_TEMP_F_OFFSET), UNIT_TEMP_RATIO);
    else
        n = real_mul(n, factor);
    if (ErrorCode err = unit_range_check(&n)) return err;
    return unary_result(val_new_unit(n, base.data(), static_cast<int>(base.size())));
}

ErrorCode cmd_uval(CommandArg *) { return unary_result(val_new_real(number_of(stack_x()))); }

ErrorCode cmd_ufact(CommandArg *) {
    const UnitValue *x = val_as_unit(stack_x());
    if (x == nullptr) return E_INVALID_DATA;
    Value *y = stack_y();
    // A plain number has no unit to factor, so Y itself is the result and X's unit is dropped.
    if (y->kind == VK_REAL) return binary_result(val_duplicate(y));
    CalcReal nx, ny, fx, fy;
    std::string bx, by;
    if (!unit_split_value(x, &nx, &bx, &fx) || !unit_split_value(y, &ny, &by, &fy)) return E_INVALID_UNIT;
    std::string quotient = "(";
    quotient += by.empty() ? "1" : by;
    quotient += ")/(";
    quotient += bx.empty() ? "1" : bx;
    quotient += ")";
    std::string rest;
    if (!unit_normalize_text(quotient.data(), static_cast<int32_t>(quotient.size()), &rest))
        return E_INVALID_UNIT;
    // not normalised: X's unit stays in front as the user wrote it
    std::string text(x->text, static_cast<size_t>(x->length));
    // The rest is what remains of Y's unit after dividing by X's. With X in N and Y in N*m the
    // rest is "m", giving "N*m"; a rest such as "1/s" loses its 1 and gives "N/s".
    if (!rest.empty()) text += rest[0] == '1' ? rest.substr(1) : "*" + rest;
    // This is ny * fy / fx: 6 with fy = 1000 and fx = 10 gives 6 / (10 / 1000) = 600.
    CalcReal n = real_div(ny, real_div(fx, fy));
    if (ErrorCode err = unit_range_check(&n)) return err;
    return binary_result(val_new_unit(n, text.data(), static_cast<int>(text.size())));
}

ErrorCode cmd_to_unit(CommandArg *) {
    Value *x = stack_x();
    Value *y = stack_y();
    if (y->kind != VK_REAL) return E_INVALID_TYPE;
    const CalcReal n = val_real(y)->x;
    if (const UnitValue *u = val_as_unit(x)) return binary_result(val_new_unit(n, u->text, u->length));
    if (const StringValue *s = val_as_string(x))
        return binary_result(val_new_unit(n, val_get_string_chars(s), s->length));
    return E_INVALID_TYPE;
}

ErrorCode cmd_unit_to(CommandArg *) {
    Value *x = stack_x();
    const UnitValue *u = val_as_unit(x);
    Value *number = val_new_real(number_of(x));
    // Both values must exist before the stack changes, so a failure of the second one frees the
    // first.
    if (number == nullptr) return E_INSUFFICIENT_MEMORY;
    const CalcReal one = real_from_int(1);
    Value *unit = u ? val_new_unit(one, u->text, u->length) : val_new_real(one);
    if (unit == nullptr) {
        val_free(number);
        return E_INSUFFICIENT_MEMORY;
    }
    return stack_unary_result_two(unit, number);
}

ErrorCode cmd_n_plus_u(CommandArg *arg) {
    if (arg->kind == AK_NONE) return E_INVALID_DATA;
    if (arg->kind != AK_LONG_TEXT) return E_INTERNAL_ERROR;
    // A NaN here carries an error code, which is returned instead of pushing the number.
    if (real_isnan(arg->number)) return static_cast<ErrorCode>(real_nan_error(arg->number));
    Value *v = val_new_unit(arg->number, arg->payload.long_text, arg->length);
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    const ErrorCode err = stack_push_quiet(v);
    // only the stack-printing trace prints a pushed literal
    if (err == E_NONE) print_trace_stack();
    return err;
}

ErrorCode cmd_unit_q(CommandArg *) { return stack_x()->kind == VK_UNIT ? E_YES : E_NO; }
