// The argument prompt and the pending command as text, and drawing them
// in as many rows as they need.
#include "display/disp_prompt.h"

#include <cstdio>

#include "core/command_table.h"
#include "core/key_commands.h"
#include "core/keys.h"
#include "core/program.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/menu_levels.h"
#include "equations/eqn_data.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "vornak_chars.h"
#include "display/disp_own.h"

namespace {


// Appends with a bound: the text is cut at the buffer's end.
struct Text {
    // Needs at least DISP_PROMPT_CAPACITY bytes. The text is counted by n and gets no terminator.
    char *buf;
    int n = 0;
    void put(char c) {
        // The one place that writes to buf; the other overloads come through here, so the bound
        // holds for them too. Characters past the capacity are dropped without notice.
        if (n < DISP_PROMPT_CAPACITY) buf[n++] = c;
    }
    void put(const char *s, int len) {
        for (int i = 0; i < len; i++) put(s[i]);
    }
    void put(const char *s) {
        while (*s) put(*s++);
    }
};

// Droppable letters of command names are shown as the letters they stand for.
void put_command_name(Text &t, int command) {
    const CommandEntry &e = command_table[command];
    for (int i = 0; i < e.name_length; i++) {
        unsigned char c = static_cast<unsigned char>(e.name[i]);
        // Codes from 138 up lose 128, so 193 becomes 65, the letter A. Codes 128 to 137 stay as
        // they are.
        t.put(static_cast<char>(c >= 138 ? c - 128 : c));
    }
}

void put_command_part(Text &t, int command) {
    if (command == CMD_SIMQ) {
        t.put("Number of Unknowns ");
    } else {
        put_command_name(t, command);
        // Separates the name from its argument. The pending command strips this blank again when
        // no argument follows.
        t.put(' ');
    }
}

void put_line_prefix(Text &t) {
    char digits[16];
    int line = prog_offset_to_line(prog_state().pos.offset);
    int n = std::snprintf(digits, sizeof digits, "%02d", line);
    t.put(digits, n);
    DirSlot slot;
    dir_slot_set(&slot, prog_state().pos.dir, prog_state().pos.program);
    // The mark after the number depends on where the program lives. The lock is looked up only for
    // a program in the current directory, so a locked one elsewhere shows the other-directory
    // mark.
    if (!dir_slot_in_current(slot)) t.put(static_cast<char>(CHAR_MARK_OTHER_DIR));
    else if (dir_program_is_locked(slot)) t.put(static_cast<char>(CHAR_MARK_LOCKED));
    else t.put(CHAR_LINE_MARK);
}

void put_label_ref(Text &t, const CommandArg &arg) {
    Directory *dir = dir_by_id(arg.target);
    const LabelEntry *label = dir == nullptr ? nullptr : prog_label_at(dir, arg.payload.num);
    // A directory or label that can no longer be found adds nothing to the text.
    if (label == nullptr) return;
    if (label->length == 0) {
        // A label without a name is an END; the last entry of the directory's label table is the
        // final one, ".END.".
        t.put(arg.payload.num == dir->label_count - 1 ? ".END." : "END");
        return;
    }
    t.put('"');
    t.put(label->name, label->length);
    t.put('"');
}

// The number with its digit count, leading zeros dropped but for the last
// two places.
void put_number(Text &t, int32_t value, int length) {
    // The width is held to 1..10, so even the lowest 32-bit number, 11 characters with its sign,
    // fits the 16 bytes. For example, 5 with length 3 is formatted as "005" and shown as "05",
    // while 5 with length 1 stays "5".
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%0*d", length < 1 ? 1 : length > 10 ? 10 : length,
                          static_cast<int>(value));
    int skip = 0;
    while (n - skip > 2 && digits[skip] == '0') skip++;
    t.put(digits + skip, n - skip);
}

void put_argument(Text &t, const CommandArg &arg) {
    // Indirect kinds differ from the direct ones only by this prefix and share their cases below.
    if (arg.kind == AK_IND_NUMBER || arg.kind == AK_IND_STACK || arg.kind == AK_IND_NAME) t.put("IND ");
    switch (arg.kind) {
    case AK_NONE: break;
    case AK_NUMBER:
    case AK_IND_NUMBER: put_number(t, arg.payload.num, arg.length); break;
    case AK_STACK:
    case AK_IND_STACK:
        t.put("ST ");
        t.put(arg.payload.letter);
        break;
    case AK_NAME:
    case AK_IND_NAME:
        t.put('"');
        // The length is held to the size of the name field, so no byte beyond it is read.
        t.put(arg.payload.text, arg.length < AK_NAME_CAPACITY ? arg.length : AK_NAME_CAPACITY);
        t.put('"');
        break;
    case AK_LABEL_REF: put_label_ref(t, arg); break;
    case AK_LONG_TEXT:
        t.put('"');
        if (arg.payload.long_text != nullptr) t.put(arg.payload.long_text, arg.length);
        t.put('"');
        break;
    case AK_EQUATION: {
        const int slot = arg.payload.num;
        const Directory *d = dir_equations_dir();
        // A slot outside the directory's program table gives no record, and the argument then
        // shows as an empty pair of quotes.
        const EqnRecord *r = slot >= 0 && slot < d->program_count ? d->programs[slot].equation : nullptr;
        const char quote = r != nullptr && r->compat_mode ? '`' : '\'';
        t.put(quote);
        if (r != nullptr && r->text != nullptr) t.put(r->text, r->text_length);
        t.put(quote);
        break;
    }
    default: t.put(arg.payload.letter); break;
    }
}

