// Reduction of unit texts to base units, and conversion between unit texts.
//
// Map of this file:
//   temperature constants
//   reduction (rows, real variables, user base units, unit variables)
//   splitting and compatibility
//   conversion (temperatures, angles, the factor rule)
#include "numbers/unit_convert.h"

#include <cmath>
#include <cstring>

#include "numbers/angles.h"
#include "numbers/number_flags.h"
#include "numbers/unit_table.h"
#if VORNAK_BINARY
#include "binary/bin_backend.h"
#endif

// ---- temperature constants ----------------------------------------------------------

#if VORNAK_BINARY
CalcReal UNIT_TEMP_RATIO = real_from_double(1.8);
CalcReal UNIT_TEMP_C_OFFSET = real_from_double(273.15);
CalcReal UNIT_TEMP_F_OFFSET = real_from_double(459.67);
#else
CalcReal UNIT_TEMP_RATIO = real_from_ratio(18, 10);
CalcReal UNIT_TEMP_C_OFFSET = real_from_ratio(27315, 100);
CalcReal UNIT_TEMP_F_OFFSET = real_from_ratio(45967, 100);
#endif

// ---- reduction ------------------------------------------------------------------------

namespace {

// Far beyond the exponent range of either build, so a saturated sum still
// overflows or underflows as the true one would.
constexpr int64_t E10_LIMIT = int64_t{1} << 40;
constexpr int64_t E10_APPLY_LIMIT = 100000;

void add_e10(int64_t *e10, int64_t power, int32_t n) {
    int64_t sum = *e10 + power * n;  // |power| <= 64 + 30, |n| < 2^31: no overflow
    *e10 = sum > E10_LIMIT ? E10_LIMIT : sum < -E10_LIMIT ? -E10_LIMIT : sum;
}

CalcReal times_ten_to(const CalcReal &p, int64_t e10) {
    if (e10 > E10_APPLY_LIMIT) e10 = E10_APPLY_LIMIT;
    if (e10 < -E10_APPLY_LIMIT) e10 = -E10_APPLY_LIMIT;
#if VORNAK_BINARY
    return real_mul(p, real_from_double(bin_pow_int(10, static_cast<int>(e10))));
#else
    return real_scalbn(p, static_cast<int>(e10));
#endif
}

bool on_chain(const UnitChainNode *chain, const char *text, int32_t length) {
    for (; chain; chain = chain->prev) {
        if (chain->length == length && std::memcmp(chain->text, text, static_cast<size_t>(length)) == 0)
            return true;
    }
    return false;
}

// A piece of base text, raised to n, joined to t.
void append_piece(std::string *t, const std::string &piece, int32_t n) {
    if (piece.empty()) return;
    if (!t->empty()) *t += '*';
    if (n == 1) {
        *t += piece;
        return;
    }
    *t += '(';
    *t += piece;
    *t += ')';
    *t += static_cast<char>(CHAR_POWER);
    *t += std::to_string(n);
}

CalcReal power_of(const CalcReal &x, int32_t n) { return real_pow(x, real_from_int(n)); }

}  // namespace

bool unit_reduce_to_base(const UnitMap &map, CalcReal *factor, std::string *base, const UnitChainNode *chain) {
    CalcReal p = real_from_int(1);
    int64_t e10 = 0;
    std::string t;
    for (const UnitMapEntry &entry : map.entries) {
        const int32_t n = entry.exponent;
        int k;
        UnitVarRef var;
        const UnitDef *row = unit_lookup_name(entry.name.data(), static_cast<int>(entry.name.size()), &k, &var);
        std::string piece;
        if (row) {
            piece = row->definition ? row->definition : row->name;
            add_e10(&e10, static_cast<int64_t>(row->pow10) + k, n);
            p = real_mul(p, power_of(unit_row_ratio(*row), n));
        } else if (var.kind == UNIT_VAR_REAL) {
            // a real variable is a pure factor
            p = real_mul(p, power_of(var.number, n));
            add_e10(&e10, k, n);
        } else if (var.kind == UNIT_VAR_UNIT && real_iszero(var.number) && var.text_length == 3 &&
                   std::memcmp(var.text, "one", 3) == 0) {
            // 0 "one": a base unit of the user's own, named by the variable
            piece.assign(var.name, static_cast<size_t>(var.name_length));
            add_e10(&e10, k, n);
        } else if (var.kind == UNIT_VAR_UNIT) {
            const int32_t depth = chain != nullptr ? chain->depth + 1 : 1;
            if (depth > UNIT_CHAIN_MAX || on_chain(chain, var.text, var.text_length)) return false;
            const UnitChainNode node{var.text, var.text_length, chain, depth};
            CalcReal inner;
            if (!unit_reduce_text(var.text, var.text_length, &inner, &piece, &node)) return false;
            p = real_mul(p, power_of(real_mul(var.number, inner), n));
            add_e10(&e10, k, n);
        } else {
            return false;
        }
        append_piece(&t, piece, n);
    }
    std::string canonical;
    if (!t.empty() && !unit_normalize_text(t.data(), static_cast<int32_t>(t.size()), &canonical)) return false;
    *factor = times_ten_to(p, e10);
    *base = std::move(canonical);
    return true;
}

bool unit_reduce_text(const char *text, int32_t length, CalcReal *factor, std::string *base,
                      const UnitChainNode *chain) {
    UnitMap map;
    if (!unit_parse_text(text, length, &map)) return false;
    return unit_reduce_to_base(map, factor, base, chain);
}

// ---- splitting and compatibility --------------------------------------------------------

