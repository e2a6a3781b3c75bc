// Resolving command arguments: indirection through "REGS", the stack and
// variables, and the conversions handlers use.
#include "memory/command_arg.h"

#include <cstring>

#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

// The longest name a record can be given from a resolved text.
static constexpr int ARG_NAME_MAX = 7;

// 2^31: magnitudes from here on do not fit a register number.
static CalcReal two_pow_31() { return real_from_int64(int64_t{1} << 31); }

// The register number a real designates: its magnitude cut toward zero,
// 2147483647 from 2^31 up.  NaN (never a result, but a file can hold one)
// counts as too large, so the number is never negative.
static int32_t magnitude_to_register(const CalcReal &x) {
    CalcReal a = real_abs(x);
    if (!(a < two_pow_31())) return INT32_MAX;
    return real_to_int(a);
}

ErrorCode stack_letter_value(char letter, Value **out) {
    int level;
    switch (letter) {
    case 'L': *out = stack_lastx_value(); return *out ? E_NONE : E_INTERNAL_ERROR;
    case 'X': level = 0; break;
    case 'Y': level = 1; break;
    case 'Z': level = 2; break;
    case 'T': level = 3; break;
    default: return E_INTERNAL_ERROR;
    }
    if (level > stack_top_index()) return E_STACK_DEPTH_ERROR;
    *out = stack_item(stack_top_index() - level);
    return E_NONE;
}

// The visible variable a name argument designates.
static Value *arg_variable(const CommandArg *arg) {
    if (arg->length > AK_NAME_CAPACITY) return nullptr;   // no variable has such a name
    return var_find(arg->payload.text, arg->length, nullptr);
}

// The text result: into the caller's buffer, or into the record as a name.
static ErrorCode take_text(CommandArg *arg, const char *source, int length, char *text,
                           int *text_length) {
    if (length == 0) return E_RESTRICTED_OPERATION;
    if (text) {
        int n = length < *text_length ? length : *text_length;
        if (n < 0) n = 0;
        if (n > 0) std::memmove(text, source, static_cast<size_t>(n));
        *text_length = n;
        arg->kind = AK_NAME;
        return E_NONE;
    }
    if (length > ARG_NAME_MAX) return E_NAME_TOO_LONG;
    std::memcpy(arg->payload.text, source, static_cast<size_t>(length));
    arg->length = static_cast<uint16_t>(length);
    arg->kind = AK_NAME;
    return E_NONE;
}

static void take_number(CommandArg *arg, const CalcReal &x) {
    arg->kind = AK_NUMBER;
    arg->payload.num = magnitude_to_register(x);
}

ErrorCode val_resolve_indirect_arg(CommandArg *arg, char *text, int *length) {
    Value *value = nullptr;
    switch (arg->kind) {
    case AK_IND_NUMBER: {
        RealMatrixValue *regs = nullptr;
        Value *found = var_find_regs();
        if (!found) return E_SIZE_ERROR;
        regs = val_as_real_matrix(found);
        if (!regs) return E_INVALID_TYPE;
        int64_t cells = int64_t{regs->rows} * regs->columns;
        int32_t cell = arg->payload.num;
        if (cell < 0 || cell >= cells) return E_SIZE_ERROR;
        if (regs->body->kinds[cell] != CK_NUMBER) {
            const char *cell_text;
            int cell_length;
            val_matrix_get_text_c(regs, cell, &cell_text, &cell_length);
            return take_text(arg, cell_text, cell_length, text, length);
        }
        take_number(arg, regs->body->cells[cell].number);
        return E_NONE;
    }
    case AK_IND_STACK: {
        ErrorCode err = stack_letter_value(arg->payload.letter, &value);
        if (err != E_NONE) return err;
        break;
    }
    case AK_IND_NAME:
        value = arg_variable(arg);
        if (!value) return E_NONEXISTENT;
        break;
    default:
        return E_INTERNAL_ERROR;
    }
    if (RealValue *r = val_as_real(value)) {
        take_number(arg, r->x);
        return E_NONE;
    }
    if (StringValue *s = val_as_string(value))
        return take_text(arg, val_get_string_chars(s), s->length, text, length);
    return E_INVALID_TYPE;
}

ErrorCode val_arg_to_int(CommandArg *arg, int32_t *out) {
    if (arg_is_indirect(arg->kind)) {
        ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    if (arg->kind == AK_NUMBER) {
        *out = arg->payload.num;
        return E_NONE;
    }
    return arg->kind == AK_NAME ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
}

ErrorCode val_arg_to_equation(CommandArg *arg, EquationValue **out) {
    if (arg_is_indirect(arg->kind)) {
        ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    Value *value = nullptr;
    if (arg->kind == AK_NAME) {
        value = arg_variable(arg);
        if (!value) return E_NONEXISTENT;
    } else if (arg->kind == AK_STACK) {
        ErrorCode err = stack_letter_value(arg->payload.letter, &value);
        if (err != E_NONE) return err;
    } else {
        return E_INVALID_TYPE;
    }
    EquationValue *eqn = val_as_equation(value);
    if (!eqn) return E_INVALID_TYPE;
    *out = eqn;
    return E_NONE;
}

bool val_real_to_index(const CalcReal &x, int32_t *index) {
    CalcReal limit = two_pow_31();
    // NaN fails both tests below; it is no index either.
    if (!(x > real_neg(limit) && x < limit)) return false;
    int32_t n = real_to_int(real_trunc(x));
    if (n == 0) return false;
    *index = (n < 0 ? -n : n) - 1;
    return true;
}