// Rows of C characters; a text longer than the rows keeps its end.
int draw_rows(const char *text, int n, int first_or_bottom, bool top_aligned, int max_rows) {
    int c = disp_screen_own().cols;
    if (max_rows < 1 || c < 1) return 0;
    char cut[DISP_PROMPT_CAPACITY];
    // On 2 rows of 22 there are 44 cells, so a text of 50 becomes the ellipsis and its last 43
    // characters. The end matters most, as the typing goes on there. The cut copy is shorter than
    // the text, which is itself at most DISP_PROMPT_CAPACITY, so it fits.
    if (n > max_rows * c) {
        int keep = max_rows * c - 1;
        cut[0] = CHAR_ELLIPSIS;
        for (int i = 0; i < keep; i++) cut[1 + i] = text[n - keep + i];
        text = cut;
        n = keep + 1;
    }
    // An empty text still takes one row, which is cleared.
    int rows = n == 0 ? 1 : (n + c - 1) / c;
    // Bottom-aligned text grows upwards: two rows ending on row 7 start on row 6.
    int first = top_aligned ? 0 : first_or_bottom - rows + 1;
    for (int r = 0; r < rows; r++) {
        int from = r * c, len = n - from < c ? n - from : c;
        disp_clear_row(first + r);
        if (len > 0) disp_draw_text(0, first + r, text + from, len);
    }
    return rows;
}

}  // namespace

int disp_format_pending_assign(char *buffer) {
    Text t{buffer};
    int k = arg_entry().command;
    if (!command_is_valid(k)) return 0;
    // While a program is being edited, a command not flagged immediate is shown as the step of the
    // line it belongs to.
    if (flag_is_set(FLAG_PROGRAM_MODE) && !(command_table[k].flags & CMD_IMMEDIATE)) put_line_prefix(t);
    if (k == CMD_ASSIGN_KEY) {
        t.put("ASSIGN \"");
        t.put(key_pending().arg.payload.text, key_pending().arg.length < AK_NAME_CAPACITY ? key_pending().arg.length : AK_NAME_CAPACITY);
        t.put("\" TO _");
        return t.n;
    }
    if (arg_entry().type == ARG_KEY_PICK) {
        t.put("KEY _");
        return t.n;
    }
    put_command_part(t, k);
    if (arg_entry().ind) t.put("IND ");
    // The quote stays open and the underscore marks where the next character goes.
    if (arg_entry().name_mode) {
        t.put('"');
        t.put(arg_entry().text, arg_entry().length);
        t.put('_');
        return t.n;
    }
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%0*d", arg_entry().length < 1 ? 1 : arg_entry().length,
                          arg_entry().number);
    // With nothing typed yet, the formatted "0" is not shown. Typed digits keep their leading
    // zeros: number 5 with 2 digits typed of 3 reads "05_".
    if (arg_entry().length > 0) t.put(digits, n);
    for (int i = arg_entry().length; i < arg_entry().max_digits; i++) t.put('_');
    return t.n;
}

int disp_format_pending_command(char *buffer) {
    Text t{buffer};
    int p = key_pending().command;
    if (!command_is_valid(p)) return 0;
    int s = catalog_get_section();
    // For these commands the argument stands alone, without the command's name.
    bool no_name = p == CMD_EQN_TO_ALPHA || p == CMD_EQN_PUSH ||
                   (p == CMD_XEQ && key_pending().xeq_from_catalog && menu_top_id() == MENUID_CATALOG &&
                    (s == CATSECT_PGM || s == CATSECT_PGM_ARG));
    // The 18 assignment commands follow one another, one for each key. The fifth, CMD_ASSIGN_FIRST
    // + 4, ends in " TO 05".
    bool assign = p >= CMD_ASSIGN_FIRST && p < CMD_ASSIGN_FIRST + 18;
    if (assign) t.put("ASSIGN ");
    else if (!no_name) put_command_part(t, p);
    if (command_table[p].arg_type != ARG_NONE || assign) put_argument(t, key_pending().arg);
    if (assign) {
        char key[8];
        int n = std::snprintf(key, sizeof key, " TO %02d", p - CMD_ASSIGN_FIRST + 1);
        t.put(key, n);
    }
    while (t.n > 0 && t.buf[t.n - 1] == ' ') t.n--;
    return t.n;
}

int disp_draw_assign_prompt(int bottom_row, int max_rows) {
    char text[DISP_PROMPT_CAPACITY];
    int n = disp_format_pending_assign(text);
    return draw_rows(text, n, bottom_row, false, max_rows);
}

int disp_draw_pending_command(int bottom_row, int max_rows) {
    if (!command_is_valid(key_pending().command)) return 0;
    char text[DISP_PROMPT_CAPACITY];
    int n = disp_format_pending_command(text);
    // Row 0 doubles as the request for top alignment, so the text then grows downwards instead of
    // off the top.
    return draw_rows(text, n, bottom_row, bottom_row == 0, max_rows);
}
