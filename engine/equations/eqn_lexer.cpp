/*
 * Turns equation text into a stream of short strings. lex_create copies the text and settles the
 * mode from an optional prefix; after that, repeated calls of lex_next_token deliver the tokens
 * until one comes back empty with a true result. The calls share the position in the
 * EquationLexer, which moves forward through the text, and compat_mode, which decides whether
 * characters such as * and / end a name or belong to it. Operators that can be spelled in two ways
 * in the text are brought to one token here.
 */
#include "equations/eqn_lexer.h"

#include "vornak_chars.h"

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_radix(unsigned char c) { return c == '.' || c == ','; }
bool is_exponent_mark(unsigned char c) { return c == 'E' || c == 'e' || c == CHAR_EXPONENT; }

// The eight characters that are operators in STD and name characters in COMP.
bool is_std_operator(unsigned char c) {
    switch (c) {
    case '*': case '/': case '[': case ']': case '{': case '}': case '!': case '_':
        return true;
    default:
        return false;
    }
}

// Scans a number from lx->position (its first character already counted as
// c).  Returns false for an invalid number; the position stays where the
// scan stopped.
bool scan_number(EquationLexer *lx, unsigned char c) {
    // A number that opens with a radix mark starts in FRACTION with no mantissa digits, so .5
    // passes while a lone . is refused after the loop.
    enum { INT_PART, FRACTION, EXP_SIGN, EXP_DIGITS } state = is_digit(c) ? INT_PART : FRACTION;
    int mantissa_digits = is_digit(c) ? 1 : 0;
    int exponent_digits = 0;
    bool second_radix = false;
    const std::string &t = lx->text;
    int n = static_cast<int>(t.size());
    while (lx->position < n) {
        unsigned char d = static_cast<unsigned char>(t[lx->position]);
        bool take = false;
        switch (state) {
        case INT_PART:
            if (is_digit(d)) { mantissa_digits++; take = true; }
            else if (is_radix(d)) { state = FRACTION; take = true; }
            else if (is_exponent_mark(d)) { state = EXP_SIGN; take = true; }
            break;
        case FRACTION:
            if (is_digit(d)) { mantissa_digits++; take = true; }
            else if (is_exponent_mark(d)) { state = EXP_SIGN; take = true; }
            else if (is_radix(d)) { second_radix = true; take = true; }
            break;
        case EXP_SIGN:
            if (d == '+' || d == '-') { state = EXP_DIGITS; take = true; }
            else if (is_digit(d)) { exponent_digits++; state = EXP_DIGITS; take = true; }
            break;
        case EXP_DIGITS:
            if (is_digit(d)) { exponent_digits++; take = true; }
            break;
        }
        // The first character that does not fit ends the number without being consumed: 2X gives 2
        // and leaves X for the next token.
        if (!take) break;
        lx->position++;
        // Both . and , count as radix marks, so 1,234.5 fails here, with the position just past
        // the second mark.
        if (second_radix) return false;
    }
    if (mantissa_digits == 0) return false;
    // 1E stops in EXP_SIGN and 1E+ in EXP_DIGITS without a digit; both are invalid numbers, not a
    // number followed by a name.
    if (state == EXP_SIGN) return false;
    if (state == EXP_DIGITS && exponent_digits == 0) return false;
    return true;
}

}  // namespace

// Works by exclusion: what is neither listed here nor a digit may start a name. The quote
// character passes too, so lex_next_token has to test for a string before it tests for a name.
bool lex_is_identifier_start(const EquationLexer *lx, unsigned char c) {
    if ((c >= 9 && c <= 13) || c == 32) return false;
    switch (c) {
    case '+': case '-': case '(': case ')': case '<': case '=': case '>': case ':':
    case '.': case ',': case '^': case 0: case 1: case 24: case 30:
        return false;
    default:
        break;
    }
    if (is_digit(c)) return false;
    if (!lx->compat_mode && is_std_operator(c)) return false;
    return true;
}

bool lex_is_identifier_char(const EquationLexer *lx, unsigned char c) {
    return is_digit(c) || is_radix(c) || lex_is_identifier_start(lx, c);
}

// The answer depends on the lexer's mode: A*B is one name in COMP but not in STD.
bool lex_is_identifier(const EquationLexer *lx, const std::string &token) {
    if (token.empty() || !lex_is_identifier_start(lx, static_cast<unsigned char>(token[0])))
        return false;
    for (size_t i = 1; i < token.size(); i++)
        if (!lex_is_identifier_char(lx, static_cast<unsigned char>(token[i]))) return false;
    return true;
}

