// Unit expressions.
//
// Map of this file:
//   name characters
//   map operations
//   lexer
//   parser (expression, power, primary, integer token)
//   canonical text
//   name checks
#include "numbers/unit_expr.h"

#include <algorithm>
#include <cstdio>

#include "numbers/unit_convert.h"
#include "numbers/unit_table.h"

// ---- name characters ------------------------------------------------------------

bool unit_is_name_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == CHAR_MICRO ||
           c == CHAR_DEGREE || c == CHAR_ANGSTROM || c == CHAR_OHM;
}

// Digits count here but not at the start of a name, so m2 lexes as one name and not as m squared;
// a power needs its operator.
bool unit_is_name_tail_char(unsigned char c) {
    return unit_is_name_char(c) || (c >= '0' && c <= '9');
}

// ---- map operations -------------------------------------------------------------

namespace {

// The range is symmetric and leaves out INT32_MIN, so the sign of any exponent in range can be
// flipped without overflow. Division relies on this when it scales a factor by -1.
constexpr int64_t EXPONENT_MAX = INT32_MAX;

bool exponent_in_range(int64_t e) { return e >= -EXPONENT_MAX && e <= EXPONENT_MAX; }

}  // namespace

// Each entry is placed by binary search, so target must already be in name order, and insertion
// keeps it so; source may come in any order. A sum of 0 stays as an entry: m/m leaves m with
// exponent 0, and the name checks still look that name up.
bool unit_merge_maps(UnitMap *target, const UnitMap &source) {
    for (const UnitMapEntry &s : source.entries) {
        auto it = std::lower_bound(target->entries.begin(), target->entries.end(), s.name,
                                   [](const UnitMapEntry &e, const std::string &n) { return e.name < n; });
        if (it != target->entries.end() && it->name == s.name) {
            int64_t sum = static_cast<int64_t>(it->exponent) + s.exponent;
            if (!exponent_in_range(sum)) return false;
            it->exponent = static_cast<int32_t>(sum);
        } else {
            target->entries.insert(it, s);
        }
    }
    return true;
}

// Two 32-bit values multiply without overflow in 64 bits, so the range test sees the true product.
// With n 0 the entries remain, with exponent 0.
bool unit_scale_exponents(UnitMap *map, int32_t n) {
    for (UnitMapEntry &e : map->entries) {
        int64_t product = static_cast<int64_t>(e.exponent) * n;
        if (!exponent_in_range(product)) return false;
        e.exponent = static_cast<int32_t>(product);
    }
    return true;
}

bool unit_divide_exponents(UnitMap *map, int32_t n) {
    if (n == 0) return false;
    for (UnitMapEntry &e : map->entries) {
        // in 64 bits: INT32_MIN / -1 would overflow
        int64_t q = static_cast<int64_t>(e.exponent) / n;
        // The quotient truncates, so multiplying back exposes a remainder: 3 / 2 gives 1, and 1 *
        // 2 is not 3. Exponents 4 and -2 divided by 2 pass as 2 and -1.
        if (q * n != e.exponent || !exponent_in_range(q)) return false;
        e.exponent = static_cast<int32_t>(q);
    }
    return true;
}

// ---- lexer -----------------------------------------------------------------------

