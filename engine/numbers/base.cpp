#include "numbers/base.h"

#include "numbers/number_flags.h"
#include "numbers/value.h"

BaseState base_detail::state;

void base_set_word_size(int32_t w) { base_detail::state.word_size = w; }
void base_reset_word_size() { base_detail::state = {}; }

static int base_flag_code() {
    // flag 68 is the lowest bit of the code
    int code = 0;
    for (int i = 0; i < 4; i++) code |= number_flag_byte(FLAG_BASE_BIT0 + i) << i;
    return code;
}

int base_get_mode() {
    if (number_flag_is_set(FLAG_PROGRAM_MODE)) return 10;
    switch (base_flag_code()) {
        case 1: return 2;
        case 7: return 8;
        case 15: return 16;
        default: return 10;   // every other code counts as decimal
    }
}

bool base_put_mode(int base) {
    int old_code = base_flag_code();
    int code = base == 2 ? 1 : base == 8 ? 7 : base == 16 ? 15 : 0;
    for (int i = 0; i < 4; i++) number_flag_put(FLAG_BASE_BIT0 + i, (code >> i) & 1);
    return code != old_code;
}

int base_get_word_size() {
#if VORNAK_BINARY
    // a double holds 53 bits exactly
    return base_detail::state.word_size > 53 ? 53 : base_detail::state.word_size;
#else
    return base_detail::state.word_size;
#endif
}

// The low w bits of u (w from 1 to 64).
static uint64_t low_bits(uint64_t u, int w) { return w >= 64 ? u : u & ((uint64_t{1} << w) - 1); }

// The low w bits of u as a two's complement number of w bits.
static int64_t sign_extend(uint64_t u, int w) {
    if (w >= 64) return static_cast<int64_t>(u);
    uint64_t sign = uint64_t{1} << (w - 1);
    return static_cast<int64_t>((low_bits(u, w) ^ sign) - sign);
}

// 2^k exactly, for k from 0 to 64.
static CalcReal pow2(int k) {
    if (k < 64) return real_from_uint64(uint64_t{1} << k);
    return real_mul(real_from_uint64(uint64_t{1} << 63), real_from_int(2));
}

bool base_real_to_int64(const CalcReal &x, int64_t *out) {
    // An infinity or NaN has no integer: refuse it rather than let the
    // conversions below turn it into 0.
    if (!real_isfinite(x)) return false;
    int w = base_get_word_size();
    bool is_signed = number_flag_is_set(FLAG_SIGNED);
    if (number_flag_is_set(FLAG_WRAP)) {
        CalcReal m = pow2(w);
        CalcReal r = real_fmod(real_trunc(x), m);   // sign of x
        if (real_signbit(r) && !real_iszero(r)) r = real_add(r, m);
        uint64_t u = real_to_uint64(r);
        *out = is_signed ? sign_extend(u, w) : static_cast<int64_t>(low_bits(u, w));
        return true;
    }
    if (is_signed) {
        // the untruncated value is tested: 127.5 does not fit 8 bits
        CalcReal lo = real_neg(pow2(w - 1));
        CalcReal hi = real_sub(pow2(w - 1), real_from_int(1));
        if (real_gt(x, hi) || real_lt(x, lo)) return false;
        *out = sign_extend(static_cast<uint64_t>(real_to_int64(x)), w);
        return true;
    }
    CalcReal hi = w == 64 ? real_from_uint64(UINT64_MAX) : real_from_uint64((uint64_t{1} << w) - 1);
    if (real_lt(x, real_from_int(0)) || real_gt(x, hi)) return false;
    *out = static_cast<int64_t>(real_to_uint64(x));
    return true;
}

ErrorCode base_value_to_int64(const RealValue *value, int64_t *out) {
    return base_real_to_int64(value->x, out) ? E_NONE : E_INVALID_DATA;
}

ErrorCode base_fit_word_size(int64_t *v, bool force_wrap) {
    int w = base_get_word_size();
    uint64_t u = static_cast<uint64_t>(*v);
    bool clamp = number_flag_is_set(FLAG_RANGE_IGNORE);
    if (force_wrap || number_flag_is_set(FLAG_WRAP)) {
        *v = number_flag_is_set(FLAG_SIGNED) ? sign_extend(u, w) : static_cast<int64_t>(low_bits(u, w));
        return E_NONE;
    }
    if (number_flag_is_set(FLAG_SIGNED)) {
        if (w >= 64) return E_NONE;
        int64_t lo = -(int64_t{1} << (w - 1));
        int64_t hi = (int64_t{1} << (w - 1)) - 1;
        if (*v < lo || *v > hi) {
            if (!clamp) return E_OUT_OF_RANGE;
            *v = *v < lo ? lo : hi;
        }
        return E_NONE;
    }
    // unsigned: a negative intermediate result counts as very large
    uint64_t max = low_bits(UINT64_MAX, w);
    if (u > max) {
        if (!clamp) return E_OUT_OF_RANGE;
        *v = static_cast<int64_t>(max);
    }
    return E_NONE;
}

CalcReal base_int64_to_real(CalcReal *out, int64_t v) {
    *out = number_flag_is_set(FLAG_SIGNED) ? real_from_int64(v) : real_from_uint64(static_cast<uint64_t>(v));
    return *out;
}
