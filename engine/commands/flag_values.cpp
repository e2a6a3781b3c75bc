// Flags as values and other commands.
//
// Map of this file:
//   RCLFLAG, STOFLAG and X<>F
//   ANUM and X<>
//   %CH
//   HMS+ and HMS-
//   XROM
#include "commands/flag_values.h"
#include "core/command_handlers.h"

#include "commands/flag_commands.h"
#include "commands/num_map.h"
#include "core/command_numbers.h"
#include "core/eng.h"
#include "core/exec.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "numbers/random_hms.h"
#include "numbers/real_mpfr.h"
#include "numbers/real_parse.h"
#include "memory/reg_access.h"
#include "memory/stack.h"
#include "numbers/unit_arith.h"
#include "numbers/value.h"

namespace {

// Turns flags into numbers and back, and does the arithmetic of the small commands grouped with
// them. RCLFLAG and STOFLAG share one layout: bit k of the real part is flag k and bit k of the
// imaginary part is flag 50 + k, so a change to one must be made in the other. Computed flags are
// read through the flag commands and written as 0, since their answer comes from engine state. The
// operand checks come before the first flag is written or the first result is placed, so a refused
// operand leaves flags and stack as they were.
CalcReal zero() { return real_from_int(0); }

// Anything but Yes counts as clear, including the error a computed flag gives when it does not
// support the test.
bool flag_state(int n) {
    if (flag_is_computed(n)) return flag_apply_computed(FLAG_OP_FS, n) == E_YES;
    return flag_is_set(n);
}

// GRAD alone turns on both annunciators; once RAD is set, only the RAD one is on, whatever GRAD
// says.
bool grad_on() { return flag_is_set(FLAG_GRAD) && !flag_is_set(FLAG_RAD); }
bool rad_on() { return flag_is_set(FLAG_GRAD) || flag_is_set(FLAG_RAD); }

}  // namespace

