/*
 * Turns calculator values into one line of text, following the display flags and cut to the
 * caller's width. disp_format_value takes the number format from the flags once, then either hands
 * a real or complex number to its formatter or builds the line in pieces that share one position
 * counter. References to directories, programs and variables are looked up while the text is made,
 * so a target that is gone shows as "<Invalid>".
 */
#include "display/value_text.h"

#include <cstring>

#include "display/disp_bitmap.h"
#include "equations/eqn_data.h"
#include "numbers/angles.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/number_text.h"
#include "numbers/real_format.h"
#include "numbers/value.h"

namespace {

// Room for one part of a complex number: as wide as the widest display.
constexpr int PART_SIZE = DISP_MAX_COLS;

void append_text(char *buf, int size, int *pos, const char *text) {
    disp_append_bytes(buf, size, pos, text, static_cast<int>(std::strlen(text)));
}

int format_number(const CalcReal &x, char *buf, int size, int base_mode, const DispFormat &f,
                  int most_digits) {
    return real_format(x, buf, size, base_mode, f.digits, f.mode, f.grouping, most_digits, nullptr);
}

void append_number(char *buf, int size, int *pos, const CalcReal &x, int base_mode,
                   const DispFormat &f, int most_digits) {
    // real_format is given only the room that is left, so a full buffer has to be caught before
    // the call.
    if (*pos >= size) {
        disp_append_char(buf, size, pos, '0');  // only marks the cut
        return;
    }
    *pos += format_number(x, buf + *pos, size - *pos, base_mode, f, most_digits);
}

int format_complex(const ComplexValue *c, char *buf, int width, DispFormat f, int most_digits) {
    bool polar = flag_is_set(FLAG_POLAR);
    CalcReal a = c->re, b = c->im;
    if (polar) {
        real_rect_to_polar(c->re, c->im, &a, &b);
        // The magnitude can overflow even when both parts are finite; the largest number is then
        // shown in place of infinity.
        if (real_isinf(a) != 0) a = REAL_POS_HUGE;
    }
    char p1[PART_SIZE], p2[PART_SIZE];   // scratch of this call only
    // The parts are measured against the screen and not against width, so that the sum below can
    // show that they don't fit. The limit of PART_SIZE keeps them inside p1 and p2.
    int cols = disp_screen().cols < PART_SIZE ? disp_screen().cols : PART_SIZE;
    int l1 = format_number(a, p1, cols, 0, f, most_digits);
    int l2 = format_number(b, p2, cols, 0, f, most_digits);
    // The 2 is the space and the "i" or angle sign. In a width of 22, parts of 12 and 10
    // characters need 24, so both are made again in the shorter ENG 2. If they are still too long,
    // the appending below cuts the line.
    if (l1 + l2 + 2 > width) {
        f.mode = FMT_ENG;
        f.digits = 2;
        l1 = format_number(a, p1, cols, 0, f, most_digits);
        l2 = format_number(b, p2, cols, 0, f, most_digits);
    }
    int pos = 0;
    disp_append_bytes(buf, width, &pos, p1, l1);
    disp_append_char(buf, width, &pos, ' ');
    if (polar) {
        disp_append_char(buf, width, &pos, static_cast<char>(CHAR_ANGLE));
        disp_append_bytes(buf, width, &pos, p2, l2);
    } else if (l2 > 0 && p2[0] == '-') {
        // The sign goes before the "i": an imaginary part of "-3" is written "-i3", which is no
        // longer than the sum above allowed for.
        disp_append_bytes(buf, width, &pos, "-i", 2);
        disp_append_bytes(buf, width, &pos, p2 + 1, l2 - 1);
    } else {
        disp_append_char(buf, width, &pos, 'i');
        disp_append_bytes(buf, width, &pos, p2, l2);
    }
    return pos;
}

void append_dir_name(char *buf, int size, int *pos, int id) {
    Directory *d = dir_by_id(id);
    if (d == nullptr) {
        append_text(buf, size, pos, "<Invalid>");
        return;
    }
    // A directory's name is stored in its parent's list, so the root, having no parent, gets a
    // fixed text.
    if (d->parent == nullptr) {
        append_text(buf, size, pos, "<Root>");
        return;
    }
    for (int i = 0; i < d->parent->subdir_count; i++) {
        const SubdirEntry &e = d->parent->subdirs[i];
        // Found by comparing the directory itself, as the entry is what holds the name.
        if (e.child == d) {
            disp_append_char(buf, size, pos, '"');
            disp_append_bytes(buf, size, pos, e.name, e.length);
            disp_append_char(buf, size, pos, '"');
            return;
        }
    }
}

void append_program_label(char *buf, int size, int *pos, int id, int program) {
    Directory *d = dir_by_id(id);
    if (d == nullptr || program < 0 || program >= d->program_count) {
        append_text(buf, size, pos, "<Invalid>");
        return;
    }
    for (int i = 0; i < d->label_count; i++) {
        const LabelEntry &e = d->labels[i];
        // The first label in the table that belongs to the program names it, so one with labels
        // "A" and "B" in that order shows "A". An entry of length 0 stands for its END.
        if (e.program != program) continue;
        if (e.length == 0) {
            append_text(buf, size, pos, program == d->program_count - 1 ? ".END." : "END");
        } else {
            disp_append_char(buf, size, pos, '"');
            disp_append_bytes(buf, size, pos, e.name, e.length);
            disp_append_char(buf, size, pos, '"');
        }
        return;
    }
}

bool var_exists(int id, const char *name, int length) {
    Directory *d = dir_by_id(id);
    if (d == nullptr) return false;
    for (int i = 0; i < d->variable_count; i++) {
        const VarEntry &e = d->variables[i];
        // The lengths are compared first, as the names are counted: "AB" must not match the start
        // of "ABC".
        if (e.length == length && std::memcmp(e.name, name, length) == 0) return true;
    }
    return false;
}

}  // namespace

