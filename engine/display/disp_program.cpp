// Map: the text of a line (typed entry, prompt, or decoded step); where the
// current line goes so that the screen is filled; drawing the rows.
#include "display/disp_program.h"

#include "core/entry.h"
#include "core/keys.h"
#include "core/program.h"
#include "display/disp_bitmap.h"
#include "display/disp_prompt.h"
#include "display/disp_toggles.h"
#include "display/menus.h"
#include "display/program_text.h"
#include "display/value_text.h"
#include "numbers/mem.h"
#include "display/disp_own.h"

namespace {

constexpr int LINE_ROOM = 100;
// The line buffer: the text of a step, or the whole prompt of argument entry.
constexpr int LINE_BUFFER = DISP_PROMPT_CAPACITY > LINE_ROOM ? DISP_PROMPT_CAPACITY : LINE_ROOM;

bool entry_in_progress() { return arg_entry().active || number_entry().mode != 0 || key_flags().alpha_entry_active; }

// The text of line n (buf holds LINE_BUFFER bytes); current: it is the
// line of the program counter.
// Returns the length; *heap a block to free (a long line that got no block
// comes back cut to LINE_ROOM).
int line_text(int n, bool current, bool below, char *buf, char **heap) {
    *heap = nullptr;
    int pos = 0;
    if (current && arg_entry().active) {
        // The prompt of the command being entered, with its line number.
        return disp_format_pending_assign(buf);
    }
    if (current && number_entry().mode != 0) {
        if (n < 10) disp_append_char(buf, LINE_ROOM, &pos, '0');
        disp_append_int(buf, LINE_ROOM, &pos, n);
        disp_append_char(buf, LINE_ROOM, &pos, static_cast<char>(CHAR_LINE_MARK));
        disp_append_bytes(buf, LINE_ROOM, &pos, number_entry().buffer, number_entry().length);
        disp_append_char(buf, LINE_ROOM, &pos, '_');
        return pos;
    }
    int command = -1;
    CommandArg arg;
    const char *number_text = nullptr;
    if (n > 0) {
        int step_line = below && entry_in_progress() ? n - 1 : n;
        int offset = prog_line_to_offset(step_line);
        prog_fetch_step(&offset, &command, &arg, false, &number_text);
    }
    return disp_format_prgm_line(buf, LINE_ROOM, n, current ? PRGM_MARK_CURRENT : PRGM_MARK_BLANK,
                                 command, &arg, number_text, true, heap);
}

}  // namespace

int disp_draw_prgm_line(int relative, int first_row, int bottom_rows) {
    const int R = disp_screen_own().rows;
    const int C = disp_screen_own().cols;
    bool show = relative == PRGM_LINE_SHOW;
    bool current = show || relative == 0;
    ProgramEntry *p = prog_current();
    int c = prog_offset_to_line(prog_state().pos.offset);
    // The sentinel stands for the current line: no sum that could overflow.
    int n = show ? c : c + relative;
    int row = show ? 0 : first_row + disp_screen_own().prgm_row + relative;
    if (relative > 0 && !show) row += disp_screen_own().prgm_current_rows - 1;
    int last = prog_offset_to_line(p != nullptr ? p->code_length : 0);
    if (entry_in_progress()) last++;
    if (!current && (n < 0 || n > last)) {
        disp_clear_row(row);
        return 1;
    }
    char buf[LINE_BUFFER];
    char *heap = nullptr;
    int length = p != nullptr ? line_text(n, current, relative > 0 && !show, buf, &heap) : 0;
    char *text = heap != nullptr ? heap : buf;
    int allowed = show ? R : (current ? R - first_row - bottom_rows : 1);
    if (allowed < 1) allowed = 1;
    if (length > allowed * C) {
        length = allowed * C;
        text[length - 1] = static_cast<char>(CHAR_ELLIPSIS);
    }
    int rows = (length + C - 1) / C;
    if (rows < 1) rows = 1;
    if (current && !show) {
        int move = row + rows + bottom_rows - R;
        if (move > 0) {
            row -= move;
            disp_screen_own().prgm_row -= move;
        }
        move = -(row + rows + bottom_rows - R + last - n);
        if (move > 0) {
            row += move;
            disp_screen_own().prgm_row += move;
        }
        move = row - (n + first_row);
        if (move > 0) {
            row -= move;
            disp_screen_own().prgm_row -= move;
        }
    }
    if (relative == 0) disp_screen_own().prgm_current_rows = rows;
    for (int r = 0; r < rows; r++) {
        disp_clear_row(row + r);
        int start = r * C;
        int k = length - start < C ? length - start : C;
        disp_draw_text(0, row + r, text + start, k);
    }
    mem_free(heap);
    return rows;
}

void disp_move_prgm_row(int delta) {
    disp_screen_own().prgm_row += delta;
    if (disp_screen_own().prgm_row < 0) {
        disp_screen_own().prgm_row = 0;
        return;
    }
    int rows = disp_screen_own().rows;
    if (disp_modes_own().header_on && disp_screen_own().rows >= 4) rows--;
    if (menu_top_id() != MENUID_NONE) rows--;
    if (disp_screen_own().prgm_row >= rows) disp_screen_own().prgm_row = rows - 1;
}

void disp_set_prgm_row(int row) { disp_screen_own().prgm_row = row; }