// ---- RCLFLAG, STOFLAG and X<>F ----------------------------------------------------------------
ErrorCode cmd_rclflag(CommandArg *) {
    // Fifty flags to a part keep each number below 2^50, which a real holds exactly. With flags 0,
    // 3 and 51 set, the result has real part 9 and imaginary part 2.
    uint64_t low = 0, high = 0;
    for (int k = 0; k < 50; k++) {
        if (flag_state(k)) low |= uint64_t{1} << k;
        if (flag_state(50 + k)) high |= uint64_t{1} << k;
    }
    Value *v = val_new_complex(real_from_uint64(low), real_from_uint64(high));
    if (!v) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

// A complex X restores all the flags; a real X selects a range and the complex value is then taken
// from Y. The operands stay on the stack.
ErrorCode cmd_stoflag(CommandArg *) {
    if (stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    const Value *xv = stack_x();
    if (xv->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    if (xv->kind != VK_REAL && xv->kind != VK_COMPLEX) return E_INVALID_DATA;
    const ComplexValue *value;
    int first = 0, last = 99;
    if (xv->kind == VK_COMPLEX) {
        value = val_complex(xv);
    } else {
        if (stack_top_index() < 1) return E_TOO_FEW_ARGUMENTS;
        const Value *yv = stack_y();
        if (yv->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
        if (yv->kind != VK_COMPLEX) return E_INVALID_DATA;
        value = val_complex(yv);
        CalcReal r = real_abs(val_real(xv)->x);
        if (!real_lt(r, real_from_int(100))) return E_INVALID_DATA;
        // The form is ff.ll: 5.12 selects flags 5 to 12, and 5.1 selects 5 to 10 because the
        // fraction is read as two digits.
        CalcReal ip = real_floor(r);
        CalcReal frac = (r - ip) * real_from_int(100);
#if VORNAK_BINARY
        // 10.2 is a little below 10.2 as a double: 20 flags, not 19
        frac = frac + real_from_double(5e-10);
#endif
        first = real_to_int(ip);
        last = real_to_int(real_floor(frac));
        // The nudge above can lift a fraction just under 1 to 100, hence the upper limit. A last
        // flag below the first selects the first alone: 7 and 7.03 both write only flag 7.
        if (last > 99) last = 99;
        if (last < first) last = first;
    }
    // Both parts must fit in 50 bits even when the range uses just one of them. Signs are ignored.
    const CalcReal limit = real_from_uint64(uint64_t{1} << 50);
    CalcReal re = real_abs(value->re), im = real_abs(value->im);
    if (!real_lt(re, limit) || !real_lt(im, limit)) return E_INVALID_DATA;
    // Taken before the loop overwrites the angle flags, so that only annunciators that really
    // change are updated.
    const bool grad_before = grad_on(), rad_before = rad_on();
    const uint64_t low = static_cast<uint64_t>(real_to_int64(re));
    const uint64_t high = static_cast<uint64_t>(real_to_int64(im));
    for (int k = 0; k < 50; k++) {
        if (k >= first && k <= last) flag_put(k, flag_is_computed(k) ? 0 : ((low >> k) & 1));
        int n = 50 + k;
        // The dynamic stack flag keeps its present state, whatever the saved bit says.
        if (n >= first && n <= last && n != FLAG_DYNAMIC_STACK)
            flag_put(n, flag_is_computed(n) ? 0 : ((high >> k) & 1));
    }
    const bool grad_after = grad_on(), rad_after = rad_on();
    if (grad_after != grad_before || rad_after != rad_before)
        eng_update_annunciators({.grad = grad_after != grad_before ? grad_after : ANNUNCIATOR_UNCHANGED,
                                 .rad = rad_after != rad_before ? rad_after : ANNUNCIATOR_UNCHANGED});
    // The lift flag also needs a pending request to the executor. The test reads the low word, so
    // it relies on this flag's number being below 50.
    if (first <= FLAG_LIFT_DISABLED && FLAG_LIFT_DISABLED <= last && ((low >> FLAG_LIFT_DISABLED) & 1))
        exec_pend_lift_disable(true);
    return E_NONE;
}

// Flags 0 to 7 form one byte, flag 0 being the lowest bit. With flags 1 and 2 set and 5 in X, X
// becomes 6 and flags 0 and 2 are the ones set. X must already be a real; it is rewritten in
// place, so nothing here can run out of memory.
ErrorCode cmd_x_swap_f(CommandArg *) {
    RealValue *x = val_real(stack_x());
    CalcReal a = real_abs(x->x);
    if (!real_lt(a, real_from_int(256))) return E_INVALID_DATA;
    int old = 0;
    for (int k = 0; k < 8; k++)
        if (flag_is_set(k)) old |= 1 << k;
    int n = real_to_int(a);
    for (int k = 0; k < 8; k++) flag_put(k, (n >> k) & 1);
    x->x = real_from_int(old);
    return E_NONE;
}

// ---- ANUM and X<> -----------------------------------------------------------------------------
ErrorCode cmd_anum(CommandArg *) {
    CalcReal x;
    // ALPHA without a number is no error: the stack and the data input flag stay unchanged, which
    // lets a program tell the cases apart.
    if (!real_scan_number_in_text(alpha_register().text, alpha_register().length, &x)) return E_NONE;
    Value *v = val_new_real(x);
    if (!v) return E_INSUFFICIENT_MEMORY;
    ErrorCode e = stack_push(v);
    if (e == E_NONE) flag_set(FLAG_DATA_INPUT);
    return e;
}

ErrorCode cmd_x_swap(CommandArg *arg) {
    Value *v = nullptr;
    // The old contents are fetched before the store overwrites them, and X is replaced last
    // because the store still reads it. Until then v belongs to this function, so a failed store
    // must free it.
    if (ErrorCode e = val_recall_by_arg(arg, &v, true)) return e;
    if (ErrorCode e = var_store_by_arg(arg, STO_OP_NONE)) {
        val_free(v);
        return e;
    }
    stack_replace_x(v);
    stack_trace_print();
    return E_NONE;
}

// ---- %CH ----------------------------------------------------------------------------------------
ErrorCode cmd_pct_ch(CommandArg *) {
    const Value *xv = stack_x();
    const Value *yv = stack_y();
    CalcReal y = yv->kind == VK_UNIT ? val_unit(yv)->x
                                     : val_real(yv)->x;
    CalcReal p;
    // X is expressed in the unit of Y, so both numbers are comparable. Units that do not match are
    // reported before a zero Y is. From Y = 80 and X = 100 the change is 25.
    if (ErrorCode e = unit_convert(yv, xv, &p)) return e;
    if (real_iszero(y)) return E_DIVIDE_BY_0;
    // one rounding: the plain formula rounds three times
    CalcReal r = real_mpfr_percent_change(y, p);
    if (ErrorCode e = num_range(&r)) return e;
    return num_real_to_x(r);
}

// ---- HMS+ and HMS- ------------------------------------------------------------------------------
namespace {

#if VORNAK_BINARY
// An H.MMSS number as whole hours and a count of 10^-8 seconds.
void hms_split_ticks(double v, int64_t *hours, int64_t *ticks) {
    double h;
    int64_t f = bin_hms_split(v, &h);
    *hours = static_cast<int64_t>(h);
    // The fraction arrives as twelve digits, MMSS and eight more. For 1.3045 it is 304500000000:
    // 30 minutes and 4500000000 parts, together 184500000000 ticks.
    int64_t minutes = f / 10000000000LL;
    int64_t rest = f % 10000000000LL;   // seconds in units of 10^-8
    *ticks = minutes * 6000000000LL + rest;
}
#endif

}  // namespace

ErrorCode num_hms_add(bool add) {
    CalcReal x = val_real(stack_x())->x;
    CalcReal y = val_real(stack_y())->x;
    // Signs are removed first, so the code below only adds or subtracts magnitudes. A negative Y
    // flips the operation and the final sign: -1 + 2 is worked out as -(1 - 2).
    bool negate = false;
    if (real_lt(x, zero())) {
        x = real_neg(x);
        add = !add;
    }
    if (real_lt(y, zero())) {
        y = real_neg(y);
        add = !add;
        negate = true;
    }
    CalcReal r;
#if VORNAK_BINARY
    // no fraction to count beyond 9E15 (nor in a NaN)
    if (!(real_to_double(x) < 9e15 && real_to_double(y) < 9e15)) {
        r = add ? y + x : y - x;
    } else {
        int64_t hx, tx, hy, ty;
        hms_split_ticks(real_to_double(x), &hx, &tx);
        hms_split_ticks(real_to_double(y), &hy, &ty);
        const int64_t hour = 360000000000LL;   // 3600 s in 10^-8 s
        int64_t h = add ? hy + hx : hy - hx;
        int64_t t = add ? ty + tx : ty - tx;
        // Integer ticks make the carry exact. For 1.45 + 0.30 the 75 minutes give one hour and
        // leave 15, so the result is 2.15.
        h += t / hour;
        // The remainder keeps the sign of t, so a subtraction may leave it opposite to the hours.
        // For 2.10 - 1.20, 1 hour and -10 minutes become 0 hours and 50 minutes.
        t %= hour;
        // one sign for the hours and the fraction
        if (t < 0 && h > 0) { t += hour; h -= 1; }
        if (t > 0 && h < 0) { t -= hour; h += 1; }
        int64_t minutes = t / 6000000000LL;
        int64_t seconds = t % 6000000000LL;
        r = real_from_int64(h) + real_from_int64(minutes) / real_from_int(100) +
            real_from_int64(seconds) / real_from_double(1e12);
    }
#else
    const CalcReal hundred = real_from_int(100), sixty = real_from_int(60), one = real_from_int(1);
    auto split = [&](const CalcReal &v, CalcReal *h, CalcReal *m, CalcReal *s) {
        *h = real_floor(v);
        // Seconds keep their own fraction; hours and minutes are whole.
        CalcReal t = (v - *h) * hundred;
        *m = real_floor(t);
        *s = (t - *m) * hundred;
    };
    CalcReal hx, mx, sx, hy, my, sy;
    split(x, &hx, &mx, &sx);
    split(y, &hy, &my, &sy);
    if (add) {
        sy = sy + sx;
        // A loop, because input fields are not limited to 59: two fields of 99 need several
        // carries. Seconds must be settled before minutes, and minutes before hours.
        while (real_ge(sy, sixty)) { sy = sy - sixty; my = my + one; }
        my = my + mx;
        while (real_ge(my, sixty)) { my = my - sixty; hy = hy + one; }
        hy = hy + hx;
    } else {
        sy = sy - sx;
        // One carry is enough here, as a difference stays below 100, but a borrow may be needed
        // twice.
        if (real_ge(sy, sixty)) { sy = sy - sixty; my = my + one; }
        else while (real_lt(sy, zero())) { sy = sy + sixty; my = my - one; }
        my = my - mx;
        if (real_ge(my, sixty)) { my = my - sixty; hy = hy + one; }
        else while (real_lt(my, zero())) { my = my + sixty; hy = hy - one; }
        hy = hy - hx;
        // The borrows left minutes and seconds at zero or above, so negative hours need them
        // turned negative too. For 1.20 - 2.10, -1 hour and 10 minutes become 0 hours and -50
        // minutes.
        if (real_lt(hy, zero())) {
            if (!real_iszero(sy)) { sy = sy - sixty; my = my + one; }
            if (!real_iszero(my)) { my = my - sixty; hy = hy + one; }
        }
    }
    r = hy + my / hundred + sy / real_from_int(10000);
#endif
    r = real_hms_normalize(r);
    if (negate) r = real_neg(r);
    if (ErrorCode e = num_range(&r)) return e;
    Value *v = val_new_real(r);
    if (!v) return E_INSUFFICIENT_MEMORY;
    return stack_binary_result(v);
}

ErrorCode cmd_hms_plus(CommandArg *) { return num_hms_add(true); }
ErrorCode cmd_hms_minus(CommandArg *) { return num_hms_add(false); }

// ---- XROM ----------------------------------------------------------------------------------------
// A step the program reader did not know: kept so the program can be listed
// and written back, but it cannot run.
ErrorCode cmd_xrom(CommandArg *) { return E_NONEXISTENT; }