DispFormat disp_current_format() {
    DispFormat f;
    f.digits = flag_display_digits();
    bool f40 = flag_is_set(FLAG_FIX_OR_ALL), f41 = flag_is_set(FLAG_ENG_OR_ALL);
    // The two flags together choose the mode: both ALL, the first alone FIX, the second alone ENG,
    // neither SCI. complete_fix_text in print_trace.cpp tests the same pair for FIX.
    f.mode = f40 ? (f41 ? FMT_ALL : FMT_FIX) : (f41 ? FMT_ENG : FMT_SCI);
    f.grouping = flag_is_set(FLAG_GROUPING);
    return f;
}

// Writes only strings and equations; for another kind it returns false with buf and *pos
// unchanged, so the caller can format the value in another way.
bool disp_append_quoted_value(char *buf, int size, int *pos, const Value *v) {
    const char *text;
    int length;
    char quote;
    if (v->kind == VK_STRING) {
        const StringValue *s = val_string(v);
        text = val_get_string_chars(s);
        length = s->length;
        quote = '"';
    } else if (v->kind == VK_EQUATION) {
        const EqnRecord *e = val_equation(v)->eqn;
        text = e->text;
        length = e->text_length;
        // A backquote marks an equation in compatibility mode, the same sign its program step
        // uses.
        quote = e->compat_mode ? '`' : '\'';
    } else {
        return false;
    }
    disp_append_char(buf, size, pos, quote);
    disp_append_bytes(buf, size, pos, text, length);
    disp_append_char(buf, size, pos, quote);
    return true;
}

void disp_complex_cell(const ComplexMatrixValue *m, int cell, ComplexValue *out) {
    out->kind = VK_COMPLEX;
    // The real and imaginary parts lie side by side, so cell 3 is read from positions 6 and 7. The
    // caller must keep cell within the matrix.
    out->re = m->body->cells[2 * cell];
    out->im = m->body->cells[2 * cell + 1];
}

