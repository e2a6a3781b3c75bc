// ALPHA register commands.
//
// Map of this file:
//   shared helpers
//   ASTO, XASTO
//   ARCL, AIP, XTOA, CLA
//   ALENG, AON, AOFF, AROT, ASHF, ATOX, POSA
#include "commands/alpha_commands.h"
#include "core/command_handlers.h"

#include <cstring>

#include "commands/storage_commands.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/keys.h"
#include "display/menus.h"
#include "display/print_trace.h"
#include "display/value_text.h"
#include "memory/alpha.h"
#include "memory/alpha_own.h"
#include "memory/flags.h"
#include "numbers/number_text.h"
#include "memory/stack.h"
#include "numbers/value.h"

// ---- shared helpers ---------------------------------------------------------------
// A command that changed the register prints it in the TRACE print modes.
static void trace_print_alpha() {
    if (flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINTER)) print_alpha();
}

int alpha_value_text(const Value *v, char buffer[ALPHA_VALUE_TEXT_SIZE], const char **text) {
    if (v->kind == VK_STRING) {
        const StringValue *s = val_string(v);
        *text = val_get_string_chars(s);
        return s->length;
    }
    *text = buffer;
    return disp_format_value(v, buffer, ALPHA_VALUE_TEXT_SIZE, 12);
}

// ---- ASTO, XASTO ----------------------------------------------------------------------
// Stores the first `length` characters of ALPHA as a string where the
// argument says, through STO with the string standing in X for the call;
// the stack ends as it was.
static ErrorCode store_alpha(CommandArg *arg, int length) {
    StringValue *s = val_new_string(alpha_register().text, length);
    if (s == nullptr) return E_INSUFFICIENT_MEMORY;
    if (arg->kind == AK_STACK && arg->payload.letter == 'X') {
        if (stack_top_index() >= 0) {
            stack_replace_x(s);
            return E_NONE;
        }
        if (!stack_ensure_room(1)) {
            val_free(s);
            return E_INSUFFICIENT_MEMORY;
        }
        stack_append(s);
        return E_NONE;
    }
    if (arg->kind == AK_IND_STACK && arg->payload.letter == 'X') {
        // the indirection reads the X that is still on the stack
        ErrorCode e = val_resolve_indirect_arg(arg);
        if (e != E_NONE) {
            val_free(s);
            return e;
        }
    }
    ErrorCode e;
    if (stack_top_index() >= 0) {
        Value *old_x = stack_x();
        stack_put_x(s);
        e = cmd_sto(arg);
        stack_put_x(old_x);
    } else {
        // an empty dynamic stack: the string is its only value for the call;
        // the zero that may replace it afterwards is made first
        RealValue *zero = val_new_real(real_from_int(0));
        if (zero == nullptr || !stack_ensure_room(1)) {
            val_free(zero);
            val_free(s);
            return E_INSUFFICIENT_MEMORY;
        }
        stack_append(s);
        e = cmd_sto(arg);
        if (stack_top_index() == 0) {
            (void)stack_take_x();   // s, freed below
            val_free(zero);
        } else {
            // the store padded the stack (ST Y or deeper): the zeros stay
            stack_put_x(zero);
        }
    }
    val_free(s);
    return e;
}

ErrorCode cmd_asto(CommandArg *arg) { return store_alpha(arg, alpha_register().length < 6 ? alpha_register().length : 6); }
ErrorCode cmd_xasto(CommandArg *arg) { return store_alpha(arg, alpha_register().length); }

// ---- ARCL, AIP, XTOA, CLA ----------------------------------------------------------------
ErrorCode cmd_arcl(CommandArg *arg) {
    const uint8_t saved_lift = flag_byte(FLAG_LIFT_DISABLED);
    const uint8_t saved_trace = flag_byte(FLAG_PRINT_TRACE);
    Value *x_copy = nullptr;
    const bool had_x = stack_top_index() >= 0;
    if (had_x) {
        x_copy = val_duplicate(stack_x());
        if (x_copy == nullptr) return E_INSUFFICIENT_MEMORY;
    }
    // the recall replaces X instead of lifting, and prints nothing
    flag_clear(FLAG_PRINT_TRACE);
    if (had_x) flag_set(FLAG_LIFT_DISABLED);
    ErrorCode e = cmd_rcl(arg);
    flag_put(FLAG_LIFT_DISABLED, saved_lift);
    flag_put(FLAG_PRINT_TRACE, saved_trace);
    if (e != E_NONE) {
        val_free(x_copy);
        return e;
    }
    Value *recalled = had_x ? stack_x() : stack_take_x();
    if (had_x) stack_put_x(x_copy);

    char buffer[ALPHA_VALUE_TEXT_SIZE];
    const char *text;
    int length = alpha_value_text(recalled, buffer, &text);
    alpha_append_text(text, length, false);
    val_free(recalled);
    if (eng_alpha_menu_active() && !exec_program_running()) key_set_alpha_entry(true);
    trace_print_alpha();
    return E_NONE;
}

