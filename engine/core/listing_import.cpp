// Program listing import.
//
// Map of this file:
//   escapes, tokens and small tests
//   storing a step
//   number literals
//   arguments: general and label
//   equations and the long form
//   one line
//   the whole text
#include "core/listing_import.h"

#include <cstring>

#include "core/command_table.h"
#include "core/key_charset.h"
#include "core/program.h"
#include "core/display_calls.h"
#include "core/rawprog.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "vornak_chars.h"

// ---- escapes, tokens and small tests -------------------------------------------------------
namespace {

struct ClipEscape {
    uint8_t length;
    uint8_t character;
    char text[8];
};

// Tried in this order; the first that matches at a position wins.
const ClipEscape clip_escape_table[] = {
    {5, 2, "\\sqrt"},  {4, 3, "\\int"},   {6, 4, "\\gray1"}, {6, 5, "\\Sigma"}, {3, 7, "\\pi"},
    {2, 9, "<="},      {3, 10, "\\LF"},   {2, 11, ">="},     {2, 12, "!="},     {2, 15, "->"},
    {2, 16, "<-"},     {6, 23, "\\angle"}, {4, 26, "\\esc"},  {6, 30, "\\gray2"}, {7, 31, "\\bullet"},
    {2, 92, "\\\\"},   {2, 127, "|-"},    {1, 17, "\xB5"},   {0, 0, ""},
};

bool is_blank(char c) { return c == ' '; }

bool token_is(const char *s, int start, int end, const char *word) {
    const int n = static_cast<int>(std::strlen(word));
    return end - start == n && std::memcmp(s + start, word, n) == 0;
}

// The comparison character of X?NN? and 0??: less-or-equal, greater-or-equal, not-equal, <, =, >.
bool is_comparison_char(char c) {
    return c == CHAR_LESS_EQUAL || c == CHAR_GREATER_EQUAL || c == CHAR_NOT_EQUAL || c == '<' || c == '=' ||
           c == '>';
}

}  // namespace

bool clip_is_digit(int c) { return c >= '0' && c <= '9'; }

int clip_substitute_escapes(char *text, int length) {
    int out = 0;
    for (int i = 0; i < length;) {
        const ClipEscape *hit = nullptr;
        for (const ClipEscape *e = clip_escape_table; e->length != 0; e++)
            if (e->length <= length - i && std::memcmp(text + i, e->text, e->length) == 0) {
                hit = e;
                break;
            }
        if (hit != nullptr) {
            text[out++] = static_cast<char>(hit->character);
            i += hit->length;
        } else {
            text[out++] = text[i++];
        }
    }
    return out;
}

bool clip_scan_token(const char *text, int position, int end, int *token_start, int *token_end) {
    while (position < end && is_blank(text[position])) position++;
    if (position >= end) return false;
    *token_start = position;
    while (position < end && !is_blank(text[position])) position++;
    *token_end = position;
    return true;
}