void disp_append_int(char *buf, int size, int *pos, int n) {
    // Room for the longest 32-bit number, "-2147483648", which has 11 characters.
    char digits[12];
    int len = val_format_int(n, digits, sizeof digits);
    disp_append_bytes(buf, size, pos, digits, len);
}

int disp_format_value(const Value *v, char *buf, int width, int most_digits) {
    // No width or no value gives an empty text, and buf isn't touched.
    if (width <= 0 || v == nullptr) return 0;
    DispFormat f = disp_current_format();
    int pos = 0;
    switch (v->kind) {
    case VK_REAL:
        // Only a plain real passes base mode 1; complex parts and unit numbers pass 0.
        return format_number(val_real(v)->x, buf, width, 1, f, most_digits);
    case VK_COMPLEX:
        return format_complex(val_complex(v), buf, width, f, most_digits);
    case VK_REAL_MATRIX:
    case VK_COMPLEX_MATRIX: {
        // Both matrix kinds share this text and differ in where the size is read and in the word
        // "Cpx": 2 rows and 3 columns give "[ 2x3 Matrix ]".
        const bool real = v->kind == VK_REAL_MATRIX;
        append_text(buf, width, &pos, "[ ");
        disp_append_int(buf, width, &pos, real ? val_real_matrix(v)->rows : val_complex_matrix(v)->rows);
        disp_append_char(buf, width, &pos, 'x');
        disp_append_int(buf, width, &pos, real ? val_real_matrix(v)->columns : val_complex_matrix(v)->columns);
        append_text(buf, width, &pos, real ? " Matrix ]" : " Cpx Matrix ]");
        return pos;
    }
    case VK_STRING:
    case VK_EQUATION:
        disp_append_quoted_value(buf, width, &pos, v);
        return pos;
    case VK_LIST:
        append_text(buf, width, &pos, "{ ");
        disp_append_int(buf, width, &pos, val_list(v)->count);
        append_text(buf, width, &pos, "-Elem List }");
        return pos;
    case VK_UNIT: {
        const UnitValue *u = val_unit(v);
        // The number is formatted into the room that is left, and the unit follows after "_"; if
        // the line is too long, the unit at its end is cut first.
        append_number(buf, width, &pos, u->x, 0, f, most_digits);
        disp_append_char(buf, width, &pos, '_');
        disp_append_bytes(buf, width, &pos, u->text, u->length);
        return pos;
    }
    case VK_DIR_REF: {
        // The id is written even if the directory no longer exists, so the reference can still be
        // told from others.
        int id = val_dir_ref(v)->dir;
        append_text(buf, width, &pos, "Dir[");
        disp_append_int(buf, width, &pos, id);
        append_text(buf, width, &pos, "] ");
        append_dir_name(buf, width, &pos, id);
        return pos;
    }
    case VK_PROGRAM_REF: {
        const ProgramRefValue *p = val_program_ref(v);
        append_text(buf, width, &pos, "Pgm[");
        disp_append_int(buf, width, &pos, p->dir);
        disp_append_char(buf, width, &pos, ':');
        disp_append_int(buf, width, &pos, p->program);
        append_text(buf, width, &pos, "] ");
        append_program_label(buf, width, &pos, p->dir, p->program);
        return pos;
    }
    case VK_VAR_REF: {
        const VarRefValue *r = val_var_ref(v);
        append_text(buf, width, &pos, "Var[");
        disp_append_int(buf, width, &pos, r->dir);
        append_text(buf, width, &pos, ":\"");
        disp_append_bytes(buf, width, &pos, r->name, r->length);
        append_text(buf, width, &pos, "\"]");
        // Unlike the other references, the name is held in the value itself, so it stays readable
        // and the warning is added after it.
        if (!var_exists(r->dir, r->name, r->length)) append_text(buf, width, &pos, " <Invalid>");
        return pos;
    }
    default:
        append_text(buf, width, &pos, "UnsuppVarType");
        return pos;
    }
}
