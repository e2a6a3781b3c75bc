#include "numbers/value_arg.h"

#include <cstring>

#include "numbers/stack.h"
#include "numbers/value.h"

// The value a stack letter names, or none when the dynamic stack is not that
// deep (LASTx always exists once the stack is set up).
static Value *val_stack_level(char letter) {
    if (letter == 'L') return stack_lastx;
    int depth;
    switch (letter) {
        case 'X': depth = 0; break;
        case 'Y': depth = 1; break;
        case 'Z': depth = 2; break;
        case 'T': depth = 3; break;
        default: return nullptr;
    }
    int index = stack_top - depth;
    return index >= 0 ? stack_items[index] : nullptr;
}

// Rewrites the argument from the value an IND form points at.
static ErrorCode val_arg_from_value(CommandArg *arg, Value *v) {
    if (RealValue *r = val_as_real(v)) {
        CalcReal magnitude = real_trunc(real_abs(r->x));
        int32_t n = 2147483647;
        if (real_lt(magnitude, real_from_int64(2147483647))) n = real_to_int(magnitude);
        *arg = CommandArg{};
        arg->kind = AK_NUMBER;
        arg->payload.num = n;
        return E_NONE;
    }
    if (StringValue *s = val_as_string(v)) {
        if (s->length == 0) return E_RESTRICTED_OPERATION;
        if (s->length > 7) return E_NAME_TOO_LONG;
        *arg = CommandArg{};
        arg->kind = AK_NAME;
        arg->length = static_cast<uint16_t>(s->length);
        std::memcpy(arg->payload.text, val_get_string_chars(s), static_cast<size_t>(s->length));
        return E_NONE;
    }
    return E_INVALID_TYPE;
}

ErrorCode val_resolve_indirect_arg(CommandArg *arg) {
    switch (arg->kind) {
        case AK_IND_STACK: {
            Value *v = val_stack_level(arg->payload.letter);
            if (v == nullptr) return E_STACK_DEPTH_ERROR;
            return val_arg_from_value(arg, v);
        }
        case AK_IND_NUMBER: return E_SIZE_ERROR;   // no "REGS" yet
        case AK_IND_NAME: return E_NONEXISTENT;    // no variables yet
        default: return E_NONE;
    }
}

ErrorCode val_arg_to_int(CommandArg *arg, int *out) {
    ErrorCode err = val_resolve_indirect_arg(arg);
    if (err != E_NONE) return err;
    if (arg->kind == AK_NUMBER) {
        *out = arg->payload.num < 0 ? 0 : arg->payload.num;
        return E_NONE;
    }
    if (arg->kind == AK_NAME) return E_ALPHA_DATA_IS_INVALID;
    return E_INVALID_TYPE;
}