// ---- storing a step ------------------------------------------------------------------------
namespace {

bool new_program_due = true;
// The long-form decoder's pending text and equation announcement ("XROM 0x"
// lines); its own new-program flag stays clear, the import keeps the one above.
RawImportState raw_state;
bool import_stopped = false;   // memory ran out: the rest of the text is not read
// The program being filled holds equations that are still pending: it only
// looks empty, and the next program must not reuse it.
bool program_has_equations = false;

void free_pending_text() {
    mem_free(raw_state.pending);
    raw_state.pending = nullptr;
    raw_state.pending_length = raw_state.pending_capacity = 0;
}

// Out of memory: the message, and nothing more of this text is imported;
// the equations collected so far are dropped unparsed.
void stop_out_of_memory() {
    prog_show_error(E_INSUFFICIENT_MEMORY);
    free_pending_text();
    rawprog_free_pending_equations();
    import_stopped = true;
}

// Steps go into the current directory: a position elsewhere moves to its
// program 0, and a due program is started (the empty last one reused).
bool position_for_step() {
    if (prog_state().pos.dir != dir_current()->id) prog_set_position(ProgramPosition{dir_current()->id, 0, -1});
    if (!new_program_due) return true;
    if (!prog_goto_new_program(program_has_equations)) return false;
    new_program_due = false;
    program_has_equations = false;
    return true;
}

// An equation read as text waits, at the position as it stands, until the
// whole text is in.
void add_equation(const char *text, int length, bool compat, bool second_form) {
    if (!position_for_step()) return;
    if (!rawprog_add_pending_equation(text, length, compat, second_form)) return stop_out_of_memory();
    program_has_equations = true;
}

// A command found by name makes no step when it acts at once, is hidden or
// is not programmable.
bool command_storable(int command) {
    return command_is_valid(command) &&
           (command_table[command].flags & (CMD_IMMEDIATE | CMD_HIDDEN | CMD_NOT_PROGRAMMABLE)) == 0;
}

// Whatever route a line takes, a command without a handler (the keyboard's
// SST and BST) would crash the run loop, and one no program file can hold
// (1LINE) would vanish at the next start: neither becomes a step.
bool command_can_be_step(int command) {
    if (!command_is_valid(command)) return false;
    const CommandEntry &e = command_table[command];
    return e.handler != nullptr && command_raw_class(e) != RAW_NOT_WRITTEN;
}

void store_step(int command, const CommandArg &arg, const char *literal_text) {
    if (command != CMD_END && !command_can_be_step(command)) return;
    if (!position_for_step()) return;
    if (command == CMD_END) new_program_due = true;
    else prog_insert_step_here(command, &arg, literal_text);
    // A text chunk or an announcement holds only for the step right after it.
    free_pending_text();
    raw_state.announced = 0;
}

// ---- number literals ------------------------------------------------------------------------
constexpr int LITERAL_MAX = 50;

// Writes the literal text (NUL-terminated) from s[start, end): the mantissa
// normalised to "." and "E", the unit after "_" kept as it stands.
int copy_literal(const char *s, int start, int end, char *out) {
    int n = 0;
    bool unit = false;
    for (int i = start; i < end && n < LITERAL_MAX - 1; i++) {
        char c = s[i];
        if (c == '_') {
            if (unit) break;
            unit = true;
        } else if (!unit) {
            if (c == 'e' || c == CHAR_EXPONENT) c = 'E';
            else if (c == ',') c = '.';
        }
        out[n++] = c;
    }
    out[n] = 0;
    return n;
}

void store_number(const char *literal) {
    const char *underscore = std::strchr(literal, '_');
    const int mantissa = underscore ? static_cast<int>(underscore - literal) : static_cast<int>(std::strlen(literal));
    char digits[LITERAL_MAX + 1];
    std::memcpy(digits, literal, mantissa);
    digits[mantissa] = 0;
    CommandArg arg;
    arg.kind = AK_LITERAL;
    if (!rawprog_number_text_to_real(digits, &arg.number)) return;
    store_step(CMD_NUMBER, arg, literal);
}

bool starts_number(char c) {
    return clip_is_digit(c) || c == '-' || c == '.' || c == ',' || c == 'E' || c == 'e' || c == CHAR_EXPONENT;
}

// ---- arguments: general and label ----------------------------------------------------------------
struct Line {
    const char *s;
    int n;
};

// The name after the quote at q: up to the last quote among the next 8
// characters, else up to 7 characters.
void read_quoted_name(const Line &l, int q, CommandArg *arg) {
    const int start = q + 1;
    int limit = l.n - start < 8 ? l.n - start : 8;
    int end = -1;
    for (int i = 0; i < limit; i++)
        if (l.s[start + i] == '"') end = i;
    int length = end >= 0 ? end : (limit < 7 ? limit : 7);
    arg->length = static_cast<uint16_t>(length);
    std::memcpy(arg->payload.text, l.s + start, length);
}

enum ArgRead { ARG_OK, ARG_SKIP, ARG_UNREAD };

bool stack_letter(const Line &l, int a, int b, char *letter) {
    if (b - a != 1) return false;
    const char c = l.s[a];
    if (c != 'X' && c != 'Y' && c != 'Z' && c != 'T' && c != 'L') return false;
    *letter = c;
    return true;
}

// General argument from position pos.  digits1: one digit allowed (max its
// largest value); two_digit: two-digit numbers without IND; stack_direct:
// stack registers without IND; names: names without IND.
ArgRead read_general(const Line &l, int pos, int command, int one_digit_max, bool two_digit, int two_digit_max,
                     bool stack_direct, bool names, CommandArg *arg) {
    int a, b;
    if (!clip_scan_token(l.s, pos, l.n, &a, &b)) return ARG_UNREAD;
    bool ind = false;
    if (token_is(l.s, a, b, "IND")) {
        if (command == CMD_CLP || command == CMD_MVAR) return ARG_SKIP;
        ind = true;
        if (!clip_scan_token(l.s, b, l.n, &a, &b)) return ARG_SKIP;
    }
    char letter;
    int la, lb;
    bool is_stack = false;
    if (token_is(l.s, a, b, "ST")) {
        if (!clip_scan_token(l.s, b, l.n, &la, &lb) || !stack_letter(l, la, lb, &letter)) return ARG_SKIP;
        is_stack = true;
    } else if (stack_letter(l, a, b, &letter)) {
        is_stack = true;
    }
    if (is_stack) {
        if (!ind && !stack_direct) return ARG_SKIP;
        arg->kind = ind ? AK_IND_STACK : AK_STACK;
        arg->payload.letter = letter;
        return ARG_OK;
    }
    if (b - a == 2 && clip_is_digit(l.s[a]) && clip_is_digit(l.s[a + 1])) {
        const int v = (l.s[a] - '0') * 10 + (l.s[a + 1] - '0');
        if (!ind && (!two_digit || v > two_digit_max)) return ARG_SKIP;
        arg->kind = ind ? AK_IND_NUMBER : AK_NUMBER;
        arg->payload.num = v;
        return ARG_OK;
    }
    if (b - a == 1 && clip_is_digit(l.s[a]) && !ind) {
        const int v = l.s[a] - '0';
        if (v > one_digit_max) return ARG_SKIP;
        arg->kind = AK_NUMBER;
        arg->payload.num = v;
        return ARG_OK;
    }
    if (l.s[a] == '"' && (names || ind)) {
        arg->kind = ind ? AK_IND_NAME : AK_NAME;
        read_quoted_name(l, a, arg);
        return ARG_OK;
    }
    return ind ? ARG_SKIP : ARG_UNREAD;
}

// Label argument: a local label letter, or a number or name (IND: stack too).
bool read_label(const Line &l, int pos, int command, CommandArg *arg) {
    int a, b;
    if (!clip_scan_token(l.s, pos, l.n, &a, &b)) return false;
    int from = pos;
    bool ind = false;
    if (token_is(l.s, a, b, "IND")) {
        if (command == CMD_LBL) return false;
        ind = true;
        from = b;
        if (!clip_scan_token(l.s, b, l.n, &a, &b)) return false;
    }
    if (b - a == 1) {
        const char c = l.s[a];
        if ((c >= 'A' && c <= 'J') || (c >= 'a' && c <= 'e')) {
            arg->kind = AK_LOCAL_LABEL;
            arg->payload.letter = c;
            return true;
        }
        if (!ind) return false;
    }
    if (ind) return read_general(l, pos, command, -1, true, 99, true, true, arg) == ARG_OK;
    return read_general(l, from, command, -1, true, 99, false, true, arg) == ARG_OK;
}

// ---- equations and the long form ---------------------------------------------------------------
// An equation literal from the quote at q to the last same quote of the
// line; the back quote marks the compatibility form.  Its step goes in once
// the whole text is read.
void import_equation(const Line &l, int q, bool second_form) {
    const char quote = l.s[q];
    int close = -1;
    for (int i = q + 1; i < l.n; i++)
        if (l.s[i] == quote) close = i;
    if (close < 0) return;
    add_equation(l.s + q + 1, close - q - 1, quote == '`', second_form);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "XROM 0x..": the bytes of a long form after its prefix, as copy writes
// the steps it has no name for.
void import_xrom_hex(const char *s, int t0, int t1) {
    const int length = t1 - t0;
    if (length < 4 || length > 32 || length % 2 != 0 || s[t0] != '0' || s[t0 + 1] != 'x') return;
    uint8_t bytes[15];
    const int m = (length - 2) / 2;
    for (int i = 0; i < m; i++) {
        const int hi = hex_value(s[t0 + 2 + 2 * i]), lo = hex_value(s[t0 + 3 + 2 * i]);
        if (hi < 0 || lo < 0) return;
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    // A chunk may complete an announced equation, which the decoder records
    // at the position as it stands: the program it belongs to starts first.
    const bool announced = raw_state.announced != 0;
    if (announced && !position_for_step()) return;
    CommandArg arg;
    const int c = rawprog_decode_long_form(static_cast<uint8_t>(0xF0 + m), bytes, &raw_state, false, &arg);
    if (c == RAWPROG_STOP) return stop_out_of_memory();
    if (c == RAWPROG_NO_STEP && announced && raw_state.announced == 0) program_has_equations = true;
    if (c >= 0) store_step(c, arg, nullptr);
}

// ---- one line --------------------------------------------------------------------------------------
// Steps 11-18 for the command text at c.
void import_command(const Line &l, int c) {
    const char *s = l.s;
    int a, b;
    if (!clip_scan_token(s, c, l.n, &a, &b)) return;
    CommandArg arg;
    // X?NN?: the comparison with IND ST Y.
    if (b - a == 5 && s[a] == 'X' && is_comparison_char(s[a + 1]) && std::memcmp(s + a + 2, "NN?", 3) == 0) {
        static const struct { char c; int command; } tests[] = {
            {9, 419}, {11, 420}, {12, 416}, {'<', 417}, {'=', 415}, {'>', 418}};
        for (const auto &t : tests)
            if (t.c == s[a + 1]) {
                arg.kind = AK_IND_STACK;
                arg.payload.letter = 'Y';
                store_step(t.command, arg, nullptr);
            }
        return;
    }
    int command = key_find_command_by_name(s + a, b - a);
    if (command < 0) {
        if (token_is(s, a, b, "KEY")) {
            int d0, d1, g0, g1;
            if (!clip_scan_token(s, b, l.n, &d0, &d1) || d1 - d0 != 1 || s[d0] < '1' || s[d0] > '9') return;
            if (!clip_scan_token(s, d1, l.n, &g0, &g1)) return;
            const int key = s[d0] - '0';
            if (token_is(s, g0, g1, "GTO")) command = CMD_KEY1_GTO + key - 1;
            else if (token_is(s, g0, g1, "XEQ")) command = CMD_KEY1_XEQ + key - 1;
            else return;
            if (read_label(l, g1, command, &arg)) store_step(command, arg, nullptr);
            return;
        }
        if (token_is(s, a, b, ".END.")) {
            store_step(CMD_END, arg, nullptr);
            return;
        }
        if (token_is(s, a, b, "XROM")) {
            int t0, t1;
            if (!clip_scan_token(s, b, l.n, &t0, &t1)) return;
            if (s[t0] == '"') {
                arg.kind = AK_NAME;
                read_quoted_name(l, t0, &arg);
                store_step(CMD_XEQ, arg, nullptr);
                return;
            }
            if (t1 - t0 >= 2 && s[t0] == '0' && s[t0 + 1] == 'x') return import_xrom_hex(s, t0, t1);
            if (t1 - t0 > 5) return;
            // "XROM a,b": the step of the raw pair A0 + a/4, (a*64 + b) mod 256.
            int comma = -1;
            for (int i = t0; i < t1; i++)
                if (s[i] == ',') comma = i;
            if (comma <= t0 || comma >= t1 - 1) return;
            int x = 0, y = 0;
            for (int i = t0; i < comma; i++) {
                if (!clip_is_digit(s[i])) return;
                x = x * 10 + s[i] - '0';
            }
            for (int i = comma + 1; i < t1; i++) {
                if (!clip_is_digit(s[i])) return;
                y = y * 10 + s[i] - '0';
            }
            if (x > 31 || y > 63) return;
            const int opcode = rawprog_find_opcode(static_cast<uint8_t>(0xA0 + x / 4),
                                                   static_cast<uint8_t>((x * 64 + y) & 0xFF), &arg);
            store_step(opcode, arg, nullptr);
            return;
        }
        if (!starts_number(s[a])) return;
        // Second form: the token, and a separate exponent token joined to it.
        char literal[LITERAL_MAX + 1];
        int n = copy_literal(s, a, b < a + 49 ? b : a + 49, literal);
        if (std::strchr(literal, '_') == nullptr && std::strchr(literal, 'E') == nullptr) {
            int e0, e1;
            if (clip_scan_token(s, b, l.n, &e0, &e1) && (s[e0] == 'E' || s[e0] == 'e' || s[e0] == CHAR_EXPONENT)) {
                int i = e0 + 1;
                if (i < e1 && s[i] == '-') i++;
                bool digits = i < e1;
                for (int k = i; k < e1; k++) digits &= clip_is_digit(s[k]);
                if (digits) {
                    for (int k = e0; k < e1 && n < 49; k++) literal[n++] = k == e0 ? 'E' : s[k];
                    literal[n] = 0;
                }
            }
        }
        store_number(literal);
        return;
    }
    // Commands with their own argument syntax.
    int t0, t1;
    switch (command) {
    case CMD_SIZE: case CMD_GTOL: case CMD_XEQL: {
        if (!clip_scan_token(s, b, l.n, &t0, &t1) || t1 - t0 > 4) return;
        int v = 0;
        for (int i = t0; i < t1; i++) {
            if (!clip_is_digit(s[i])) return;
            v = v * 10 + s[i] - '0';
        }
        arg.kind = AK_NUMBER;
        arg.payload.num = v;
        store_step(command, arg, nullptr);
        return;
    }
    case CMD_FUNC:
        if (!clip_scan_token(s, b, l.n, &t0, &t1) || t1 - t0 != 2 || s[t0] < '0' || s[t0] > '4' ||
            s[t0 + 1] < '0' || s[t0 + 1] > '4')
            return;
        arg.kind = AK_NUMBER;
        arg.payload.num = (s[t0] - '0') * 10 + s[t0 + 1] - '0';
        store_step(command, arg, nullptr);
        return;
    case CMD_ASSIGN: {
        // ASSIGN "name" TO nn: the first TO followed by 01..18.
        int key = 0, to_at = -1, p = b;
        while (key == 0 && clip_scan_token(s, p, l.n, &t0, &t1)) {
            p = t1;
            int k0, k1;
            if (token_is(s, t0, t1, "TO") && clip_scan_token(s, t1, l.n, &k0, &k1) && k1 - k0 == 2 &&
                clip_is_digit(s[k0]) && clip_is_digit(s[k0 + 1])) {
                const int v = (s[k0] - '0') * 10 + s[k0 + 1] - '0';
                if (v >= 1 && v <= 18) {
                    key = v;
                    to_at = t0;
                }
            }
        }
        if (key == 0) return;
        int first = -1, last = -1;
        for (int i = b; i < to_at; i++)
            if (s[i] == '"') {
                if (first < 0) first = i;
                last = i;
            }
        if (first < 0 || last <= first + 1 || last - first - 1 > 7) return;
        arg.kind = AK_NAME;
        arg.length = static_cast<uint16_t>(last - first - 1);
        std::memcpy(arg.payload.text, s + first + 1, arg.length);
        store_step(CMD_ASSIGN_KEY + key, arg, nullptr);
        return;
    }
    case CMD_XSTR: {
        int first = -1, last = -1;
        for (int i = 0; i < l.n; i++)
            if (s[i] == '"') {
                if (first < 0) first = i;
                last = i;
            }
        if (first < 0 || last == first) return;
        if (raw_state.announced != 0) {
            // The text of the equation an "XROM 0x" line announced.
            const bool second_form = raw_state.announced == 2;
            raw_state.announced = 0;
            add_equation(s + first + 1, last - first - 1, raw_state.announced_compat, second_form);
            return;
        }
        arg.kind = AK_LONG_TEXT;
        arg.length = static_cast<uint16_t>(last - first - 1 > PROG_LONG_TEXT_MAX ? PROG_LONG_TEXT_MAX : last - first - 1);
        arg.payload.long_text = s + first + 1;
        store_step(command, arg, nullptr);
        return;
    }
    case 442: {
        int p = b;
        while (p < l.n && is_blank(s[p])) p++;
        if (p < l.n && (s[p] == '\'' || s[p] == '`')) return import_equation(l, p, true);
        break;
    }
    default: break;
    }
    if (!command_storable(command)) return;
    const CommandEntry &e = command_table[command];
    const bool digit_max8 = command == CMD_RTNERR || command == CMD_RAISE;
    ArgRead r = ARG_OK;
    switch (e.arg_type) {
    case ARG_NONE: break;
    case ARG_REG_OR_VAR: case ARG_LOOP_VAR:
        r = read_general(l, b, command, -1, true, 99, true, true, &arg); break;
    case ARG_SMALL_COUNT:
        r = read_general(l, b, command, digit_max8 ? 8 : 9, false, 0, false, true, &arg); break;
    case ARG_DIGITS: r = read_general(l, b, command, 9, true, 11, false, true, &arg); break;
    case ARG_FLAG: r = read_general(l, b, command, -1, true, 99, false, true, &arg); break;
    case ARG_VAR_NAME: case ARG_PROGRAM: case ARG_REAL_VAR: case ARG_MATRIX_VAR: case ARG_DIRECTORY:
        r = read_general(l, b, command, -1, false, 0, false, true, &arg); break;
    case ARG_MATRIX_ITEM: case ARG_LIST_ITEM: case ARG_EQUATION:
        r = read_general(l, b, command, -1, false, 0, true, true, &arg); break;
    case ARG_LABEL: r = read_label(l, b, command, &arg) ? ARG_OK : ARG_SKIP; break;
    case ARG_SPECIAL:
        if (command != CMD_LBL) return;
        r = read_label(l, b, command, &arg) ? ARG_OK : ARG_SKIP;
        break;
    default: return;
    }
    if (r == ARG_UNREAD && command == CMD_RTNERR) {
        // RTNERR without a readable argument returns the error in X.
        arg = CommandArg{};
        arg.kind = AK_IND_STACK;
        arg.payload.letter = 'X';
        r = ARG_OK;
    }
    if (r != ARG_OK) return;
    store_step(command, arg, nullptr);
}

// Steps 2-10 for one converted line.
void import_line(char *s, int n) {
    // Comments: "@" or ";" before any quote ends the line.
    for (int i = 0; i < n; i++) {
        const char c = s[i];
        if (c == '"' || c == '\'' || c == '`') break;
        if (c == '@' || c == ';') {
            n = i;
            break;
        }
    }
    const Line l{s, n};
    int p = 0;
    while (p < n && is_blank(s[p])) p++;
    const int first = p;
    int q = p;
    while (q < n && clip_is_digit(s[q])) q++;
    const bool digits = q > p;
    CommandArg arg;
    int c = -1;
    if (digits) {
        const char after = q < n ? s[q] : 0;
        if (after == '.' || after == ',' || after == 'E' || after == 'e' || after == 24 || after == '_') {
            int end = first;
            while (end < n && !is_blank(s[end])) end++;
            if (end - first >= LITERAL_MAX) return;
            char literal[LITERAL_MAX + 1];
            copy_literal(s, first, end, literal);
            store_number(literal);
            return;
        }
        auto starts = [&](const char *word, int length) {
            return n - first >= length && std::memcmp(s + first, word, length) == 0 &&
                   (first + length == n || is_blank(s[first + length]));
        };
        if (starts("1/X", 3)) return store_step(CMD_1_OVER_X, arg, nullptr);
        if (n - first >= 4 && s[first] == '1' && s[first + 1] == '0' && (s[first + 2] == static_cast<char>(CHAR_UP_ARROW) || s[first + 2] == static_cast<char>(CHAR_POWER)) &&
            s[first + 3] == 'X' && (first + 4 == n || is_blank(s[first + 4])))
            return store_step(CMD_10_POW_X, arg, nullptr);
        if (starts("1LINE", 5)) return store_step(CMD_1LINE, arg, nullptr);
        if (starts("4STK", 4)) return store_step(CMD_4STK, arg, nullptr);
        if (n - first >= 3 && s[first] == '0' && is_comparison_char(s[first + 1]) && s[first + 2] == '?' &&
            (first + 3 == n || is_blank(s[first + 3])))
            c = first;
    }
    if (c < 0) {
        p = q;
        const bool had_number = digits;
        int r = p;
        while (r < n && is_blank(s[r])) r++;
        bool separated = r > p;
        int marker = -1;
        if (r < n && (s[r] == '>' || s[r] == CHAR_LINE_MARK)) {
            marker = r++;
            separated = true;
            while (r < n && is_blank(s[r])) r++;
        }
        if (marker >= 0 && s[marker] == '>' && (marker == 0 || is_blank(s[marker - 1])) &&
            !(n - r >= 4 && std::memcmp(s + r, "LBL ", 4) == 0))
            r = marker;
        if (r >= n) {
            if (!had_number || marker >= 0) return;
            // A line of digits alone is a number.
            char literal[LITERAL_MAX + 1];
            if (q - first >= LITERAL_MAX) return;
            copy_literal(s, first, q, literal);
            return store_number(literal);
        }
        if (had_number && !separated) return;
        c = r;
    }
    // String literals, plain or appending.
    if (s[c] == '"' || ((s[c] == CHAR_APPEND || s[c] == '+') && c + 1 < n && s[c + 1] == '"')) {
        int start = c + 1;
        if (s[c] != '"') s[start] = static_cast<char>(CHAR_APPEND);
        int limit = n - start < 16 ? n - start : 16;
        int end = -1;
        for (int i = s[c] == '"' ? 0 : 1; i < limit; i++)
            if (s[start + i] == '"') end = i;
        const int length = end >= 0 ? end : (limit < 15 ? limit : 15);
        if (length == 0) return store_step(CMD_NOP, arg, nullptr);
        arg.kind = AK_NAME;
        arg.length = static_cast<uint16_t>(length);
        std::memcpy(arg.payload.text, s + start, length);
        arg.payload.text[0] = static_cast<char>(static_cast<unsigned char>(arg.payload.text[0]) & 0x7F);
        return store_step(CMD_STRING, arg, nullptr);
    }
    if (s[c] == '\'' || s[c] == '`') return import_equation(l, c, false);
    import_command(l, c);
}

}  // namespace

// ---- the whole text -----------------------------------------------------------------------------------
void clip_parse_program_listing(const char *utf8) {
    new_program_due = true;
    import_stopped = false;
    program_has_equations = false;
    rawprog_import_state_init(&raw_state);
    char fixed[256];
    const char *p = utf8;
    while (*p != 0 && !import_stopped) {
        const char *end = p;
        while (*end != 0 && *end != '\r' && *end != '\n' && *end != '\f') end++;
        const size_t length = static_cast<size_t>(end - p);
        if (length > 0) {
            char *buffer = fixed;
            if (length >= sizeof fixed) {
                buffer = static_cast<char *>(mem_alloc(length + 4));
                if (buffer == nullptr) {
                    stop_out_of_memory();
                    return;
                }
            }
            const int cap = length >= sizeof fixed ? static_cast<int>(length) : static_cast<int>(sizeof fixed);
            int n = key_utf8_to_charset(buffer, cap, p, static_cast<int>(length));
            n = clip_substitute_escapes(buffer, n);
            import_line(buffer, n);
            if (buffer != fixed) mem_free(buffer);
        }
        if (*end == 0) break;
        p = end + 1;
    }
    free_pending_text();
    raw_state.announced = 0;
    if (!import_stopped) rawprog_parse_pending_equations();
}