namespace {

// Tokens borrow the caller's bytes, so the text has to outlive the parse; names are copied only
// when they enter a map.
struct UnitToken {
    const char *text;  // into the parsed text; length 0 is the end of the text
    int32_t length;
    int32_t pos;       // -1: no token (the parser's empty push-back slot)
};

struct UnitLexer {
    const char *text;
    int32_t length;
    int32_t pos;
};

struct UnitParser {
    UnitLexer lexer;
    UnitToken pushed;  // pos -1 when there is none
    int depth;         // open parentheses
};

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// False on a lexing failure: a '-' that no digit follows.
bool unit_lex_next_token(UnitLexer *lx, UnitToken *tok) {
    while (lx->pos < lx->length && lx->text[lx->pos] == ' ') ++lx->pos;
    const int32_t start = lx->pos;
    *tok = UnitToken{lx->text + start, 0, start};
    // The end is a successful token of length 0, and asking again yields it again, since pos does
    // not move.
    if (start >= lx->length) return true;
    const unsigned char c = static_cast<unsigned char>(lx->text[start]);
    // Operators, parentheses and unknown bytes keep this length of 1; an unknown byte is refused
    // later, when no parser rule accepts it.
    int32_t end = start + 1;
    if (unit_is_name_char(c)) {
        while (end < lx->length && unit_is_name_tail_char(static_cast<unsigned char>(lx->text[end]))) ++end;
    } else if (c == '-' || is_digit(c)) {
        while (end < lx->length && is_digit(static_cast<unsigned char>(lx->text[end]))) ++end;
        if (c == '-' && end == start + 1) return false;
    }
    tok->length = end - start;
    lx->pos = end;
    return true;
}

bool next_token(UnitParser *ps, UnitToken *tok) {
    if (ps->pushed.pos >= 0) {
        *tok = ps->pushed;
        ps->pushed.pos = -1;
        return true;
    }
    return unit_lex_next_token(&ps->lexer, tok);
}

// There is a single slot, which a second push would overwrite. Callers push only the token they
// have just read, and reading it left the slot empty.
void unit_push_back_token(UnitParser *ps, const UnitToken &tok) { ps->pushed = tok; }

// Takes both spellings of an operator; a token with one spelling passes it twice. The length test
// comes first because the end token has no byte to read.
bool token_is(const UnitToken &tok, unsigned char a, unsigned char b) {
    if (tok.length != 1) return false;
    const unsigned char c = static_cast<unsigned char>(tok.text[0]);
    return c == a || c == b;
}

bool unit_is_name_token(const UnitToken &tok) {
    if (tok.length < 1 || !unit_is_name_char(static_cast<unsigned char>(tok.text[0]))) return false;
    for (int32_t i = 1; i < tok.length; ++i)
        if (!unit_is_name_tail_char(static_cast<unsigned char>(tok.text[i]))) return false;
    return true;
}

// ---- parser -----------------------------------------------------------------------

// An integer token: a digit or '-' first, then digits.  False when the token
// is none, or when its value leaves the exponent range.
bool unit_parse_integer_token(const UnitToken &tok, int32_t *value) {
    if (tok.length < 1) return false;
    const bool negative = tok.text[0] == '-';
    int32_t i = negative ? 1 : 0;
    if (i >= tok.length) return false;
    int64_t v = 0;
    for (; i < tok.length; ++i) {
        const unsigned char c = static_cast<unsigned char>(tok.text[i]);
        if (!is_digit(c)) return false;
        v = v * 10 + (c - '0');
        // Testing after each digit keeps v at 2147483647 or less before the next multiplication by
        // 10, so a long run of digits cannot overflow 64 bits.
        if (v > EXPONENT_MAX) return false;
    }
    *value = static_cast<int32_t>(negative ? -v : v);
    return true;
}

// Declared ahead because a parenthesised primary recurses into a whole product.
bool unit_parse_product(UnitParser *ps, UnitMap *out);

// Expects an empty map: the name is appended without a search, which keeps the order only because
// it is the first entry.
bool unit_parse_primary(UnitParser *ps, UnitMap *out) {
    UnitToken tok;
    if (!next_token(ps, &tok) || tok.length == 0) return false;
    const unsigned char c = static_cast<unsigned char>(tok.text[0]);
    if (c == '-' || is_digit(c)) {
        // 1 is the dimensionless factor of 1/s; any other number is an error
        return tok.length == 1 && c == '1';
    }
    if (token_is(tok, '(', '(')) {
        if (ps->depth >= UNIT_PARSE_MAX_DEPTH) return false;
        ++ps->depth;
        // A failure leaves depth raised, which does no harm because every caller then gives up the
        // whole parse.
        if (!unit_parse_product(ps, out)) return false;
        --ps->depth;
        // The product stopped at a token it could not use and pushed it back, so that token is the
        // one tested here.
        return next_token(ps, &tok) && token_is(tok, ')', ')');
    }
    if (unit_is_name_token(tok)) {
        out->entries.push_back(UnitMapEntry{std::string(tok.text, static_cast<size_t>(tok.length)), 1});
        return true;
    }
    return false;
}

bool unit_parse_power(UnitParser *ps, UnitMap *out) {
    if (!unit_parse_primary(ps, out)) return false;
    while (true) {
        UnitToken tok;
        if (!next_token(ps, &tok)) return false;
        if (!token_is(tok, '^', CHAR_POWER)) {
            unit_push_back_token(ps, tok);
            return true;
        }
        int32_t n;
        if (!next_token(ps, &tok) || !unit_parse_integer_token(tok, &n)) return false;
        // Scales all that the primary produced: (m/s)^2 turns exponents 1 and -1 into 2 and -2.
        // Repeated powers apply left to right, so m^2^3 ends at 6.
        if (!unit_scale_exponents(out, n)) return false;
    }
}

// expression: power { ('*' | '/') power }, left to right
bool unit_parse_product(UnitParser *ps, UnitMap *out) {
    if (!unit_parse_power(ps, out)) return false;
    while (true) {
        UnitToken tok;
        if (!next_token(ps, &tok)) return false;
        const bool times = token_is(tok, '*', CHAR_MULTIPLY);
        const bool divide = token_is(tok, '/', CHAR_DIVIDE);
        if (!times && !divide) {
            unit_push_back_token(ps, tok);
            return true;
        }
        // The right operand gets a map of its own, so that a division negates that operand alone.
        // In kg/m*s only m is negated, and s counts in the numerator.
        UnitMap factor;
        if (!unit_parse_power(ps, &factor)) return false;
        if (divide && !unit_scale_exponents(&factor, -1)) return false;
        if (!unit_merge_maps(out, factor)) return false;
    }
}

}  // namespace

