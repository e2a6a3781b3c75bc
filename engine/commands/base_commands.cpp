// The integer base commands.
//
// Map of this file:
//   exact results and the out-of-range rule
//   operands and results on the stack
//   BASE+, BASE-, BASE*, BASE/, BASE+/-
//   logic, BIT?, ROTXY
//   ->DEC, ->OCT
//   word size and modes
//   base selection and the BASE menus
//
// Every result is first formed exactly, as a sign and a 128-bit magnitude,
// in unsigned arithmetic only: no signed overflow, no negation of the most
// negative word and no hardware divide of it by -1 can happen, at any word
// size.  The one rule below then fits it to the word.
#include "commands/base_commands.h"
#include "core/command_handlers.h"

#include <cstdint>

#include "commands/mode_commands.h"
#include "core/exec.h"
#include "core/keys.h"
#include "display/menu_levels.h"
#include "display/menus.h"
#include "numbers/base.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"

namespace {

// ---- exact results and the out-of-range rule ----------------------------------------

struct Exact {
    bool negative;
    uint64_t high, low;   // the magnitude
};

bool is_signed() { return flag_is_set(FLAG_SIGNED); }

// An operand as sign and magnitude: signed words read as two's complement.
Exact exact_of(int64_t v) {
    uint64_t u = static_cast<uint64_t>(v);
    if (is_signed() && v < 0) return {true, 0, 0 - u};
    return {false, 0, u};
}

// a + b of two signs and magnitudes whose high parts are zero.
Exact exact_add(Exact a, Exact b) {
    if (a.negative == b.negative) {
        uint64_t low = a.low + b.low;
        return {a.negative, low < a.low ? 1u : 0u, low};
    }
    if (a.low >= b.low) return {a.negative, 0, a.low - b.low};
    return {b.negative, 0, b.low - a.low};
}

// The full 128-bit product of two 64-bit magnitudes, from 32 x 32-bit parts.
void mul_128(uint64_t a, uint64_t b, uint64_t *high, uint64_t *low) {
    const uint64_t mask = 0xFFFFFFFFu;
    uint64_t a0 = a & mask, a1 = a >> 32, b0 = b & mask, b1 = b >> 32;
    uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    uint64_t middle = (p00 >> 32) + (p01 & mask) + (p10 & mask);
    *low = (middle << 32) | (p00 & mask);
    *high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// The word's limits as bit patterns: lowest (-2^(w-1) or 0) and highest.
uint64_t word_highest(int w) {
    if (is_signed()) return (uint64_t{1} << (w - 1)) - 1;
    return w >= 64 ? UINT64_MAX : (uint64_t{1} << w) - 1;
}
int64_t word_lowest(int w) {
    if (!is_signed()) return 0;
    return static_cast<int64_t>(0 - (uint64_t{1} << (w - 1)));
}

// The exact result r fitted to the word: r itself when it lies in the
// range; else r modulo 2^w with flag 79, the nearest limit with flag 24,
// or "Out of Range".
ErrorCode fit_exact(Exact r, int64_t *out) {
    int w = base_get_word_size();
    bool zero = r.high == 0 && r.low == 0;
    bool fits;
    if (r.high != 0) fits = false;
    else if (zero || !r.negative) fits = r.low <= word_highest(w);
    else fits = is_signed() && r.low <= uint64_t{1} << (w - 1);
    uint64_t pattern = r.negative ? 0 - r.low : r.low;   // r modulo 2^64
    if (fits) {
        *out = static_cast<int64_t>(pattern);
        return E_NONE;
    }
    if (flag_is_set(FLAG_WRAP)) {
        *out = static_cast<int64_t>(pattern);
        return base_fit_word_size(out, true);
    }
    if (!flag_is_set(FLAG_RANGE_IGNORE)) return E_OUT_OF_RANGE;
    *out = r.negative && !zero ? word_lowest(w) : static_cast<int64_t>(word_highest(w));
    return E_NONE;
}

// ---- operands and results on the stack ----------------------------------------------

ErrorCode operand(int level, int64_t *out) {
    return base_value_to_int64(val_as_real(stack_item(stack_top_index() - level)), out);
}

// X first, then Y: the first failure is the one reported.
ErrorCode operands(int64_t *y, int64_t *x) {
    ErrorCode e = operand(0, x);
    return e != E_NONE ? e : operand(1, y);
}

RealValue *new_result(int64_t v) {
    CalcReal r;
    base_int64_to_real(&r, v);
    return val_new_real(r);
}

ErrorCode binary_result(int64_t v) {
    RealValue *r = new_result(v);
    if (!r) return E_INSUFFICIENT_MEMORY;
    return stack_binary_result(r);
}

ErrorCode unary_result(int64_t v) {
    RealValue *r = new_result(v);
    if (!r) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(r);
    return E_NONE;
}

ErrorCode exact_binary_result(Exact r) {
    int64_t v;
    ErrorCode e = fit_exact(r, &v);
    return e != E_NONE ? e : binary_result(v);
}

// AND, OR, XOR: the 64-bit patterns combined, then reduced to the word.
template <typename Op>
ErrorCode logic(Op op) {
    int64_t y, x;
    ErrorCode e = operands(&y, &x);
    if (e != E_NONE) return e;
    int64_t v = static_cast<int64_t>(op(static_cast<uint64_t>(y), static_cast<uint64_t>(x)));
    base_fit_word_size(&v, true);
    return binary_result(v);
}

}  // namespace

// ---- BASE+, BASE-, BASE*, BASE/, BASE+/- --------------------------------------------

ErrorCode cmd_base_plus(CommandArg *) {
    int64_t y, x;
    ErrorCode e = operands(&y, &x);
    if (e != E_NONE) return e;
    return exact_binary_result(exact_add(exact_of(y), exact_of(x)));
}

ErrorCode cmd_base_minus(CommandArg *) {
    int64_t y, x;
    ErrorCode e = operands(&y, &x);
    if (e != E_NONE) return e;
    Exact minus_x = exact_of(x);
    minus_x.negative = !minus_x.negative;
    return exact_binary_result(exact_add(exact_of(y), minus_x));
}

ErrorCode cmd_base_mul(CommandArg *) {
    int64_t y, x;
    ErrorCode e = operands(&y, &x);
    if (e != E_NONE) return e;
    Exact a = exact_of(y), b = exact_of(x);
    Exact r{a.negative != b.negative, 0, 0};
    mul_128(a.low, b.low, &r.high, &r.low);
    return exact_binary_result(r);
}

ErrorCode cmd_base_div(CommandArg *) {
    int64_t y, x;
    ErrorCode e = operands(&y, &x);
    if (e != E_NONE) return e;
    if (x == 0) return E_DIVIDE_BY_0;
    // magnitudes divide unsigned: the quotient 2^(w-1) of the most negative
    // word by -1 is formed here and left to the range rule
    Exact a = exact_of(y), b = exact_of(x);
    return exact_binary_result({a.negative != b.negative, 0, a.low / b.low});
}

ErrorCode cmd_base_plusminus(CommandArg *) {
    int64_t x;
    ErrorCode e = operand(0, &x);
    if (e != E_NONE) return e;
    Exact r = exact_of(x);
    r.negative = !r.negative;
    int64_t v;
    e = fit_exact(r, &v);
    if (e != E_NONE) return e;
    // in place: LASTx keeps its value and nothing is traced
    base_int64_to_real(&val_as_real(stack_x())->x, v);
    return E_NONE;
}

// ---- logic, BIT?, ROTXY -------------------------------------------------------------

ErrorCode cmd_and(CommandArg *) {
    return logic([](uint64_t a, uint64_t b) { return a & b; });
}
ErrorCode cmd_or(CommandArg *) {
    return logic([](uint64_t a, uint64_t b) { return a | b; });
}
ErrorCode cmd_xor(CommandArg *) {
    return logic([](uint64_t a, uint64_t b) { return a ^ b; });
}

ErrorCode cmd_not(CommandArg *) {
    int64_t x;
    ErrorCode e = operand(0, &x);
    if (e != E_NONE) return e;
    int64_t v = static_cast<int64_t>(~static_cast<uint64_t>(x));
    base_fit_word_size(&v, true);
    return unary_result(v);
}

ErrorCode cmd_bit_q(CommandArg *) {
    int64_t y, x;
    ErrorCode e = operands(&y, &x);
    if (e != E_NONE) return e;
    int w = base_get_word_size();
    if (x < 0 || x >= w) return E_INVALID_DATA;
    return (static_cast<uint64_t>(y) >> x) & 1 ? E_YES : E_NO;
}

ErrorCode cmd_rotxy(CommandArg *) {
    int w = base_get_word_size();
    // the count is checked as a real before any integer is made of it
    CalcReal n_real = real_trunc(val_as_real(stack_x())->x);
    if (!real_isfinite(n_real) || !real_lt(real_abs(n_real), real_from_int(w))) return E_INVALID_DATA;
    int n = real_to_int(n_real);
    int64_t y;
    ErrorCode e = operand(1, &y);
    if (e != E_NONE) return e;
    if (n == 0) return binary_result(y);
    uint64_t mask = w >= 64 ? UINT64_MAX : (uint64_t{1} << w) - 1;
    uint64_t u = static_cast<uint64_t>(y) & mask;
    int right = n > 0 ? n : w + n;   // a left turn by k is a right turn by w - k
    int64_t v = static_cast<int64_t>(((u >> right) | (u << (w - right))) & mask);
    base_fit_word_size(&v, true);
    return binary_result(v);
}

// ---- ->DEC, ->OCT ---------------------------------------------------------------

namespace {

// ->DEC and ->OCT ignore the word size: their results are plain integers.
ErrorCode unary_plain(int64_t v) {
    RealValue *r = val_new_real(real_from_int64(v));
    if (!r) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(r);
    return E_NONE;
}

// Reads the digits of |x| in one radix and writes them in the other: from
// octal digits written in decimal (to_decimal) or the reverse.  x keeps its
// sign.
ErrorCode convert_digits(bool to_decimal) {
    CalcReal x = val_as_real(stack_x())->x;
    bool negative = real_signbit(x);
    CalcReal v = real_abs(x);
    const CalcReal limit = to_decimal ? real_from_int64(777777777777) : real_from_int64(68719476735);
    if (!real_is_integral(v) || real_gt(v, limit)) return E_INVALID_DATA;
    int64_t n = real_to_int64(v);
    const int64_t from = to_decimal ? 10 : 8, to = to_decimal ? 8 : 10;
    int64_t result = 0, place = 1;
    while (n != 0) {
        int64_t digit = n % from;
        if (digit > 7) return E_INVALID_DATA;
        result += digit * place;
        place *= to;
        n /= from;
    }
    return unary_plain(negative ? -result : result);
}

}  // namespace

ErrorCode cmd_to_dec(CommandArg *) { return convert_digits(true); }
ErrorCode cmd_to_oct(CommandArg *) { return convert_digits(false); }

// ---- word size and modes -------------------------------------------------------------

ErrorCode cmd_wsize(CommandArg *) {
    const CalcReal &x = val_as_real(stack_x())->x;
#if VORNAK_BINARY
    const int limit = 54;   // a double holds 53 bits exactly
#else
    const int limit = 65;
#endif
    if (!(real_ge(x, real_from_int(1)) && real_lt(x, real_from_int(limit)))) return E_INVALID_DATA;
    base_set_word_size(real_to_int(real_trunc(x)));
    stack_trace_print();
    return E_NONE;
}

ErrorCode cmd_wsize_q(CommandArg *) {
    RealValue *r = val_new_real(real_from_int(base_get_word_size()));
    if (!r) return E_INSUFFICIENT_MEMORY;
    return stack_push(r);
}

ErrorCode cmd_breset(CommandArg *) {
    base_reset_word_size();
    flag_set(FLAG_SIGNED);
    flag_clear(FLAG_WRAP);
    return E_NONE;
}

// ---- base selection and the BASE menus ---------------------------------------------------

namespace {

// Opens one of the BASE menus as the application menu with its exit callback.
ErrorCode open_base_menu(int id) {
    ErrorCode e = menu_set_level(MENU_LEVEL_APP, id, false);
    if (e != E_NONE) return e;
    menu_set_exit_kind(MENU_EXIT_BASE);
    keys_set_base_keys_active(true);
    return E_NONE;
}

}  // namespace

void base_set_mode(int base, bool keep_menu) {
    bool changed = base_put_mode(base);
    if (!keep_menu && menu_state().levels[5] == MENU_BASE_HEX) menu_set(5, MENU_BASE);
    if (changed) stack_trace_print();
}

ErrorCode base_select(int base) {
    // from the keyboard only the mode changes; a program shows the menu so
    // that its user can leave the base the way a user at the keys would
    if (exec_program_running()) {
        ErrorCode e = open_base_menu(MENUID_BASE);
        if (e != E_NONE) return e;
    }
    base_set_mode(base, false);
    return E_NONE;
}

ErrorCode cmd_binm(CommandArg *) { return base_select(2); }
ErrorCode cmd_octm(CommandArg *) { return base_select(8); }
ErrorCode cmd_decm(CommandArg *) { return base_select(10); }
ErrorCode cmd_hexm(CommandArg *) { return base_select(16); }

ErrorCode cmd_a_f(CommandArg *) {
    ErrorCode e = open_base_menu(MENUID_BASE_HEX);
    if (e != E_NONE) return e;
    base_set_mode(16, true);
    return E_NONE;
}

ErrorCode base_menu_exit(int next_id, bool exit_all) {
    menu_store_app_menu(next_id);
    if (exit_all || next_id < MENUID_BASE || next_id > MENUID_BASE_LOGIC) {
        keys_set_base_keys_active(false);
        base_set_mode(10, false);
    } else {
        menu_set_exit_kind(MENU_EXIT_BASE);   // still among the BASE menus
    }
    return E_NONE;
}

// The menus module calls exit callbacks through its table; this one is ours.
void base_register() { menu_set_exit_handler(MENU_EXIT_BASE, base_menu_exit); }