bool unit_split_text(const char *text, int32_t length, std::string *base, CalcReal *factor) {
    if (length == 0) {
        base->clear();
        *factor = real_from_int(1);
        return true;
    }
    return unit_reduce_text(text, length, factor, base, nullptr);
}

bool unit_compatible_texts(const std::string &a, const std::string &b) {
    if (a == b) return true;
    return (a.empty() && b == "r") || (a == "r" && b.empty());
}

ErrorCode unit_range_check(CalcReal *x) {
    const int inf = real_isinf(*x);
    if (inf == 0) return E_NONE;
    if (!number_flag_is_set(FLAG_RANGE_IGNORE)) return E_OUT_OF_RANGE;
    *x = inf > 0 ? REAL_POS_HUGE : REAL_NEG_HUGE;
    return E_NONE;
}

// ---- conversion ------------------------------------------------------------------------------

bool unit_is_degrees(const char *text, int32_t length, char scale) {
    return length == 2 && static_cast<unsigned char>(text[0]) == CHAR_DEGREE && text[1] == scale;
}

namespace {

// How a kelvin-based unit text takes part in a temperature conversion.
enum TempScale { TEMP_C, TEMP_F, TEMP_K, TEMP_R, TEMP_OTHER };

TempScale temp_scale(const char *text, int32_t length) {
    if (length == 1 && text[0] == 'K') return TEMP_K;
    if (unit_is_degrees(text, length, 'C')) return TEMP_C;
    if (unit_is_degrees(text, length, 'F')) return TEMP_F;
    if (unit_is_degrees(text, length, 'R')) return TEMP_R;
    return TEMP_OTHER;
}

// nb in the source scale as a temperature of the target scale, one of the
// two being degC or degF and the texts differing.  A scale that is none of
// the four is kelvin times its factor (fa, fb).
CalcReal temp_convert(TempScale target, TempScale source, const CalcReal &nb, const CalcReal &fa,
                      const CalcReal &fb) {
    const CalcReal &ratio = UNIT_TEMP_RATIO;
    const CalcReal &c_off = UNIT_TEMP_C_OFFSET;
    const CalcReal &f_off = UNIT_TEMP_F_OFFSET;
    if (source == TEMP_C || source == TEMP_F) {
        switch (target) {
        case TEMP_C:  // from degF
            return real_div(real_sub(nb, real_from_int(32)), ratio);
        case TEMP_F:  // from degC
            return real_add(real_mul(nb, ratio), real_from_int(32));
        case TEMP_K:
            return source == TEMP_C ? real_add(nb, c_off) : real_div(real_add(nb, f_off), ratio);
        case TEMP_R:
            return source == TEMP_C ? real_mul(real_add(nb, c_off), ratio) : real_add(nb, f_off);
        case TEMP_OTHER: {
            const CalcReal kelvin =
                source == TEMP_C ? real_add(nb, c_off) : real_div(real_add(nb, f_off), ratio);
            return real_div(kelvin, fa);
        }
        }
    }
    // the target is degC or degF, the source a kelvin-based scale
    CalcReal n = nb;
    TempScale from = source;
    if (source == TEMP_OTHER) {
        n = real_mul(nb, fb);
        from = TEMP_K;
    }
    if (target == TEMP_C)
        return from == TEMP_K ? real_sub(n, c_off) : real_sub(real_div(n, ratio), c_off);
    return from == TEMP_K ? real_sub(real_mul(n, ratio), f_off) : real_sub(n, f_off);
}

struct SplitPair {
    std::string ta, tb;
    CalcReal fa, fb;
};

ErrorCode split_both(const char *target, int32_t target_length, const char *source, int32_t source_length,
                     SplitPair *s) {
    if (!unit_split_text(target, target_length, &s->ta, &s->fa)) return E_INVALID_UNIT;
    if (!unit_split_text(source, source_length, &s->tb, &s->fb)) return E_INVALID_UNIT;
    if (!unit_compatible_texts(s->ta, s->tb)) return E_INCONSISTENT_UNITS;
    // a plain number converted to or from an angle is in the angle mode
    if (s->ta.empty() && s->tb == "r") s->fb = real_rad_to_mode(s->fb);
    if (s->ta == "r" && s->tb.empty()) s->fa = real_rad_to_mode(s->fa);
    return E_NONE;
}

}  // namespace

ErrorCode unit_convert_number(const char *target, int32_t target_length, const char *source,
                              int32_t source_length, const CalcReal &nb, CalcReal *out) {
    SplitPair s;
    if (ErrorCode err = split_both(target, target_length, source, source_length, &s)) return err;
    CalcReal result;
    const TempScale sa = temp_scale(target, target_length);
    const TempScale sb = temp_scale(source, source_length);
    const bool same_text = target_length == source_length &&
                           std::memcmp(target, source, static_cast<size_t>(target_length)) == 0;
    if (s.ta == "K" && !same_text && (sa == TEMP_C || sa == TEMP_F || sb == TEMP_C || sb == TEMP_F))
        result = temp_convert(sa, sb, nb, s.fa, s.fb);
    else
        result = real_div(real_mul(nb, s.fb), s.fa);
    if (ErrorCode err = unit_range_check(&result)) return err;
    *out = result;
    return E_NONE;
}

ErrorCode unit_conversion_factor(const char *target, int32_t target_length, const char *source,
                                 int32_t source_length, CalcReal *out) {
    SplitPair s;
    if (ErrorCode err = split_both(target, target_length, source, source_length, &s)) return err;
    CalcReal result = real_div(s.fb, s.fa);
    if (ErrorCode err = unit_range_check(&result)) return err;
    *out = result;
    return E_NONE;
}
