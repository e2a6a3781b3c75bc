// Map: the line renderer; wrapping and text lines; label and value, value
// and tag, one variable; the graphic print of the display; value texts.
#include "display/print_lines.h"

#include <cstring>

#include "core/eng.h"
#include "display/disp_append.h"
#include "display/disp_bitmap.h"
#include "display/value_text.h"
#include "equations/eqn_data.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"

// Read from flag 12 at each call. The layout functions here take the width once and then call
// print_line, which reads the flag again for itself, so a line laid out for 24 would be cut to 12
// if the flag were set in between.
int print_width() { return flag_is_set(FLAG_PRINT_WIDE) ? PRINT_LINE_CHARS_WIDE : PRINT_LINE_CHARS; }

void print_annunciator(bool on) { eng_update_annunciators({.print = on ? 1 : 0}); }

// ---- the line renderer ------------------------------------------------------------------------
void print_line(const char *text, int length, bool left_aligned) {
    // Both flags are sampled once, so the whole line has one width and one case rule.
    const bool wide = flag_is_set(FLAG_PRINT_WIDE);
    const bool lower = flag_is_set(FLAG_PRINT_LOWER);
    const int w = wide ? PRINT_LINE_CHARS_WIDE : PRINT_LINE_CHARS;
    if (text == nullptr || length < 0) length = 0;
    // This cut is what keeps the writes into line within its 24 bytes, since the blanks and the
    // text together never exceed w.
    if (length > w) length = w;
    char line[PRINT_LINE_CHARS];
    int n = 0;
    // Right alignment is done with leading blanks: a text of 5 on a 24-character line gets 19. A
    // left-aligned line gets no trailing blanks, so n is then just the text length.
    if (!left_aligned)
        for (; n < w - length; n++) line[n] = ' ';
    for (int i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Decided per character: lower case applies to letters only, so a
        // newline prints as its glyph whatever flag 13 says.
        const int low7 = c & 0x7F;
        // The test ignores the top bit but the addition keeps it, so 0x41 becomes 0x61 and 0xC1
        // becomes 0xE1.
        if (lower && low7 >= 'A' && low7 <= 'Z') c = static_cast<unsigned char>(c + 32);
        else if (c == '\n') c = CHAR_PRINTED_NEWLINE;
        line[n++] = static_cast<char>(c);
    }
    // Starts all clear, and the glyph loops touch rows 0 to 7 only, which leaves the ninth row
    // blank as the gap below the text.
    uint8_t bits[PRINT_LINE_BYTES_PER_ROW * PRINT_LINE_DOT_ROWS] = {};
    for (int i = 0; i < n; i++) {
        const uint8_t *glyph = disp_large_glyph(static_cast<unsigned char>(line[i]));
        for (int c = 0; c < 5; c++) {
            // Each character takes 6 columns, of which the glyph fills 5. Column 3 of the
            // character at index 2 is x = 15.
            const int x = 6 * i + c;
            for (int row = 0; row < 8; row++) {
                if (!(glyph[c] & (1 << row))) continue;
                // Double width draws each glyph column twice: x = 15 becomes dots 30 and 31. The
                // last dot reachable is 142 in normal width and 141 in double width, both inside
                // the 143 dots printed.
                const int first = wide ? 2 * x : x, count = wide ? 2 : 1;
                for (int k = 0; k < count; k++) {
                    const int dot = first + k;
                    // The lowest bit of a byte is its leftmost dot, so dot 15 is bit 7 of byte 1.
                    bits[row * PRINT_LINE_BYTES_PER_ROW + dot / 8] |= static_cast<uint8_t>(1 << (dot % 8));
                }
            }
        }
    }
    if (!wide) {
        host_print(line, n, bits, PRINT_LINE_BYTES_PER_ROW, 0, 0, PRINT_DOTS, PRINT_LINE_DOT_ROWS);
        return;
    }
    // The text of a double-wide line marks each widened character.
    char widened[2 * PRINT_LINE_CHARS_WIDE];
    // "A B" becomes "A_  B_": a blank widens to two blanks, so the text has as many characters as
    // the paper has normal columns.
    for (int i = 0; i < n; i++) {
        widened[2 * i] = line[i];
        widened[2 * i + 1] = line[i] == ' ' ? ' ' : '_';
    }
    host_print(widened, 2 * n, bits, PRINT_LINE_BYTES_PER_ROW, 0, 0, PRINT_DOTS, PRINT_LINE_DOT_ROWS);
}

