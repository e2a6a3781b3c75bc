/*
 * Turns calculator values into clipboard text and pasted text back into values. Copying picks a
 * source by the current mode, gathers its text in a ClipText and passes it through finish, which
 * terminates it or reports lack of memory. Pasting picks a destination by mode; for the stack it
 * tries the braced list notation first, then measures the text as a table and builds either a
 * single value or a matrix. The list writer and the token parsers share one notation and must
 * change together. Both directions take their radix and grouping marks from active_separators,
 * except in lists, which pass null instead.
 */
#include "core/clipboard.h"
#include "core/listing_import.h"

#include <cstring>

#include "core/continuation.h"
#include "core/eng.h"
#include "display/redisplay.h"
#include "core/run_loop.h"
#include "core/command_table.h"
#include "core/entry.h"
#include "core/keys.h"
#include "core/key_charset.h"
#include "display/cliptext.h"
#include "display/disp_bitmap.h"
#include "display/print_trace.h"
#include "display/program_text.h"
#include "equations/eqn_data.h"
#include "core/key_screens.h"
#include "memory/alpha.h"
#include "numbers/angles.h"
#include "numbers/base.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/number_text.h"
#include "numbers/real_format.h"
#include "numbers/real_parse.h"
#include "memory/stack.h"
#include "numbers/unit_expr.h"
#include "numbers/value.h"
#include "vornak_engine.h"
#include "vornak_chars.h"

namespace clip_detail {
ClipPrefs prefs;
}

// The setting is looked up at each copy and paste, so a change applies from the next one.
void clip_set_localized_copy_paste(bool on) { clip_detail::prefs.localized_copy_paste = on; }

namespace {

// clip_separators()'s answer, rebuilt by every call: a result buffer, not state.
char clip_separator_spec[8];

// This limits the digits written for complex numbers and also the significant digits that
// clip_text_to_real keeps.
constexpr int CLIP_DIGITS = REAL_DIGITS;
constexpr int FLAG_ALPHA_INPUT = 23;
constexpr int FLAG_DATA_INPUT = 22;

// On the paste side a null result makes radix_and_group follow the decimal point flag instead of
// the host's locale.
const char *active_separators() { return clip_prefs().localized_copy_paste ? clip_separators() : nullptr; }

void show_out_of_memory() {
    const ErrorText &e = error_table[E_INSUFFICIENT_MEMORY];
    disp_show_message(0, e.text, e.length, false);
}

// ---- copy ----------------------------------------------------------------------

void append(ClipText *t, const char *s) { disp_append_cliptext(t, s, static_cast<int>(std::strlen(s))); }

void append_real(ClipText *t, const CalcReal &x, const char *separators, bool in_container) {
    char buf[REAL_FULL_TEXT_SIZE];
    disp_append_cliptext(t, buf, real_format_full(buf, x, separators, in_container));
}

void append_complex(ClipText *t, const CalcReal &re, const CalcReal &im, bool rect_only,
                    const char *separators) {
    // clip_complex_to_text limits itself to 99 characters and returns a length without writing a
    // NUL, so the length has to be passed on.
    char buf[100];
    disp_append_cliptext(t, buf, clip_complex_to_text(buf, re, im, rect_only, separators));
}

void append_int(ClipText *t, int32_t n) {
    // The longest result, -2147483648, has 11 characters.
    char buf[12];
    disp_append_cliptext(t, buf, val_format_int(n, buf, sizeof buf));
}

// The quoted form of a text inside a list: LF as the [LF] marker, the high
// half folded to seven bits, the quote and backslash escaped.
void append_quoted(ClipText *t, const char *text, int length, char quote) {
    disp_append_cliptext(t, &quote, 1);
    for (int i = 0; i < length; i++) {
        // The code is made unsigned so that the upper half compares as above 127. Folding
        // subtracts 128, so 193 becomes 65, the letter A. The line feed is replaced first and its
        // marker is exempt from folding.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == CHAR_LINE_FEED) c = CHAR_PRINTED_NEWLINE;
        else if (c > 138) c = static_cast<unsigned char>(c - 128);
        char ch = static_cast<char>(c);
        // A backslash in front keeps the character from ending the text when it is read back: a"b
        // is written as "a\"b". clip_unquote removes these backslashes again.
        if (ch == quote || ch == '\\') {
            disp_append_cliptext(t, "\\", 1);
            disp_append_cliptext(t, &ch, 1);
        } else {
            disp_append_cliptext_chars(t, &ch, 1);
        }
    }
    disp_append_cliptext(t, &quote, 1);
}

void append_matrix_cell_text(ClipText *t, RealMatrixValue *m, int cell, bool quoted) {
    const char *text;
    int length;
    val_matrix_get_text_c(m, cell, &text, &length);
    // Quoted text is for lists, where blanks and line feeds would split a token. Plain text for
    // tables goes out in pieces of at most ten characters, so 23 characters are sent as 10, 10 and
    // 3.
    if (quoted) append_quoted(t, text, length, '"');
    else
        for (int i = 0; i < length; i += 10)
            disp_append_cliptext_chars(t, text + i, length - i < 10 ? length - i : 10);
}

// Matrix cells are separated by TABs and rows by line feeds, with nothing after the last cell or
// row. This is the layout that measure_table and table_value read back.
void append_value_text(ClipText *t, Value *x, const char *separators) {
    switch (x->kind) {
        case VK_REAL: append_real(t, val_real(x)->x, separators, false); break;
        case VK_COMPLEX: {
            auto *c = val_complex(x);
            append_complex(t, c->re, c->im, false, separators);
            break;
        }
        case VK_REAL_MATRIX: {
            auto *m = val_real_matrix(x);
            for (int r = 0; r < m->rows; r++) {
                for (int c = 0; c < m->columns; c++) {
                    int cell = r * m->columns + c;
                    if (m->body->kinds[cell] == CK_NUMBER)
                        append_real(t, m->body->cells[cell].number, separators, true);
                    else
                        append_matrix_cell_text(t, m, cell, false);
                    if (c + 1 < m->columns) disp_append_cliptext(t, "\t", 1);
                }
                if (r + 1 < m->rows) disp_append_cliptext(t, "\n", 1);
            }
            break;
        }
        case VK_COMPLEX_MATRIX: {
            auto *m = val_complex_matrix(x);
            for (int r = 0; r < m->rows; r++) {
                for (int c = 0; c < m->columns; c++) {
                    // Complex cells lie in pairs, real part first. In a matrix with 3 columns, row
                    // 1 and column 2 is cell 5, so its parts are at indexes 10 and 11.
                    const CalcReal *p = m->body->cells + 2 * (static_cast<size_t>(r) * m->columns + c);
                    // Matrix elements are always written in rectangular form, whereas a single
                    // complex number follows the polar flag.
                    append_complex(t, p[0], p[1], true, separators);
                    if (c + 1 < m->columns) disp_append_cliptext(t, "\t", 1);
                }
                if (r + 1 < m->rows) disp_append_cliptext(t, "\n", 1);
            }
            break;
        }
        case VK_STRING: {
            auto *s = val_string(x);
            disp_append_cliptext_chars(t, val_get_string_chars(s), s->length);
            break;
        }
        // Lists take no separators argument: their numbers are written with null separators, and
        // the list parser reads them the same way.
        case VK_LIST: clip_list_to_text(t, val_list(x), 0); break;
        case VK_EQUATION: {
            EqnRecord *e = val_equation(x)->eqn;
            disp_append_cliptext_chars(t, e->text, e->text_length);
            break;
        }
        case VK_UNIT: {
            auto *u = val_unit(x);
            append_real(t, u->x, separators, true);
            disp_append_cliptext(t, " ", 1);
            disp_append_cliptext_chars(t, u->text, u->length);
            break;
        }
        case VK_DIR_REF: append(t, "DIR_REF"); break;
        case VK_PROGRAM_REF: append(t, "PGM_REF"); break;
        case VK_VAR_REF: append(t, "VAR_REF"); break;
        default: break;
    }
}

// This relies on the order of the kinds: those with a text form must stay between VK_REAL and
// VK_VAR_REF.
bool has_text_form(const Value *x) { return x->kind >= VK_REAL && x->kind <= VK_VAR_REF; }

// Appending the NUL comes before the test, so its own failure is caught too, and an empty text
// still gets a buffer. On success the buffer passes to the caller; on failure it is freed here,
// the message is shown and null is returned.
char *finish(ClipText *t) {
    disp_append_cliptext_nul(t);
    if (t->overflow || t->data == nullptr) {
        disp_free_cliptext(t);
        show_out_of_memory();
        return nullptr;
    }
    return t->data;
}

}  // namespace