bool lex_next_token(EquationLexer *lx, std::string *token, int *start) {
    const std::string &t = lx->text;
    int n = static_cast<int>(t.size());
    lx->scan_start = lx->position;
    // Cleared first, so that a failure and the end of the text both leave an empty token; the
    // return value tells them apart.
    token->clear();
    while (lx->position < n && t[lx->position] == ' ') lx->position++;
    if (lx->position >= n) {
        *start = n;
        return true;
    }
    int first = lx->position;
    unsigned char c = static_cast<unsigned char>(t[lx->position++]);
    *start = first;
    if (c == '"') {
        // A backslash shields the character after it, so an escaped quote does not end the string.
        // The token keeps its quotes and backslashes.
        bool escaped = false;
        while (lx->position < n) {
            char d = t[lx->position++];
            if (escaped) {
                escaped = false;
            } else if (d == '\\') {
                escaped = true;
            } else if (d == '"') {
                token->assign(t, first, lx->position - first);
                return true;
            }
        }
        return false;
    }
    if (lex_is_identifier_start(lx, c)) {
        while (lx->position < n &&
               lex_is_identifier_char(lx, static_cast<unsigned char>(t[lx->position])))
            lx->position++;
        token->assign(t, first, lx->position - first);
        return true;
    }
    // next is 0 at the end of the text, but 0 is also a character the text may hold, so has_next
    // decides.
    unsigned char next = lx->position < n ? static_cast<unsigned char>(t[lx->position]) : 0;
    bool has_next = lx->position < n;
    if (c == '<' || c == '>') {
        if (has_next && (next == '=' || (c == '<' && next == '>'))) {
            lx->position++;
            token->assign(t, first, 2);
        } else {
            token->assign(1, static_cast<char>(c));
        }
        return true;
    }
    // The token differs from the source here, and for characters 9, 11 and 12 below even in
    // length, so take the end of a token from lx->position, not from start plus its size.
    if (!lx->compat_mode && c == '!' && has_next && next == '=') {
        lx->position++;
        *token = "<>";
        return true;
    }
    switch (c) {
    case '+': case '-': case '(': case ')': case '^': case '=': case ':': case 30:
        token->assign(1, static_cast<char>(c));
        return true;
    default:
        break;
    }
    if (!lx->compat_mode && is_std_operator(c) && c != '!') {
        token->assign(1, static_cast<char>(c));
        return true;
    }
    switch (c) {
    case 0: token->assign(1, '/'); return true;
    case 1: token->assign(1, '*'); return true;
    case 9: *token = "<="; return true;
    case 11: *token = ">="; return true;
    case 12: *token = "<>"; return true;
    default: break;
    }
    if (is_digit(c) || is_radix(c)) {
        if (!scan_number(lx, c)) return false;
        token->assign(t, first, lx->position - first);
        return true;
    }
    token->assign(1, static_cast<char>(c));
    return true;
}

void lex_read_mode_prefix(EquationLexer *lx) {
    // Saved because a text that only resembles a prefix, such as STD+1, must be read again from
    // the same place as ordinary tokens.
    int32_t saved_position = lx->position, saved_start = lx->scan_start;
    std::string token;
    int start;
    if (lex_next_token(lx, &token, &start) && (token == "STD" || token == "COMP")) {
        bool comp = token == "COMP";
        std::string colon;
        if (lex_next_token(lx, &colon, &start) && colon == ":") {
            lx->compat_mode = comp;
            lx->mode_given = true;
            return;
        }
    }
    lx->position = saved_position;
    lx->scan_start = saved_start;
}

void lex_create(EquationLexer *lx, const char *text, int length, bool compat_mode) {
    lx->text.assign(text, static_cast<size_t>(length > 0 ? length : 0));
    lx->compat_mode = compat_mode;
    lx->mode_given = false;
    lx->position = 0;
    lx->scan_start = 0;
    std::string token;
    int start;
    if (lex_next_token(lx, &token, &start) && token == ":") {
        lex_read_mode_prefix(lx);
        if (lx->mode_given) return;
    }
    // Without a complete prefix the scan goes back to 0, so a leading colon is delivered as a
    // token of its own.
    lx->position = 0;
    lx->scan_start = 0;
    lx->compat_mode = compat_mode;
}