// ---- wrapping and text lines -----------------------------------------------------------------
void print_text_wrapped(const char *text, int length, bool left_aligned) {
    const int w = print_width();
    int at = 0;
    // The comparison is strict so that a text of exactly one width leaves a last line instead of
    // an extra empty one. With a width of 24, 48 characters print as 24 and 24, and 50 as 24, 24
    // and 2.
    for (; length - at > w; at += w) print_line(text + at, w, left_aligned);
    print_line(text == nullptr ? nullptr : text + at, length - at, left_aligned || length > w);
}

ErrorCode print_text_lines(const char *text, int length) {
    // Tested before the annunciator goes on, so this return has nothing to undo. The other line
    // functions here do not look at the flag; their callers decide whether to print.
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    print_annunciator(true);
    const int w = print_width();
    if (length <= 0) {
        print_line(nullptr, 0, true);
    } else {
        int start = 0, i = 0;
        while (i < length) {
            // Newline is tested before the width, so a newline right after a full line ends that
            // line and adds no empty one.
            if (text[i] == '\n') {
                print_line(text + start, i - start, true);
                start = ++i;
            } else if (i - start == w) {
                // The character at i is not consumed here; it becomes the first of the next line.
                print_line(text + start, w, true);
                start = i;
            } else {
                i++;
            }
        }
        // Prints what is left after the last break. A text ending in a newline has start equal to
        // length here and gets one closing empty line, so "AB\n" prints two lines.
        if (start < length || text[length - 1] == '\n') print_line(text + start, length - start, true);
    }
    print_annunciator(false);
    return E_NONE;
}

// ---- label and value, value and tag, one variable -------------------------------------------
void print_label_value(const char *label, int label_length, const char *value, int value_length) {
    const int w = print_width();
    char line[PRINT_LINE_CHARS];
    // An exact fit still goes on one line, with no blank between: a label of 3 and a value of 21
    // fill 24.
    if (label_length + value_length <= w) {
        std::memcpy(line, label, static_cast<size_t>(label_length));
        std::memset(line + label_length, ' ', static_cast<size_t>(w - label_length - value_length));
        std::memcpy(line + w - value_length, value, static_cast<size_t>(value_length));
        print_line(line, w, true);
        return;
    }
    // Run on without a gap: labels end in "=".
    int n = 0;
    for (int part = 0; part < 2; part++) {
        const char *text = part == 0 ? label : value;
        const int length = part == 0 ? label_length : value_length;
        for (int i = 0; i < length; i++) {
            line[n++] = text[i];
            // Flushed as soon as the line is full, so n is below w whenever a character is stored,
            // and a total that is a multiple of w ends without an empty line. A label of 3 and a
            // value of 30 print as 24 and 9.
            if (n == w) {
                print_line(line, w, true);
                n = 0;
            }
        }
    }
    if (n > 0) print_line(line, n, true);
}

void print_value_with_tag(const char *value, int value_length, const char *tag, int tag_length) {
    const int w = print_width();
    char line[PRINT_LINE_CHARS];
    // The 1 is the blank that must separate value and tag.
    if (value_length + tag_length + 1 <= w) {
        int n = value_length;
        std::memcpy(line, value, static_cast<size_t>(n));
        line[n++] = ' ';
        int extra = w - (value_length + 1) - tag_length;
        // The tag is padded on its left to 6 characters, or less when the line has no room. A
        // value of 1 and a tag of 1 get 5 extra blanks, making 8 characters that print_line then
        // moves to the right margin. A tag longer than 6 gives a negative count and no padding.
        if (6 - tag_length < extra) extra = 6 - tag_length;
        for (int i = 0; i < extra; i++) line[n++] = ' ';
        std::memcpy(line + n, tag, static_cast<size_t>(tag_length));
        print_line(line, n + tag_length, false);
        return;
    }
    int at = 0;
    // Here a full width is printed even when nothing follows, so rest is always below w. A value
    // of exactly 24 leaves rest 0, and the tag stands alone at the right of the next line.
    for (; value_length - at >= w; at += w) print_line(value + at, w, true);
    const int rest = value_length - at;
    if (rest + tag_length + 1 <= w) {
        std::memcpy(line, value + at, static_cast<size_t>(rest));
        std::memset(line + rest, ' ', static_cast<size_t>(w - tag_length - rest));
        std::memcpy(line + w - tag_length, tag, static_cast<size_t>(tag_length));
        print_line(line, w, true);
    } else {
        // No room for the separating blank: a value of 22 with a tag of 3 prints the value flush
        // left, then the tag flush right on its own line.
        print_line(value + at, rest, true);
        print_line(tag, tag_length, false);
    }
}