bool unit_parse_text(const char *text, int32_t length, UnitMap *out) {
    out->entries.clear();
    if (length < 0) return false;
    UnitParser ps{UnitLexer{text, length, 0}, UnitToken{nullptr, 0, -1}, 0};
    UnitMap map;
    UnitToken tok;
    // Anything left after the product makes the text fail, such as the second name in "m s" or a
    // stray ')'. Parsing into a local map keeps *out empty on failure.
    if (!unit_parse_product(&ps, &map) || !next_token(&ps, &tok) || tok.length != 0) return false;
    *out = std::move(map);
    return true;
}

// ---- canonical text ----------------------------------------------------------------

namespace {

// Every factor gets a leading '*', and unit_format_map strips the first one from each side.
void append_factor(std::string *part, const UnitMapEntry &e, int64_t magnitude) {
    *part += '*';
    *part += e.name;
    if (magnitude != 1) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(magnitude));
        *part += static_cast<char>(CHAR_POWER);
        *part += digits;
    }
}

}  // namespace

// With A -1, kg 1, m 2, s -3 the sides collect as *kg*m^2 and *A*s^3, and the result is
// kg*m^2/(A*s^3), with byte 30 for each ^.
std::string unit_format_map(const UnitMap &map) {
    std::string num, den;
    bool parens = false;
    for (const UnitMapEntry &e : map.entries) {
        if (e.exponent > 0) {
            append_factor(&num, e, e.exponent);
        } else if (e.exponent < 0) {
            // A second denominator factor needs parentheses: the parser works left to right and
            // would read kg/A*s with s in the numerator.
            if (!den.empty()) parens = true;
            append_factor(&den, e, -static_cast<int64_t>(e.exponent));
        }
    }
    if (!num.empty()) num.erase(0, 1);
    if (den.empty()) return num;
    den.erase(0, 1);
    std::string text = num.empty() ? std::string("1") : num;
    text += '/';
    if (parens) {
        text += '(';
        text += den;
        text += ')';
    } else {
        text += den;
    }
    return text;
}

// The text "1" gives an empty result, yet an empty text does not parse, so a result cannot be fed
// back without testing for empty first.
bool unit_normalize_text(const char *text, int32_t length, std::string *out) {
    UnitMap map;
    if (!unit_parse_text(text, length, &map)) return false;
    *out = unit_format_map(map);
    return true;
}

// ---- name checks ----------------------------------------------------------------------

bool unit_check_names(const char *text, int32_t length) {
    UnitMap map;
    if (!unit_parse_text(text, length, &map)) return false;
    for (const UnitMapEntry &e : map.entries) {
        int prefix;
        UnitVarRef var;
        // The lookup returns nullptr for a variable as well as for an unknown name; only var.kind
        // tells them apart.
        if (!unit_lookup_name(e.name.data(), static_cast<int>(e.name.size()), &prefix, &var) &&
            var.kind == UNIT_VAR_NONE)
            return false;
    }
    return true;
}

// Stricter than unit_check_names: a unit variable that refers to itself passes there and fails
// here. The null chain starts a fresh expansion, and the factor and base text are discarded.
bool unit_check_reducible(const char *text, int32_t length) {
    CalcReal factor;
    std::string base;
    return unit_reduce_text(text, length, &factor, &base, nullptr);
}