ErrorCode cmd_aip(CommandArg *) {
    char digits[ALPHA_SIZE];
    int n = real_format_aip(val_real(stack_x())->x, digits, ALPHA_SIZE);
    alpha_append_text(digits, n, true);
    trace_print_alpha();
    return E_NONE;
}

// A number cell of XTOA: the code of its integer part, 255 from 256 up.
static char cell_code(const CalcReal &x) {
    CalcReal a = real_abs(x);
    if (!real_lt(a, real_from_int(256))) return static_cast<char>(255);
    return static_cast<char>(real_to_int(a));
}

ErrorCode cmd_xtoa(CommandArg *) {
    Value *x = stack_x();
    if (x->kind == VK_REAL) {
        CalcReal a = real_abs(val_real(x)->x);
        if (!real_lt(a, real_from_int(256))) return E_INVALID_DATA;
        alpha_append_char(static_cast<char>(real_to_int(a)));
    } else if (x->kind == VK_STRING) {
        StringValue *s = val_string(x);
        alpha_append_text(val_get_string_chars(s), s->length, false);
    } else {
        // from the last cell back, so that only the last 44 characters are read
        RealMatrixValue *m = val_real_matrix(x);
        char collected[ALPHA_SIZE];
        int n = 0;
        int cells = m->rows * m->columns;
        for (int i = cells - 1; i >= 0 && n < ALPHA_SIZE; i--) {
            if (m->body->kinds[i] == CK_NUMBER) {
                collected[n++] = cell_code(m->body->cells[i].number);
                continue;
            }
            const char *text;
            int length;
            val_matrix_get_text_c(m, i, &text, &length);
            for (int j = length - 1; j >= 0 && n < ALPHA_SIZE; j--) collected[n++] = text[j];
        }
        alpha_append_text(collected, n, true);
    }
    trace_print_alpha();
    return E_NONE;
}

ErrorCode cmd_cla(CommandArg *) {
    alpha_clear();
    key_set_alpha_entry(false);
    return E_NONE;
}

// ---- ALENG, AON, AOFF, AROT, ASHF, ATOX, POSA ------------------------------------------
ErrorCode cmd_aleng(CommandArg *) {
    RealValue *r = val_new_real(real_from_int(alpha_register().length));
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(r);
}

ErrorCode cmd_aon(CommandArg *) {
    key_set_alpha_entry(false);   // the next typed character starts a new text
    menu_set(MENU_LEVEL_ALPHA, 0);
    return E_NONE;
}

ErrorCode cmd_aoff(CommandArg *) {
    menu_set(MENU_LEVEL_ALPHA, MENUID_NONE);
    return E_NONE;
}

ErrorCode cmd_arot(CommandArg *) {
    if (alpha_register().length > 0) {
        CalcReal n = real_trunc(val_real(stack_x())->x);
        int k = real_to_int(real_fmod(n, real_from_int(alpha_register().length)));
        if (k < 0) k += alpha_register().length;
        if (k > 0 && k < alpha_register().length) {
            char rotated[ALPHA_SIZE];
            for (int i = 0; i < alpha_register().length; i++) rotated[i] = alpha_register().text[(i + k) % alpha_register().length];
            std::memcpy(alpha_register_own().text, rotated, static_cast<size_t>(alpha_register().length));
        }
    }
    trace_print_alpha();
    return E_NONE;
}

ErrorCode cmd_ashf(CommandArg *) {
    int rest = alpha_register().length > 6 ? alpha_register().length - 6 : 0;
    if (rest > 0) std::memmove(alpha_register_own().text, alpha_register().text + 6, static_cast<size_t>(rest));
    alpha_register_own().length = rest;
    trace_print_alpha();
    return E_NONE;
}

ErrorCode cmd_atox(CommandArg *) {
    int code = alpha_register().length > 0 ? static_cast<unsigned char>(alpha_register().text[0]) : 0;
    RealValue *r = val_new_real(real_from_int(code));
    // room for the push is made before the character goes, so that a
    // failing push loses nothing
    if (r == nullptr || !stack_ensure_room(1)) {
        val_free(r);
        return E_INSUFFICIENT_MEMORY;
    }
    if (alpha_register().length > 0) {
        std::memmove(alpha_register_own().text, alpha_register().text + 1, static_cast<size_t>(alpha_register().length - 1));
        alpha_register_own().length--;
    }
    trace_print_alpha();
    return stack_push(r);
}

ErrorCode cmd_posa(CommandArg *) {
    int p = alpha_find(alpha_register().text, alpha_register().length, stack_x(), 0);
    if (p == -2) return E_INVALID_DATA;
    RealValue *r = val_new_real(real_from_int(p));
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(r);
    return E_NONE;
}