char *print_quote(const char *text, int length, char quote, int *out_length) {
    // Two bytes more for the quotes and none for a terminator; the result is valid only with its
    // counted length.
    char *q = static_cast<char *>(mem_alloc(static_cast<size_t>(length) + 2));
    if (q == nullptr) return nullptr;
    q[0] = quote;
    if (length > 0) std::memcpy(q + 1, text, static_cast<size_t>(length));
    q[length + 1] = quote;
    *out_length = length + 2;
    return q;
}

bool print_value_text(const Value *v, char *buf, PrintEquationForm form, const char **text,
                      int *length, char **heap) {
    *heap = nullptr;
    const char *quoted = nullptr;
    int quoted_length = 0;
    char quote = 0;
    if (v->kind == VK_STRING) {
        const StringValue *s = val_string(v);
        quoted = val_get_string_chars(s);
        quoted_length = s->length;
        quote = '"';
    } else if (v->kind == VK_EQUATION && form != PRINT_EQN_FORMATTED) {
        const EqnRecord *e = val_equation(v)->eqn;
        quoted = e->text;
        quoted_length = e->text_length;
        quote = form == PRINT_EQN_OWN_QUOTES && e->compat_mode ? '`' : '\'';
    }
    // No quote character was chosen, so the value is formatted into buf, limited to its 100 bytes.
    // Quoted texts bypass buf and so keep their full length.
    if (quote == 0) {
        *text = buf;
        *length = disp_format_value(v, buf, PRINT_VALUE_WIDTH, PRINT_VALUE_DIGITS);
        return true;
    }
    *heap = print_quote(quoted, quoted_length, quote, length);
    *text = *heap;
    return *heap != nullptr;
}

void print_label_and_value(const char *label, int label_length, const Value *v, PrintEquationForm form) {
    char buf[PRINT_VALUE_WIDTH];
    const char *text;
    int length;
    char *heap;
    if (!print_value_text(v, buf, form, &text, &length, &heap)) {
        text = "<Low Mem>";
        length = 9;
    }
    print_label_value(label, label_length, text, length);
    // Must follow the print, because text may point into this block. heap is set on every path,
    // also when the allocation failed.
    mem_free(heap);
}

int print_name_label(char *label, const char *name, int length) {
    int n = 0;
    disp_append_bytes(label, PRINT_NAME_LABEL_SIZE, &n, name, length);
    disp_append_char(label, PRINT_NAME_LABEL_SIZE, &n, '=');
    return n;
}

void print_variable(const char *name, int length) {
    char label[PRINT_NAME_LABEL_SIZE];
    const int n = print_name_label(label, name, length);
    bool in_scope = false;
    const Value *v = var_find(name, length, &in_scope);
    // The variable's equations print in formatted form, so only a string needs a quoted copy here.
    if (v == nullptr) print_label_value(label, n, "<Unset>", 7);
    else print_label_and_value(label, n, v, PRINT_EQN_FORMATTED);
}

// ---- the graphic print of the display ---------------------------------------------------------
ErrorCode print_lcd() {
    const int w = disp_screen().width, h = disp_screen().height, bpr = disp_screen().bytes_per_line;
    if (disp_screen().bitmap == nullptr) return E_NONE;
    if (w <= PRINT_DOTS) {
        host_print(nullptr, 0, disp_screen().bitmap, bpr, 0, 0, w, h);
        return E_NONE;
    }
    // Both sides exceed the paper, so turning would not help; the leftmost 143 columns are
    // printed.
    if (h > PRINT_DOTS) {
        host_print(nullptr, 0, disp_screen().bitmap, bpr, 0, 0, PRINT_DOTS, h);
        return E_NONE;
    }
    // Too wide for the paper: turned so that the display's right edge
    // prints first and its rows run across the paper.
    const int turned_bpr = (h + 7) / 8;
    // The turned copy has w rows of h dots, each row rounded up to whole bytes.
    uint8_t *turned = static_cast<uint8_t *>(mem_alloc(static_cast<size_t>(w) * turned_bpr));
    if (turned == nullptr) return E_INSUFFICIENT_MEMORY;
    std::memset(turned, 0, static_cast<size_t>(w) * turned_bpr);
    for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++) {
            if (!(disp_screen().bitmap[i * bpr + j / 8] & (1 << (j % 8)))) continue;
            // Column j becomes row w - 1 - j, and row i becomes dot i. On a display 200 wide and
            // 64 high, the dot at row 10, column 199 lands in row 0, byte 1, bit 2.
            const int row = w - 1 - j;
            turned[row * turned_bpr + i / 8] |= static_cast<uint8_t>(1 << (i % 8));
        }
    host_print(nullptr, 0, turned, turned_bpr, 0, 0, h, w);
    mem_free(turned);
    return E_NONE;
}
