/*
 * Builds the header row as two pieces of small text sharing one width. The right-hand indicators
 * are gathered first in one buffer, each group separated by a blank from what is already there,
 * and drawn; the width they took is then withheld from the directory path. Everything is read
 * afresh from the flags, menu levels, variables and current directory at each draw, so nothing is
 * kept between calls. The finance status has its own formatter, which writes into the unused end
 * of the same buffer.
 */
#include "display/disp_header.h"

#include <cstring>

#include "display/disp_append.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "display/menus.h"
#include "display/value_text.h"
#include "numbers/base.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/real_format.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "display/disp_own.h"

namespace {

constexpr int RIGHT_TEXT_SIZE = 50;
constexpr int PATH_TEXT_SIZE = 8 * 64;  // deep paths are cut anyway when drawn

void append_text(char *buf, int size, int *pos, const char *text) {
    disp_append_bytes(buf, size, pos, text, static_cast<int>(std::strlen(text)));
}

// Puts a blank between groups but none in front of the first, so the right-hand text never starts
// with one.
void append_blank_unless_empty(char *buf, int size, int *pos) {
    if (*pos > 0) disp_append_char(buf, size, pos, ' ');
}

// "{ HOME A B }", or "INTERNAL ERROR" when a directory is not among its
// parent's subdirectories.  Walks up from the current directory, so the
// names are collected innermost first and written in reverse.
int format_path(char *buf, int size) {
    const Directory *chain[64];
    int depth = 0;
    // Ends at the directory without a parent, which is not stored: the literal HOME stands for it.
    for (const Directory *d = dir_current(); d != nullptr && d->parent != nullptr; d = d->parent) {
        // Guards the 64 slots of chain. On a deeper path the 64 innermost names are kept and the
        // outer ones are left out.
        if (depth == 64) break;
        chain[depth++] = d;
    }
    int pos = 0;
    append_text(buf, size, &pos, "{ HOME ");
    for (int i = depth - 1; i >= 0; i--) {
        const Directory *d = chain[i];
        const SubdirEntry *found = nullptr;
        for (int j = 0; j < d->parent->subdir_count; j++)
            if (d->parent->subdirs[j].child == d) found = &d->parent->subdirs[j];
        if (found == nullptr) {
            // Starts the buffer over, so the message replaces the part of the path already
            // written.
            pos = 0;
            append_text(buf, size, &pos, "INTERNAL ERROR");
            return pos;
        }
        disp_append_bytes(buf, size, &pos, found->name, found->length);
        disp_append_char(buf, size, &pos, ' ');
    }
    disp_append_char(buf, size, &pos, '}');
    return pos;
}

}  // namespace

// A missing variable, or one that is not a real, reads N/A. BEGIN counts only as exactly 0 (END)
// or 1 (BEGIN); a value such as 2 also gives N/A.
int disp_format_tvm_status(char *buf, int size) {
    int pos = 0;
    append_text(buf, size, &pos, "P/YR: ");
    Value *p = var_find("P/YR", 4, nullptr);
    if (p != nullptr && p->kind == VK_REAL) {
        char t[50];
        int n = real_format(val_real(p)->x, t, sizeof t, 0, 0, FMT_ALL,
                            flag_is_set(FLAG_GROUPING), 12, nullptr);
        disp_append_bytes(buf, size, &pos, t, n);
    } else {
        append_text(buf, size, &pos, "N/A");
    }
    disp_append_char(buf, size, &pos, ' ');
    Value *b = var_find("BEGIN", 5, nullptr);
    const char *mode = "N/A";
    if (b != nullptr && b->kind == VK_REAL) {
        const CalcReal &x = val_real(b)->x;
        if (x == real_from_int(0))
            mode = "END";
        else if (x == real_from_int(1))
            mode = "BEGIN";
    }
    append_text(buf, size, &pos, mode);
    return pos;
}

bool disp_draw_header() {
    if (!disp_modes_own().header_on || disp_screen_own().rows < 4) return false;
    disp_clear_row(0);
    // Drawn after the row is cleared, which would otherwise wipe the line.
    disp_fill_rect(0, 6, disp_screen_own().width, 1, true);

    char right[RIGHT_TEXT_SIZE];
    int n = 0;
    if (disp_modes_own().header_flags_on) {
        // The numbers run together in ascending order: flags 1, 3 and 10 set give "1310".
        for (int f = 0; f <= 10; f++)
            if (flag_is_set(f)) disp_append_int(right, sizeof right, &n, f);
    }
    if (disp_modes_own().header_polar_on && flag_is_set(FLAG_POLAR)) {
        append_blank_unless_empty(right, sizeof right, &n);
        disp_append_char(right, sizeof right, &n, static_cast<char>(CHAR_ANGLE));
    }
    int app = menu_state().levels[MENU_LEVEL_APP];
    if ((app >= MENUID_BASE && app <= MENUID_BASE_LOGIC) || menu_state().levels[MENU_LEVEL_MAIN] == 26) {
        append_blank_unless_empty(right, sizeof right, &n);
        append_text(right, sizeof right, &n, "WS: ");
        disp_append_int(right, sizeof right, &n, base_state().word_size);
        disp_append_char(right, sizeof right, &n, ' ');
        disp_append_char(right, sizeof right, &n, flag_is_set(FLAG_SIGNED) ? 'S' : 'U');
        if (flag_is_set(FLAG_WRAP)) append_text(right, sizeof right, &n, " WRAP");
    } else if (app >= MENUID_TVM_APP1 && app <= MENUID_TVM_TABLE) {
        append_blank_unless_empty(right, sizeof right, &n);
        // The formatter counts from 0 in the buffer it is given, so it gets only the free tail,
        // and its length is added to n.
        n += disp_format_tvm_status(right + n, RIGHT_TEXT_SIZE - n);
    }
    int w = 0;
    // The extra 2 keeps a gap before the path. With no indicators w stays 0 and the path may use
    // the whole width.
    if (n > 0) w = disp_draw_small_text(0, -2, right, n, disp_screen_own().width, true, false, false) + 2;

    char path[PATH_TEXT_SIZE];
    int len = format_path(path, sizeof path);
    disp_draw_small_text(0, -2, path, len, disp_screen_own().width - w, false, true, false);
    return true;
}