// Reduces the host's format to a radix mark, a group mark and two group sizes, as in ",.33".
// Anything but a comma as radix becomes a point, and a group mark that is unknown or lacks sizes
// from 1 to 9 becomes 0, meaning no grouping. The result lives in a shared buffer that the next
// call overwrites.
const char *clip_separators() {
    const char *format = host_locale_number_format();
    char *s = clip_separator_spec;
    std::memset(s, 0, sizeof clip_separator_spec);
    // At most four characters are converted, which leaves the fifth byte for the terminator. A
    // null format counts as empty and ends as a point with no grouping.
    int n = key_utf8_to_charset(s, 4, format != nullptr ? format : "", -1);
    if (n < 4) s[1] = 0;
    s[4] = 0;
    if (s[0] != ',') s[0] = '.';
    if (s[1] != '.' && s[1] != ',' && s[1] != '\'' && s[1] != ' ') s[1] = 0;
    if (s[1] != 0 && (s[2] < '1' || s[2] > '9' || s[3] < '1' || s[3] > '9')) s[1] = 0;
    return s;
}

// Writes at most 99 characters, without a NUL, and returns the count. Each part gets only the room
// the earlier ones left.
int clip_complex_to_text(char *buffer, const CalcReal &re, const CalcReal &im, bool rectangular_only,
                         const char *separators) {
    constexpr int ROOM = 99;
    int n = 0;
    auto part = [&](const CalcReal &x) {
        n += real_format(x, buffer + n, ROOM - n, 0, 0, FMT_ALL, false, CLIP_DIGITS, separators);
    };
    if (!rectangular_only && flag_is_set(FLAG_POLAR)) {
        CalcReal radius, angle;
        real_rect_to_polar(re, im, &radius, &angle);
        // An infinite radius is shown as the largest finite number.
        if (real_isinf(radius)) radius = REAL_POS_HUGE;
        part(radius);
        // The blank, the three bytes of the angle sign and the blank go in together or not at all,
        // so the sign is never cut in the middle.
        if (ROOM - n >= 5) {
            std::memcpy(buffer + n, " \xE2\x88\xA0 ", 5);
            n += 5;
        }
        part(angle);
    } else {
        part(re);
        // A negative part brings its own minus, so 1 and -2 give "1-2i", while 1 and 2 need the
        // plus. Infinities and NaN also get a plus; NaN needs its own test because it fails every
        // comparison.
        if ((real_ge(im, real_from_int(0)) || real_isinf(im) || real_isnan(im)) && n < ROOM)
            buffer[n++] = '+';
        part(im);
        if (n < ROOM) buffer[n++] = 'i';
    }
    // The buffer is appended as finished UTF-8, so the calculator's own exponent character has to
    // be replaced here.
    for (int i = 0; i < n; i++)
        if (buffer[i] == CHAR_EXPONENT) buffer[i] = 'e';
    return n;
}

// A list of 1 and 2 becomes the lines "{", "2-Elem List", "1", "2" and "}", with the inner lines
// indented by two. The indent is passed by value, so a nested list cannot disturb the caller's.
// parse_list depends on the count and on these exact words.
void clip_list_to_text(ClipText *t, const ListValue *list, int indent) {
    disp_append_cliptext_spaces(t, indent);
    disp_append_cliptext(t, "{\n", 2);
    indent += 2;
    disp_append_cliptext_spaces(t, indent);
    append_int(t, list->count);
    disp_append_cliptext(t, "-Elem List\n", 11);
    for (int i = 0; i < list->count; i++) {
        Value *v = list->body->items[i];
        int kind = v != nullptr ? v->kind : 0;
        // A nested list writes its own indent and final line feed, so the common code around the
        // switch is skipped.
        if (kind == VK_LIST) {
            clip_list_to_text(t, val_list(v), indent);
            continue;
        }
        if (kind < 0 || kind > VK_VAR_REF) continue;
        disp_append_cliptext_spaces(t, indent);
        switch (kind) {
            case 0: append(t, "null"); break;
            case VK_REAL: append_real(t, val_real(v)->x, nullptr, true); break;
            case VK_COMPLEX: {
                auto *c = val_complex(v);
                append_complex(t, c->re, c->im, true, nullptr);
                break;
            }
            case VK_REAL_MATRIX:
            case VK_COMPLEX_MATRIX: {
                bool real = kind == VK_REAL_MATRIX;
                int rows = real ? val_real_matrix(v)->rows : val_complex_matrix(v)->rows;
                int cols = real ? val_real_matrix(v)->columns
                                : val_complex_matrix(v)->columns;
                // The header line, such as "2x3 Matrix" or "2x3 Cpx Matrix", is the only record of
                // the shape. The cells follow one per line, row by row.
                disp_append_cliptext(t, "[\n", 2);
                indent += 2;
                disp_append_cliptext_spaces(t, indent);
                append_int(t, rows);
                disp_append_cliptext(t, "x", 1);
                append_int(t, cols);
                append(t, real ? " Matrix\n" : " Cpx Matrix\n");
                int cells = rows * cols;
                for (int c = 0; c < cells; c++) {
                    disp_append_cliptext_spaces(t, indent);
                    if (real) {
                        auto *m = val_real_matrix(v);
                        if (m->body->kinds[c] == CK_NUMBER) append_real(t, m->body->cells[c].number, nullptr, true);
                        else append_matrix_cell_text(t, m, c, true);
                    } else {
                        const CalcReal *p = val_complex_matrix(v)->body->cells + 2 * c;
                        append_complex(t, p[0], p[1], true, nullptr);
                    }
                    disp_append_cliptext(t, "\n", 1);
                }
                indent -= 2;
                disp_append_cliptext_spaces(t, indent);
                append(t, "]");
                break;
            }
            case VK_STRING: {
                auto *s = val_string(v);
                append_quoted(t, val_get_string_chars(s), s->length, '"');
                break;
            }
            case VK_EQUATION: {
                EqnRecord *e = val_equation(v)->eqn;
                // The kind of quote records the equation's mode: a backquote for compat_mode, an
                // apostrophe otherwise. parse_element turns it back into the flag.
                append_quoted(t, e->text, e->text_length, e->compat_mode ? '`' : '\'');
                break;
            }
            case VK_UNIT: {
                auto *u = val_unit(v);
                append_real(t, u->x, nullptr, true);
                // The underscore joins number and unit into one token without blanks; outside
                // lists a blank is written instead.
                disp_append_cliptext(t, "_", 1);
                disp_append_cliptext_chars(t, u->text, u->length);
                break;
            }
            case VK_DIR_REF: append(t, "\"DIR_REF\""); break;
            case VK_PROGRAM_REF: append(t, "\"PGM_REF\""); break;
            case VK_VAR_REF: append(t, "\"VAR_REF\""); break;
            default: break;
        }
        disp_append_cliptext(t, "\n", 1);
    }
    indent -= 2;
    disp_append_cliptext_spaces(t, indent);
    disp_append_cliptext(t, "}\n", 2);
}

// Chooses the source in a fixed order: a key screen with its own copy function, the program, the
// ALPHA register while its menu is active, then X. The caller owns the returned text and releases
// it with clip_free_text. Null means that X has no text form or memory ran out.
char *clip_copy() {
    eng_set_running(false);
    if (const KeyScreen *screen = key_screen_active(); screen && screen->copy) return screen->copy();
    ClipText t{};
    if (flag_is_set(FLAG_PROGRAM_MODE)) {
        disp_append_program_text(&t);
        return finish(&t);
    }
    if (eng_alpha_menu_active()) {
        disp_append_cliptext_chars(&t, alpha_register().text, alpha_register().length);
        return finish(&t);
    }
    // An empty stack copies as an empty text, not as a failure.
    if (stack_top_index() < 0) return finish(&t);
    Value *x = stack_x();
    if (x == nullptr || !has_text_form(x)) return nullptr;
    append_value_text(&t, x, active_separators());
    return finish(&t);
}

void clip_free_text(char *text) { mem_free(text); }

// ---- paste ---------------------------------------------------------------------

namespace {

// With separators given, the group mark may be 0 for none. Otherwise the decimal point flag
// decides: set gives "." and ",", clear gives the reverse.
void radix_and_group(const char *separators, char *p, char *g) {
    if (separators != nullptr) {
        *p = separators[0];
        *g = separators[1];
    } else {
        bool dot = flag_is_set(FLAG_DECIMAL_POINT);
        *p = dot ? '.' : ',';
        *g = dot ? ',' : '.';
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_exp_mark(char c) { return c == 'E' || c == 'e' || c == CHAR_EXPONENT; }

// Length of the special form "<Infinity>", "<-Infinity>" or "<Not a Number>"
// at text[i..end), 0 for none.
int special_form_length(const char *text, int i, int end) {
    static const char *const forms[3] = {"<Infinity>", "<-Infinity>", "<Not a Number>"};
    // The closing bracket is part of each form, so none is the beginning of another and the order
    // of the tests does not matter.
    for (const char *f : forms) {
        int k = static_cast<int>(std::strlen(f));
        if (end - i >= k && std::memcmp(text + i, f, static_cast<size_t>(k)) == 0) return k;
    }
    return 0;
}

// Only the space counts as a blank here; TABs and line ends are left alone.
int skip_blanks(const char *text, int i, int end) {
    while (i < end && text[i] == ' ') i++;
    return i;
}

}  // namespace

// Returns the index just past the longest run from start that has the shape of a number, or start
// itself if there is none. In "12.5e-3 m" it returns 7. It only finds the limits;
// clip_text_to_real must still decide whether the run is a number. Strict stops at grouping marks
// and blanks, so that the comma in "(1,234)" can separate two numbers when the radix is a point.
int clip_number_extent(const char *text, int end, int start, const char *separators, bool strict) {
    char p, g;
    radix_and_group(separators, &p, &g);
    int i = start;
    // A sign is stepped over only when a bracket follows; other signs belong to the state machine
    // below.
    if (i < end && (text[i] == '+' || text[i] == '-') && i + 1 < end && text[i + 1] == '<') i++;
    if (i < end && text[i] == '<') {
        int k = special_form_length(text, i, end);
        return k > 0 ? i + k : start;
    }
    i = start;
    // The states are 0 at the start, 1 in the integer part, 2 after the radix mark, 3 right after
    // an exponent mark and 4 in the exponent's sign and digits.
    int state = 0;
    for (; i < end; i++) {
        char c = text[i];
        switch (state) {
            case 0:
                if (is_digit(c) || c == '+' || c == '-') state = 1;
                else if (c == p) state = 2;
                else if (is_exp_mark(c)) state = 3;
                else return i;
                break;
            case 1:
                // Blanks are accepted inside the integer part, so the extent can also take the
                // ones behind the number. Callers that care cut them off again.
                if (is_digit(c) || (!strict && (c == g || c == ' '))) break;
                if (c == p) state = 2;
                else if (is_exp_mark(c)) state = 3;
                else return i;
                break;
            case 2:
                if (is_digit(c)) break;
                if (is_exp_mark(c)) state = 3;
                else return i;
                break;
            case 3:
                if (is_digit(c) || c == '+' || c == '-') state = 4;
                else return i;
                break;
            default:
                if (!is_digit(c)) return i;
                break;
        }
    }
    return i;
}

// Rewrites the text as a plain number in the form real_parse takes, with at most CLIP_DIGITS
// significant digits and a corrected exponent. The result is set only when true is returned.
bool clip_text_to_real(const char *text, int length, CalcReal *result, const char *separators) {
    int i = (length >= 2 && (text[0] == '+' || text[0] == '-') && text[1] == '<') ? 1 : 0;
    if (i < length && text[i] == '<') {
        int k = special_form_length(text, i, length);
        if (k == 0) return false;
        bool negative = i == 1 && text[0] == '-';
        if (text[i + 1] == 'N') {
            *result = REAL_NAN;
        } else {
            // Two minus signs cancel, so "-<-Infinity>" is positive. Doubling the largest number
            // overflows to infinity.
            if (text[i + 1] == '-') negative = !negative;
            *result = real_mul(negative ? REAL_NEG_HUGE : REAL_POS_HUGE, real_from_int(2));
        }
        return true;
    }
    char p, g;
    radix_and_group(separators, &p, &g);
    // real_parse gets the radix mark of the calculator's flag, whatever mark the pasted text uses.
    const char calc_radix = flag_is_set(FLAG_DECIMAL_POINT) ? '.' : ',';
    char out[100];
    int n = 0;
    auto put = [&](char c) {
        // Characters past 80 are dropped, which leaves 20 for the exponent added at the end.
        if (n < 80) out[n++] = c;  // room left for the exponent
    };
    bool any_digit = false, any_significant = false, in_fraction = false, in_exponent = false;
    bool exponent_negative = false, any_exponent_digit = false;
    int significant = 0;
    // The first digit past those a number holds, whether any later one is
    // not 0, and the last digit kept: the kept digits are rounded by them.
    int first_dropped = -1, last_kept = 0;
    bool later_nonzero = false;
    int64_t adjust = 0, exponent = 0;
    for (i = 0; i < length && text[i] != 0; i++) {
        char c = text[i];
        // Plus signs, blanks and group marks carry no value and are skipped anywhere, also inside
        // the exponent.
        if (c == '+' || c == ' ' || (g != 0 && c == g)) continue;
        if (in_exponent) {
            if (c == '-') {
                exponent_negative = !exponent_negative;
            } else if (is_digit(c)) {
                any_exponent_digit = true;
                // Accumulation stops once the value has reached 1000000000, so it stays below ten
                // times that and cannot overflow 64 bits.
                if (exponent < 1000000000) exponent = exponent * 10 + (c - '0');
            }
            continue;
        }
        if (c == p) {
            // Only the first radix mark is passed on.
            if (!in_fraction) put(calc_radix);
            in_fraction = true;
        } else if (is_exp_mark(c)) {
            // Zeros are not copied as they come, so "0e5" would otherwise reach the parser without
            // a digit.
            if (any_digit && !any_significant) put('0');
            in_exponent = true;
        } else if (c == '-') {
            put('-');
        } else if (is_digit(c)) {
            any_digit = true;
            // Leading zeros are left out so that they use up no significant digits. Those after
            // the radix mark lower the exponent instead: 0.0025 is rewritten as .25 with exponent
            // -2.
            if (!any_significant && c == '0') {
                if (in_fraction) adjust--;
                continue;
            }
            any_significant = true;
            // Once the number is full, further digits are only remembered for rounding.
            if (significant < CLIP_DIGITS) {
                put(c);
                significant++;
                last_kept = c - '0';
            } else {
                // These two decide the rounding of a half. Kept 4 with dropped 5 stays 4, kept 3
                // with dropped 5 rounds to 4, and kept 4 with dropped 51 rounds to 5 because a
                // later digit is not 0.
                if (first_dropped < 0) first_dropped = c - '0';
                else later_nonzero = later_nonzero || c != '0';
                // A digit dropped before the radix mark still counts for the size: an integer with
                // three digits too many gets exponent +3.
                if (!in_fraction) adjust++;
            }
        }
    }
    // A bare exponent ("E5") is a power of ten, but an exponent mark with no
    // digit on either side is a letter: "E", "EQ" and "EXP(1)" are texts.
    if (!any_digit && !any_exponent_digit) return false;
    if (any_digit && !any_significant && !in_exponent) put('0');
    // For a zero such as 0.000 the shift of -3 means nothing and is ignored.
    int64_t e = (exponent_negative ? -exponent : exponent) + (any_significant ? adjust : 0);
    // The limits keep the exponent within int32_t and the space reserved in the buffer; whether
    // the number overflows is left to real_parse.
    if (e > 999999) e = 999999;
    if (e < -999999) e = -999999;
    if (e != 0) {
        out[n++] = CHAR_EXPONENT;
        n += val_format_int(static_cast<int32_t>(e), out + n, 12);
    }
    CalcReal x;
    // A number out of range is still accepted: overflow gives the largest number of its sign and
    // underflow a zero of its sign. Only text that the parser rejects makes the function fail.
    switch (real_parse(out, n, &x)) {
        case REAL_PARSE_OK:
#if !VORNAK_BINARY
            // The kept digits fill the number exactly: half to even, the
            // next number away from zero is the one they round to.
            if (first_dropped > 5 || (first_dropped == 5 && (later_nonzero || last_kept % 2 == 1)))
                x = real_nextafter(x, real_lt(x, real_from_int(0)) ? REAL_NEG_HUGE : REAL_POS_HUGE);
#else
            (void)first_dropped, (void)later_nonzero, (void)last_kept;   // the conversion rounds the digits
#endif
            *result = x;
            return true;
        case REAL_PARSE_OVERFLOW_POS: *result = REAL_POS_HUGE; return true;
        case REAL_PARSE_OVERFLOW_NEG: *result = REAL_NEG_HUGE; return true;
        case REAL_PARSE_UNDERFLOW_POS: *result = real_from_int(0); return true;
        case REAL_PARSE_UNDERFLOW_NEG: *result = real_neg(real_from_int(0)); return true;
        default: return false;
    }
}

// Tries polar, rectangular, parenthesized and real forms in that order, and falls back to a
// string. The real form has to come last, since it would accept the leading number of the others.
// A real result sets only re, and string_length is set only for a string.
int clip_parse_scalar(const char *text, int length, bool in_list, CalcReal *re, CalcReal *im,
                      int *string_length, const char *separators) {
    const int end = length;
    // 1. polar: r ∡ a
    {
        int a0 = skip_blanks(text, 0, end);
        int a1 = clip_number_extent(text, end, a0, separators, false);
        int k = skip_blanks(text, a1, end);
        // Without an angle sign after the first number this form is given up and the text is tried
        // as the next one.
        if (a1 > a0 && k < end && text[k] == CHAR_ANGLE) {
            int b0 = skip_blanks(text, k + 1, end);
            int b1 = clip_number_extent(text, end, b0, separators, false);
            CalcReal r, a;
            if (b1 > b0 && skip_blanks(text, b1, end) == end &&
                clip_text_to_real(text + a0, a1 - a0, &r, separators) &&
                clip_text_to_real(text + b0, b1 - b0, &a, separators)) {
                real_polar_to_rect(r, a, re, im);
                return CLIP_SCALAR_COMPLEX;
            }
        }
    }
    // 2. rectangular: x directly followed by a signed y, then i or j
    {
        int x0 = skip_blanks(text, 0, end);
        int x1 = clip_number_extent(text, end, x0, separators, false);
        // the extent keeps the blanks before the sign of y ("1 + 2i")
        int cut = x1;
        while (cut > x0 && text[cut - 1] == ' ') cut--;
        // In "1 + 2i" the first extent ends at 2 with its trailing blank, cut goes back to 1, and
        // y runs from the sign at 2 up to the i at 5.
        int y0 = skip_blanks(text, cut, end);
        int y1 = y0 < end && (text[y0] == '+' || text[y0] == '-')
                     ? clip_number_extent(text, end, y0, separators, false) : y0;
        if (y1 < end && (text[y1] == 'i' || text[y1] == 'j') && skip_blanks(text, y1 + 1, end) == end) {
            bool ok = true;
            CalcReal x = real_from_int(0), y = real_from_int(1);
            // The cases in turn are "i", giving 0 and 1; "-i", giving 0 and -1; "3i", where the
            // single number is the imaginary part; and the full form, where a lone sign as in
            // "1-i" stands for 1 or -1.
            if (cut == x0 && y1 == y0) {
                // "i" alone
            } else if (y1 == y0 && cut - x0 == 1 && (text[x0] == '-' || text[x0] == '+')) {
                if (text[x0] == '-') y = real_from_int(-1);
            } else if (y1 == y0) {
                ok = clip_text_to_real(text + x0, cut - x0, &y, separators);
            } else {
                if (cut > x0) ok = clip_text_to_real(text + x0, cut - x0, &x, separators);
                if (ok && y1 - y0 == 1) y = text[y0] == '-' ? real_from_int(-1) : real_from_int(1);
                else if (ok) ok = clip_text_to_real(text + y0, y1 - y0, &y, separators);
            }
            if (ok) {
                *re = x;
                *im = y;
                return CLIP_SCALAR_COMPLEX;
            }
        }
    }
    // 3. parenthesized: (x, y) with ",", ":" or ";"
    {
        // Strict extents leave the comma free as a separator unless it is the radix mark. With a
        // comma radix, "(1,5;2)" reads as 1.5 and 2.
        int k = skip_blanks(text, 0, end);
        if (k < end && text[k] == '(') {
            int x0 = skip_blanks(text, k + 1, end);
            int x1 = clip_number_extent(text, end, x0, separators, true);
            int s = skip_blanks(text, x1, end);
            if (x1 > x0 && s < end && (text[s] == ',' || text[s] == ':' || text[s] == ';')) {
                int y0 = skip_blanks(text, s + 1, end);
                int y1 = clip_number_extent(text, end, y0, separators, true);
                int c = skip_blanks(text, y1, end);
                CalcReal x, y;
                if (y1 > y0 && c < end && text[c] == ')' && skip_blanks(text, c + 1, end) == end &&
                    clip_text_to_real(text + x0, x1 - x0, &x, separators) &&
                    clip_text_to_real(text + y0, y1 - y0, &y, separators)) {
                    *re = x;
                    *im = y;
                    return CLIP_SCALAR_COMPLEX;
                }
            }
        }
    }
    // 4. real
    {
        int x0 = skip_blanks(text, 0, end);
        int x1 = clip_number_extent(text, end, x0, separators, false);
        CalcReal x;
        // In a list or table the whole token must be a number. Otherwise text may follow it, and
        // only the number is used.
        if (x1 > x0 && (!in_list || skip_blanks(text, x1, end) == end) &&
            clip_text_to_real(text + x0, x1 - x0, &x, separators)) {
            *re = x;
            return CLIP_SCALAR_REAL;
        }
    }
    *string_length = length;
    return CLIP_SCALAR_STRING;
}

// Reads an integer in the current base. Null means only that the text is not one, or that no value
// could be made from it, and the caller goes on to other forms. Base 10 is left entirely to the
// ordinary number parser.
RealValue *clip_parse_base_integer(const char *text, int length) {
    int base = base_get_mode();
    if (base == 10) return nullptr;
    // Each digit adds a fixed number of bits, so the value is built by shifting; bases other than
    // 2 and 8 use four bits.
    int bits = base == 2 ? 1 : base == 8 ? 3 : 4;
    int i = skip_blanks(text, 0, length);
    bool negative = false;
    if (i < length && text[i] == '-') { negative = true; i++; }
    uint64_t v = 0;
    int taken = 0, digits = 0;
    for (; i < length; i++) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else break;
        // One digit too large for the base refuses the whole text, such as "19" in octal.
        if (d >= base) return nullptr;
        // Sixteen hexadecimal digits or 64 binary ones fill the word, and one more is refused,
        // leading zeros included.
        if (taken >= 64) return nullptr;
        v = (v << bits) | static_cast<uint64_t>(d);
        taken += bits;
        digits++;
    }
    if (digits == 0 || skip_blanks(text, i, length) != length) return nullptr;
    // This is two's complement negation in unsigned arithmetic: 1 becomes all ones, which reads as
    // -1 once signed.
    if (negative) v = ~v + 1;
    int64_t s = static_cast<int64_t>(v);
    // A value that does not fit the word size is refused here, not cut.
    if (base_fit_word_size(&s, true) != E_NONE) return nullptr;
    CalcReal x;
    base_int64_to_real(&x, s);
    return val_new_real(x);
}

// In "12 km" the number's extent ends at 3, its blank is cut back to 2, and the unit runs from 3
// to 5. Blanks and underscores may both stand between them. The unit must pass
// unit_check_reducible, which leaves ordinary words after a number to the later parsers.
Value *clip_parse_number_unit(const char *text, int length, const char *separators) {
    int x0 = skip_blanks(text, 0, length);
    int x1 = clip_number_extent(text, length, x0, separators, false);
    if (x1 == x0) return nullptr;
    // the number's extent may have taken the blank before the unit
    int num_end = x1;
    while (num_end > x0 && text[num_end - 1] == ' ') num_end--;
    int u0 = x1;
    while (u0 < length && (text[u0] == ' ' || text[u0] == '_')) u0++;
    int u1 = u0;
    while (u1 < length && text[u1] != ' ') u1++;
    if (u1 == u0) return nullptr;
    CalcReal x;
    if (!clip_text_to_real(text + x0, num_end - x0, &x, separators)) return nullptr;
    if (!unit_check_reducible(text + u0, u1 - u0)) return nullptr;
    return val_new_unit(x, text + u0, u1 - u0);
}

namespace {

bool is_token_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

// Skips white space, then moves the position past one token and returns its length, or 0 at the
// end of the text. Quoted tokens keep their quotes, so callers can tell a text from a number by
// its first character.
int clip_scan_quoted_token(const char *text, int *position, int *token_start) {
    int i = *position;
    while (is_token_space(text[i])) i++;
    *token_start = i;
    if (text[i] == 0) {
        *position = i;
        return 0;
    }
    char q = text[i];
    if (q == '"' || q == '\'' || q == '`') {
        i++;
        while (text[i] != 0 && text[i] != q) {
            // Stepping over the character behind a backslash keeps an escaped quote from ending
            // the token. The NUL is never stepped over.
            if (text[i] == '\\' && text[i + 1] != 0) i++;
            i++;
        }
        // A text without a closing quote runs to the end of the input.
        if (text[i] == q) i++;
    } else {
        // A special form is taken whole because "<Not a Number>" contains blanks that would
        // otherwise split it.
        while (text[i] != 0 && !is_token_space(text[i])) {
            if (text[i] == '<' || ((text[i] == '+' || text[i] == '-') && text[i + 1] == '<')) {
                // the forms are at most 14 bytes: look no further than the NUL
                int from = text[i] == '<' ? i : i + 1;
                int end = from;
                while (end < from + 14 && text[end] != 0) end++;
                int k = special_form_length(text, from, end);
                if (k > 0) {
                    // The leading sign is counted in as well: "-<Infinity>" advances by 11.
                    i += k + (text[i] == '<' ? 0 : 1);
                    continue;
                }
            }
            i++;
        }
    }
    *position = i;
    return i - *token_start;
}

// Undoes append_quoted: removes the quotes and backslashes first, then converts to the
// calculator's characters. The caller frees the result with mem_free. Null means no memory or an
// empty token, and out_length is then left unset.
char *clip_unquote(const char *token, int length, int *out_length) {
    if (length < 1) return nullptr;
    char q = token[0];
    char *raw = static_cast<char *>(mem_alloc(static_cast<size_t>(length) + 1));
    if (raw == nullptr) return nullptr;
    int n = 0;
    // The last byte is left out only if it is the matching quote, so an unterminated text keeps
    // its last character.
    for (int i = 1; i < length - (length > 1 && token[length - 1] == q ? 1 : 0); i++) {
        if (token[i] == q) break;
        if (token[i] == '\\' && i + 1 < length) i++;
        raw[n++] = token[i];
    }
    // The conversion never writes more characters than it reads bytes.
    char *out = static_cast<char *>(mem_alloc(static_cast<size_t>(n) + 1));
    if (out == nullptr) {
        mem_free(raw);
        return nullptr;
    }
    *out_length = key_utf8_to_charset(out, n + 1, raw, n);
    mem_free(raw);
    return out;
}

// Returns -1 if a character is not a digit, and 0 for an empty text. Large values stay at
// INT32_MAX, so neither this loop nor a product of two results can overflow 64 bits.
int64_t clip_parse_decimal_int(const char *text, int length) {
    int64_t v = 0;
    for (int i = 0; i < length; i++) {
        if (!is_digit(text[i])) return -1;
        v = v * 10 + (text[i] - '0');
        if (v > INT32_MAX) v = INT32_MAX;
    }
    return v;
}

namespace {

// Scalar tokens are numbers: anything longer is refused before conversion.
constexpr int CLIP_TOKEN_MAX = 200;

// The position belongs to the caller and is shared by all the nested parsers, so each token read
// moves them all forward.
struct TokenReader {
    const char *text;
    int *position;
    int length;   // of the whole text
    int remaining() const { return length - *position; }
    int next(const char **start) {
        int s;
        int n = clip_scan_quoted_token(text, position, &s);
        *start = text + s;
        return n;
    }
    // The token is consumed even when it does not match, so a caller cannot try another word on
    // it.
    bool expect(const char *word) {
        const char *t;
        int n = next(&t);
        return n == static_cast<int>(std::strlen(word)) && std::memcmp(t, word, static_cast<size_t>(n)) == 0;
    }
};

// To the callers a string result means that the token is not a number; this also covers tokens
// that are too long.
int token_scalar(const char *token, int n, CalcReal *re, CalcReal *im) {
    if (n > CLIP_TOKEN_MAX) return CLIP_SCALAR_STRING;
    char buf[CLIP_TOKEN_MAX];
    int k = key_utf8_to_charset(buf, CLIP_TOKEN_MAX, token, n);
    int slen;
    return clip_parse_scalar(buf, k, true, re, im, &slen, nullptr);
}

// A count token is at most what the rest of the text could still hold: every
// element needs at least two bytes (a character and a separator).
bool count_ok(int64_t count, const TokenReader &r) { return count >= 0 && count <= r.remaining() / 2 + 1; }

// Begins after the "[", which parse_element has already read. From the allocation on, each failure
// frees the matrix and returns null, which refuses the whole list.
Value *parse_matrix(TokenReader &r) {
    const char *t;
    int n = r.next(&t);
    const char *x = static_cast<const char *>(std::memchr(t, 'x', static_cast<size_t>(n)));
    // There must be something on both sides of the x, as in "2x3". At the end of the text the
    // token is empty and no x is found.
    if (x == nullptr || x == t || x == t + n - 1) return nullptr;
    int64_t rows = clip_parse_decimal_int(t, static_cast<int>(x - t));
    int64_t cols = clip_parse_decimal_int(x + 1, static_cast<int>(t + n - x - 1));
    // The count is checked before anything is allocated, so a short text cannot ask for a huge
    // matrix.
    if (rows < 1 || cols < 1 || !count_ok(rows * cols, r)) return nullptr;
    n = r.next(&t);
    bool complex = n == 3 && std::memcmp(t, "Cpx", 3) == 0;
    if (complex) n = r.next(&t);
    if (n != 6 || std::memcmp(t, "Matrix", 6) != 0) return nullptr;
    int cells = static_cast<int>(rows * cols);
    Value *m = complex ? static_cast<Value *>(val_new_complex_matrix(static_cast<int>(rows), static_cast<int>(cols)))
                       : static_cast<Value *>(val_new_real_matrix(static_cast<int>(rows), static_cast<int>(cols)));
    if (m == nullptr) return nullptr;
    for (int c = 0; c < cells; c++) {
        n = r.next(&t);
        if (n == 0) { val_free(m); return nullptr; }
        if (t[0] == '"') {
            int len;
            // Text cells exist only in real matrices; in a complex one a quoted token leaves s
            // null and ends the parse.
            char *s = complex ? nullptr : clip_unquote(t, n, &len);
            bool ok = s != nullptr && val_matrix_set_text(val_real_matrix(m), c, s, len) != 0;
            mem_free(s);
            if (!ok) { val_free(m); return nullptr; }
            continue;
        }
        CalcReal re, im = real_from_int(0);
        int kind = token_scalar(t, n, &re, &im);
        if (kind == CLIP_SCALAR_REAL && !complex) {
            val_matrix_set_number(val_real_matrix(m), c, re);
        } else if (complex && (kind == CLIP_SCALAR_REAL || kind == CLIP_SCALAR_COMPLEX)) {
            CalcReal *p = val_complex_matrix(m)->body->cells + 2 * c;
            p[0] = re;
            // A real token in a complex matrix gets an imaginary part of 0.
            p[1] = kind == CLIP_SCALAR_REAL ? real_from_int(0) : im;
        } else {
            val_free(m);
            return nullptr;
        }
    }
    if (!r.expect("]")) { val_free(m); return nullptr; }
    return m;
}

ListValue *parse_list(TokenReader &r, int depth);

// The first characters of the token choose the kind: braces, brackets, quotes, an underscore for a
// unit, or else a number. Null stands for any failure, and parse_list then gives up the entire
// list.
Value *parse_element(TokenReader &r, int depth) {
    int before = *r.position;
    const char *t;
    int n = r.next(&t);
    if (n == 0) return nullptr;
    // parse_list reads the "{" itself, so the position is put back before the call.
    if (n == 1 && t[0] == '{') {
        *r.position = before;
        return parse_list(r, depth + 1);
    }
    if (n == 1 && t[0] == '[') return parse_matrix(r);
    if (t[0] == '"' || t[0] == '\'' || t[0] == '`') {
        int len;
        char *s = clip_unquote(t, n, &len);
        if (s == nullptr) return nullptr;
        Value *v;
        if (t[0] == '"') {
            v = val_new_string(s, len);
        } else {
            int error_pos;
            v = val_new_equation(s, len, t[0] == '`', &error_pos);
        }
        mem_free(s);
        return v;
    }
    // "9.8_m/s^2" splits at index 3 into the number 9.8 and the unit m/s^2. Quoted texts have been
    // dealt with above, so an underscore inside them cannot get here.
    const char *underscore = static_cast<const char *>(std::memchr(t, '_', static_cast<size_t>(n)));
    if (underscore != nullptr) {
        int k = static_cast<int>(underscore - t);
        CalcReal x;
        if (!clip_text_to_real(t, k, &x, nullptr) || n - k - 1 > CLIP_TOKEN_MAX) return nullptr;
        char unit[CLIP_TOKEN_MAX];
        int len = key_utf8_to_charset(unit, CLIP_TOKEN_MAX, underscore + 1, n - k - 1);
        if (len == 0) return nullptr;
        return val_new_unit(x, unit, len);
    }
    CalcReal re, im;
    int kind = token_scalar(t, n, &re, &im);
    if (kind == CLIP_SCALAR_REAL) return val_new_real(re);
    if (kind == CLIP_SCALAR_COMPLEX) return val_new_complex(re, im);
    return nullptr;
}

ListValue *parse_list(TokenReader &r, int depth) {
    // The depth limit bounds the recursion through parse_element.
    if (depth > CLIP_MAX_LIST_DEPTH || !r.expect("{")) return nullptr;
    const char *t;
    int n = r.next(&t);
    // Six is the shortest valid length: one digit and the five characters of "-Elem".
    if (n < 6 || std::memcmp(t + n - 5, "-Elem", 5) != 0) return nullptr;
    int64_t count = clip_parse_decimal_int(t, n - 5);
    if (!count_ok(count, r) || !r.expect("List")) return nullptr;
    ListValue *list = val_new_list(static_cast<int>(count));
    if (list == nullptr) return nullptr;
    for (int i = 0; i < count; i++) {
        Value *v = parse_element(r, depth);
        if (v == nullptr) {
            // The count is cut to the items stored so far, so that val_free deals with no others.
            list->count = i;
            val_free(list);
            return nullptr;
        }
        list->body->items[i] = v;
    }
    if (!r.expect("}")) {
        val_free(list);
        return nullptr;
    }
    return list;
}

}  // namespace

// On return the position is just past the last token read, also after a failure.
ListValue *clip_parse_list_or_matrix(const char *text, int *position) {
    TokenReader r{text, position, static_cast<int>(std::strlen(text))};
    return parse_list(r, 0);
}

namespace {

// Cells of a pasted table beyond what its text spells out are zeros of short
// lines; past this many per byte of text the table is refused.
constexpr int64_t CLIP_TABLE_CELLS_PER_BYTE = 16;
// This allowance comes on top of the one per byte: a text of 1000 bytes may produce up to 65536 +
// 16000 = 81536 cells.
constexpr int64_t CLIP_TABLE_CELLS_FREE = 65536;

// The end of the line or cell starting at i: the index of the TAB, CR, LF or NUL.
int cell_end(const char *text, int i) {
    while (text[i] != 0 && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') i++;
    return i;
}
// Past one line end at i (CR, LF or CR LF); i itself when none.
int skip_line_end(const char *text, int i) {
    if (text[i] == '\r') return text[i + 1] == '\n' ? i + 2 : i + 1;
    if (text[i] == '\n') return i + 1;
    return i;
}

// longest_cell is in bytes of the pasted UTF-8 and sizes the one buffer that table_value uses for
// every cell.
struct TableShape {
    int64_t lines;
    int64_t widest;
    int64_t longest_cell;
};

// "1\t2\n3\n" gives 2 lines, a widest line of 2 and a longest cell of 1. A line end at the very
// end starts no further line, but an empty line in between counts as one with a single empty cell.
// Empty text has 0 lines.
TableShape measure_table(const char *text) {
    TableShape t{0, 0, 0};
    int i = 0;
    while (text[i] != 0) {
        int64_t cells = 0;
        for (;;) {
            int e = cell_end(text, i);
            if (e - i > t.longest_cell) t.longest_cell = e - i;
            cells++;
            i = e;
            if (text[i] != '\t') break;
            i++;
        }
        if (cells > t.widest) t.widest = cells;
        t.lines++;
        i = skip_line_end(text, i);
    }
    return t;
}

Value *single_value(const char *text, int length, const char *separators) {
    // One final line end is dropped so that it does not become part of a string.
    if (length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n') length -= 2;
    else if (length >= 1 && text[length - 1] == '\n') length -= 1;
    char *buf = static_cast<char *>(mem_alloc(static_cast<size_t>(length) + 1));
    if (buf == nullptr) return nullptr;
    int n = key_utf8_to_charset(buf, length + 1, text, length);
    // The order matters: with base 16 active, "1E5" is the integer 485 and not a power of ten.
    // Text that fits no other form becomes a string, so null from this function means lack of
    // memory.
    Value *v = clip_parse_base_integer(buf, n);
    if (v == nullptr) v = clip_parse_number_unit(buf, n, separators);
    if (v == nullptr) {
        CalcReal re, im;
        int slen;
        int kind = clip_parse_scalar(buf, n, false, &re, &im, &slen, separators);
        if (kind == CLIP_SCALAR_REAL) v = val_new_real(re);
        else if (kind == CLIP_SCALAR_COMPLEX) v = val_new_complex(re, im);
        else v = val_new_string(buf, n);
    }
    mem_free(buf);
    return v;
}

// Promotes a real matrix being filled to a complex one: text cells become 0.
ComplexMatrixValue *promote(RealMatrixValue *m, int filled) {
    // The old matrix is left untouched and the caller frees it. Only the first filled cells are
    // carried over, as real parts.
    ComplexMatrixValue *c = val_new_complex_matrix(m->rows, m->columns);
    if (c == nullptr) return nullptr;
    for (int i = 0; i < filled; i++)
        if (m->body->kinds[i] == CK_NUMBER) c->body->cells[2 * i] = m->body->cells[i].number;
    return c;
}

// Walks the text exactly as measure_table did, so rows, columns and cell lengths stay within the
// measured shape. The matrix starts out real and is replaced by a complex one at the first complex
// cell.
Value *table_value(const char *text, const TableShape &shape, const char *separators) {
    int64_t total = static_cast<int64_t>(std::strlen(text));
    // Each dimension is limited first, so the product is known to fit in 64 bits.
    if (shape.lines > INT32_MAX || shape.widest > INT32_MAX ||
        shape.lines * shape.widest > CLIP_TABLE_CELLS_FREE + CLIP_TABLE_CELLS_PER_BYTE * total)
        return nullptr;
    int rows = static_cast<int>(shape.lines), cols = static_cast<int>(shape.widest);
    RealMatrixValue *real = val_new_real_matrix(rows, cols);
    ComplexMatrixValue *cpx = nullptr;
    char *buf = static_cast<char *>(mem_alloc(static_cast<size_t>(shape.longest_cell) + 1));
    if (real == nullptr || buf == nullptr) {
        val_free(real);
        mem_free(buf);
        return nullptr;
    }
    int i = 0;
    for (int r = 0; r < rows; r++) {
        int c = 0;
        for (;;) {
            int e = cell_end(text, i);
            int n = key_utf8_to_charset(buf, static_cast<int>(shape.longest_cell) + 1, text + i, e - i);
            int cell = r * cols + c;
            CalcReal re, im = real_from_int(0);
            int slen;
            // An empty cell gets kind 0 and is not stored, as are the cells missing from short
            // lines. The true argument makes a cell such as "12 abc" a text instead of 12.
            int kind = n == 0 ? 0 : clip_parse_scalar(buf, n, true, &re, &im, &slen, separators);
            if (cpx == nullptr && kind == CLIP_SCALAR_COMPLEX) {
                // The index of the current cell is also the number of cells before it: at row 1,
                // column 0 of a table with 3 columns, 3 cells are carried over.
                cpx = promote(real, cell);
                val_free(real);
                real = nullptr;
                if (cpx == nullptr) { mem_free(buf); return nullptr; }
            }
            // Text cells are passed over once the matrix is complex, in line with promote, which
            // drops those that came earlier.
            if (cpx != nullptr) {
                if (kind == CLIP_SCALAR_REAL || kind == CLIP_SCALAR_COMPLEX) {
                    cpx->body->cells[2 * cell] = re;
                    cpx->body->cells[2 * cell + 1] = kind == CLIP_SCALAR_REAL ? real_from_int(0) : im;
                }
            } else if (kind == CLIP_SCALAR_REAL) {
                val_matrix_set_number(real, cell, re);
            } else if (kind == CLIP_SCALAR_STRING && val_matrix_set_text(real, cell, buf, n) == 0) {
                val_free(real);
                mem_free(buf);
                return nullptr;
            }
            c++;
            i = e;
            if (text[i] != '\t') break;
            i++;
        }
        i = skip_line_end(text, i);
    }
    mem_free(buf);
    return cpx != nullptr ? static_cast<Value *>(cpx) : static_cast<Value *>(real);
}

void redraw_after_paste() {
    disp_clear_messages();
    disp_redisplay();
}

void paste_into_alpha(const char *text) {
    char buf[ALPHA_SIZE];
    int n = key_utf8_to_charset(buf, ALPHA_SIZE, text, -1);
    // If nothing could be converted, ALPHA and its input flag stay as they were.
    if (n == 0) return;
    alpha_append_text(buf, n, false);
    flag_set(FLAG_ALPHA_INPUT);
    // In TRACE print mode the new ALPHA is printed, as PRA would.
    if (flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINTER)) print_alpha();
}

// A name being typed as a command's argument takes what fits: 50
// characters for XSTR, 7 for any other name.  False when nothing was taken
// or the argument is not a name (the caller beeps).
bool paste_into_argument(const char *text) {
    char buf[ARG_ENTRY_LONG_TEXT_MAX];
    const int n = key_utf8_to_charset(buf, ARG_ENTRY_LONG_TEXT_MAX, text, -1);
    return keys_arg_entry_append(buf, n);
}

void paste_stack_value(const char *text) {
    const char *separators = active_separators();
    Value *v = nullptr;
    // Only a brace as the very first character starts the list notation. If that parse fails, the
    // same text is treated as a table or single value.
    if (text[0] == '{') {
        int pos = 0;
        v = clip_parse_list_or_matrix(text, &pos);
    }
    if (v == nullptr) {
        TableShape shape = measure_table(text);
        // Empty text leaves the stack and the entry state unchanged.
        if (shape.lines == 0) return;
        if (shape.lines == 1 && shape.widest == 1)
            v = single_value(text, static_cast<int>(std::strlen(text)), separators);
        else
            v = table_value(text, shape, separators);
        // A table refused for its size shows the same message as a failed allocation.
        if (v == nullptr) {
            show_out_of_memory();
            disp_redisplay();
            return;
        }
    }
    // The kind is read before the push, because v is handed over to the stack there.
    int kind = v->kind;
    if (stack_push(v) != E_NONE) {
        show_out_of_memory();
        disp_redisplay();
        return;
    }
    // A number being typed ends as it stands: the next digit starts anew.
    keys_end_number_entry();
    keys_set_var_menu_last_key(false);
    // This comes only after a successful push, so a failed paste leaves the flags alone. The data
    // input flag is set for real and complex numbers, not for strings, lists or matrices.
    flag_clear(FLAG_LIFT_DISABLED);
    if (kind == VK_REAL || kind == VK_COMPLEX) flag_set(FLAG_DATA_INPUT);
    redraw_after_paste();
}

}  // namespace

// The destinations are tried in a fixed order: a key screen with its own paste function, an
// argument being typed, the program, ALPHA, then the stack. Null text does nothing.
void clip_paste(const char *utf8) {
    if (utf8 == nullptr) return;
    // Such a screen takes the text before a running program or pending job is stopped.
    if (const KeyScreen *screen = key_screen_active(); screen && screen->paste) {
        screen->paste(utf8);
        return;
    }
    // A pending job is aborted before the text changes anything.
    if (continuation_job() != nullptr) eng_abort_interruptible();
    eng_set_running(false);
    // An open argument entry comes before program mode, so a name typed for a command in a program
    // receives the text itself and no listing is imported.
    if (arg_entry().active) {
        if (!paste_into_argument(utf8)) {
            disp_beep_error();
            return;
        }
        redraw_after_paste();
        return;
    }
    if (flag_is_set(FLAG_PROGRAM_MODE)) {
        // The old messages go first: one that the import shows ("Insufficient
        // Memory" when it stopped) stays on the display.
        disp_clear_messages();
        clip_parse_program_listing(utf8);
        disp_redisplay();
        return;
    }
    if (eng_alpha_menu_active()) {
        paste_into_alpha(utf8);
        redraw_after_paste();
        return;
    }
    paste_stack_value(utf8);
}
