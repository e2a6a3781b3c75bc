// Map: argument texts; disp_format_step; the line prefix and header line;
// disp_format_prgm_line with its long-line blocks; clipboard program text.
#include "display/program_text.h"
#include "core/command_numbers.h"

#include <cstring>

#include "core/command_table.h"
#include "core/eng.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/rawprog.h"
#include "display/cliptext.h"
#include "display/disp_append.h"
#include "display/value_text.h"
#include "equations/eqn_data.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/real_format.h"
#include "vornak_engine.h"

namespace {

// Size of one copied line, and also the number of characters converted to UTF-8 at a time.
constexpr int LINE_BUFFER = 100;

void put(char *buf, int size, int *pos, const char *text) {
    disp_append_bytes(buf, size, pos, text, static_cast<int>(std::strlen(text)));
}

// n with leading zeros to `width` digits.
void put_padded(char *buf, int size, int *pos, int n, int width) {
    // Counts the digits of n first, then writes the missing zeros: 5 at width 2 gives "05", 123
    // gets none. A negative n is written without padding.
    if (n >= 0) {
        int digits = 1;
        for (int k = n; k >= 10; k /= 10) digits++;
        for (; digits < width; digits++) disp_append_char(buf, size, pos, '0');
    }
    disp_append_int(buf, size, pos, n);
}

// The equation a directory-1 slot holds, or none.
const EqnRecord *equation_of_slot(int slot) {
    // The slot number comes from a stored step and may lie outside the directory, so it is checked
    // first; put_equation then writes nothing for none.
    if (slot < 0 || slot >= dir_equations_dir()->program_count) return nullptr;
    return dir_equations_dir()->programs[slot].equation;
}

void put_equation(char *buf, int size, int *pos, const EqnRecord *e) {
    if (e == nullptr) return;
    char quote = e->compat_mode ? '`' : '\'';
    disp_append_char(buf, size, pos, quote);
    disp_append_bytes(buf, size, pos, e->text, e->text_length);
    disp_append_char(buf, size, pos, quote);
}

void put_quoted(char *buf, int size, int *pos, const char *text, int length) {
    disp_append_char(buf, size, pos, '"');
    disp_append_bytes(buf, size, pos, text, length);
    disp_append_char(buf, size, pos, '"');
}

const char *arg_text(const CommandArg *a) {
    // The kind decides which payload member holds the characters; the length is in a->length for
    // both.
    return a->kind == AK_LONG_TEXT ? a->payload.long_text : a->payload.text;
}

// A label picked from a catalogue: its name, or END / ".END." for the
// directory's last label entry.
void put_label_ref(char *buf, int size, int *pos, const CommandArg *a) {
    // target is the id of the directory and payload.num the index in its label table. If either
    // can't be found, the line simply gets no argument text.
    Directory *d = dir_by_id(a->target);
    LabelEntry *l = d != nullptr ? prog_label_at(d, a->payload.num) : nullptr;
    if (l == nullptr) return;
    if (l->length > 0) {
        put_quoted(buf, size, pos, l->name, l->length);
    } else {
        put(buf, size, pos, a->payload.num == d->label_count - 1 ? ".END." : "END");
    }
}

void put_argument(char *buf, int size, int *pos, const CommandEntry &e, const CommandArg *a) {
    switch (a->kind) {
    case AK_NUMBER:
        // A small count keeps its single digit, "3", where other numbers read "03".
        put_padded(buf, size, pos, a->payload.num, e.arg_type == ARG_SMALL_COUNT ? 1 : 2);
        break;
    case AK_IND_NUMBER:
        put(buf, size, pos, "IND ");
        put_padded(buf, size, pos, a->payload.num, 2);
        break;
    case AK_IND_STACK:
        // Falls through to the plain stack form, so the indirect one reads "IND ST X".
        put(buf, size, pos, "IND ");
        [[fallthrough]];
    case AK_STACK:
        put(buf, size, pos, "ST ");
        disp_append_char(buf, size, pos, a->payload.letter);
        break;
    case AK_IND_NAME:
        put(buf, size, pos, "IND ");
        [[fallthrough]];
    case AK_NAME:
        put_quoted(buf, size, pos, a->payload.text, a->length);
        break;
    case AK_LOCAL_LABEL:
        disp_append_char(buf, size, pos, a->payload.letter);
        break;
    case AK_LABEL_REF:
        put_label_ref(buf, size, pos, a);
        break;
    case AK_LONG_TEXT:
        put_quoted(buf, size, pos, a->payload.long_text, a->length);
        break;
    case AK_EQUATION:
        put_equation(buf, size, pos, equation_of_slot(a->payload.num));
        break;
    default:
        break;
    }
}

bool is_number_line(int command, const CommandArg *arg) {
    // N+U counts as a number line only when its unit is a long text; with another argument kind it
    // is written by disp_format_step.
    return command == CMD_NUMBER || (command == CMD_N_PLUS_U && arg->kind == AK_LONG_TEXT);
}

// The digits of a number step that keeps no typed text: every significant
// digit, the radix mark by flag 28.
int number_step_text(const CalcReal &x, char *out, int size) {
    return real_format(x, out, size, 0, 0, FMT_ALL, false, 34, nullptr);
}

// The text a number line shows after its prefix: the number, and "_" and
// the unit for N+U.
void put_number_line(char *buf, int size, int *pos, int command, const CommandArg *arg,
                     const char *number_text) {
    if (number_text != nullptr) {
        put(buf, size, pos, number_text);
    } else {
        char digits[60];
        // number_step_text fills digits while the arguments are evaluated, so the characters are
        // there before disp_append_bytes starts to read them.
        disp_append_bytes(buf, size, pos, digits, number_step_text(arg->number, digits, sizeof digits));
    }
    if (command == CMD_N_PLUS_U) {
        disp_append_char(buf, size, pos, '_');
        disp_append_bytes(buf, size, pos, arg->payload.long_text, arg->length);
    }
}

int number_line_length(int command, const CommandArg *arg, const char *number_text) {
    // Measures by writing into a scratch buffer. The unit may be longer than the buffer, so it is
    // left out of the writing and its length added afterwards: "12.5" with a unit of 300
    // characters gives 5 for the number and "_", and 305 in all.
    char scratch[LINE_BUFFER * 2];
    int pos = 0;
    // A copy, because the length is set to zero below and the caller still needs the real one.
    CommandArg shown = *arg;
    if (command == CMD_N_PLUS_U) shown.length = 0;
    put_number_line(scratch, sizeof scratch, &pos, command, &shown, number_text);
    return pos + (command == CMD_N_PLUS_U ? arg->length : 0);
}

// "nn" and the mark.
void put_prefix(char *buf, int size, int *pos, int line, int mark) {
    // A negative line means no number, and then no mark either.
    if (line < 0) return;
    put_padded(buf, size, pos, line, 2);
    char m = ' ';
    if (mark == PRGM_MARK_LABEL) {
        m = static_cast<char>(CHAR_LINE_MARK);
    } else if (mark == PRGM_MARK_CURRENT) {
        // The directory is compared before the lock is looked at, so a locked program outside the
        // current directory shows the other-directory mark.
        DirSlot slot{prog_state().pos.dir, prog_state().pos.program};
        if (dir_current() == nullptr || prog_state().pos.dir != dir_current()->id)
            m = static_cast<char>(CHAR_MARK_OTHER_DIR);
        else if (dir_program_is_locked(slot))
            m = static_cast<char>(CHAR_MARK_LOCKED);
        else
            m = static_cast<char>(CHAR_LINE_MARK);
    }
    disp_append_char(buf, size, pos, m);
}

// The raw size with the program's own directory current, as the raw coder
// counts in the current directory.
int program_raw_size() {
    Directory *saved = dir_current();
    Directory *own = dir_by_id(prog_state().pos.dir);
    // Leaves before the current directory is changed, so there is nothing to put back on this
    // path.
    if (own == nullptr || prog_state().pos.program < 0) return 0;
    dir_set_current(own);
    int n = rawprog_program_size(prog_state().pos.program);
    // The current directory is shared by the whole engine; without this, formatting a header line
    // would move the user to another directory.
    dir_set_current(saved);
    return n;
}

bool is_last_program() {
    Directory *own = dir_by_id(prog_state().pos.dir);
    return own != nullptr && prog_state().pos.program == own->program_count - 1;
}

// The whole line in a new block of exactly `length` bytes.
int line_in_block(int length, int line, int mark, int command, const CommandArg *arg,
                  const char *number_text, char **heap) {
    // On failure *heap is left as it was and -1 returned, and the caller then writes the cut line
    // into its own buffer. On success the block belongs to whoever receives *heap.
    char *block = static_cast<char *>(mem_alloc(static_cast<size_t>(length)));
    if (block == nullptr) return -1;
    int pos = 0;
    // The block starts empty, so the prefix is written again although the caller's buffer already
    // has it; `length` must include it.
    put_prefix(block, length, &pos, line, mark);
    if (is_number_line(command, arg))
        put_number_line(block, length, &pos, command, arg, number_text);
    else
        pos += disp_format_step(block + pos, length - pos, command, arg);
    *heap = block;
    return pos;
}

}  // namespace

// Writes an XROM form, an embedded equation, or a name with its argument, in that order of choice.
// An invalid command or a size of zero or less gives 0 and leaves buf alone. arg is read without a
// test, so a caller with no argument passes an empty CommandArg, as print_trace_command does.
int disp_format_step(char *buf, int size, int command, const CommandArg *arg) {
    if (size <= 0 || !command_is_valid(command)) return 0;
    int pos = 0;
    const CommandEntry &e = command_table[command];
    bool xrom = command == CMD_XROM;
    int code = 0;
    // Hidden commands with a first opcode byte from A0 to A7 are shown by their XROM numbers. The
    // low 11 bits hold both: bytes A2 4B give 0x24B = 587, and 587 / 64 = 9 with 11 left over, so
    // the text is "XROM 09,11".
    if ((e.flags & CMD_HIDDEN) != 0 && e.opcode[0] >= 0xA0 && e.opcode[0] <= 0xA7) {
        xrom = true;
        code = ((e.opcode[0] << 8) | e.opcode[1]) & 0x7FF;
    } else if (xrom) {
        if (arg->kind != AK_NUMBER) {
            static const char hex[] = "0123456789abcdef";
            put(buf, size, &pos, "XROM 0x");
            // Read as unsigned, or a byte above 127 could give a negative index into hex. Each
            // byte becomes two digits, 0x3F reading "3f".
            const unsigned char *b = reinterpret_cast<const unsigned char *>(arg_text(arg));
            for (int i = 0; i < arg->length; i++) {
                disp_append_char(buf, size, &pos, hex[b[i] >> 4]);
                disp_append_char(buf, size, &pos, hex[b[i] & 15]);
            }
            return pos;
        }
        code = arg->payload.num;
    }
    if (xrom) {
        put(buf, size, &pos, "XROM ");
        put_padded(buf, size, &pos, (code / 64) % 32, 2);
        disp_append_char(buf, size, &pos, ',');
        put_padded(buf, size, &pos, code % 64, 2);
        return pos;
    }
    // The ASSIGN commands are a run of consecutive numbers, one for each target key, so the key is
    // found from the command number and not from the argument: CMD_ASSIGN_FIRST ends in " TO 01".
    bool assign = command >= CMD_ASSIGN_FIRST && command <= CMD_ASSIGN_LAST;
    if (assign) {
        put(buf, size, &pos, "ASSIGN ");
    } else {
        for (int i = 0; i < e.name_length; i++) {
            unsigned char c = static_cast<unsigned char>(e.name[i]);
            // Codes from 139 up lose their top bit, so 193 is written as 65, "A". Lower codes,
            // among them the special characters from 128 to 138, pass unchanged.
            disp_append_char(buf, size, &pos, static_cast<char>(c >= 139 ? c & 0x7F : c));
        }
    }
    if (command == CMD_EMBEDDED_EQN) {
        // Both argument kinds carry the slot in payload.num; the indirect kind only adds "EVAL "
        // in front.
        if (arg->kind == AK_IND_NUMBER) put(buf, size, &pos, "EVAL ");
        put_equation(buf, size, &pos, equation_of_slot(arg->payload.num));
        return pos;
    }
    if (e.arg_type != ARG_NONE) {
        // The space is written only when text follows: put_argument writes nothing for AK_NONE or
        // AK_LITERAL.
        if (e.name_length > 0 && arg->kind != AK_NONE && arg->kind != AK_LITERAL)
            disp_append_char(buf, size, &pos, ' ');
        put_argument(buf, size, &pos, e, arg);
    }
    if (assign) {
        put(buf, size, &pos, " TO ");
        put_padded(buf, size, &pos, command - CMD_ASSIGN_FIRST + 1, 2);
    }
    return pos;
}

int disp_format_prgm_line(char *buf, int size, int line, int mark, int command,
                          const CommandArg *arg, const char *number_text, bool end_dotted,
                          char **heap) {
    // Set before the first return, so the caller can look at *heap however the line was made.
    if (heap != nullptr) *heap = nullptr;
    if (size <= 0) return 0;
    int pos = 0;
    put_prefix(buf, size, &pos, line, mark);
    if (line == 0) {
        put(buf, size, &pos, "{ ");
        disp_append_int(buf, size, &pos, program_raw_size());
        put(buf, size, &pos, "-Byte Prgm }");
        return pos;
    }
    // While ALPHA is being typed into the program, the typed text stands in for the stored step,
    // and a "_" cursor takes the place of the closing quote. Lines with the blank mark skip this
    // and show the stored step.
    if (mark != PRGM_MARK_BLANK && eng_alpha_menu_active() && key_flags().alpha_entry_active) {
        const char *t = prgm_text_line().text;
        int n = prgm_text_line().length;
        // The append character is stored as the first character of the text but is shown before
        // the opening quote, so it is written first and then skipped.
        if (n > 0 && static_cast<unsigned char>(t[0]) == CHAR_APPEND) {
            disp_append_char(buf, size, &pos, static_cast<char>(CHAR_APPEND));
            t++;
            n--;
        }
        disp_append_char(buf, size, &pos, '"');
        disp_append_bytes(buf, size, &pos, t, n);
        disp_append_char(buf, size, &pos, '_');
        return pos;
    }
    if (end_dotted && command == CMD_END && is_last_program()) {
        put(buf, size, &pos, ".END.");
        return pos;
    }
    if (is_number_line(command, arg)) {
        // pos already counts the prefix, so whole is the length of the complete line. Only N+U,
        // whose unit can be long, is given a block; if that fails, the line is cut in buf.
        int whole = pos + number_line_length(command, arg, number_text);
        if (whole > size && heap != nullptr && command == CMD_N_PLUS_U) {
            int n = line_in_block(whole, line, mark, command, arg, number_text, heap);
            if (n >= 0) return n;
        }
        put_number_line(buf, size, &pos, command, arg, number_text);
        return pos;
    }
    if (command == CMD_STRING) {
        const char *t = arg_text(arg);
        int n = arg->length;
        if (n > 0 && static_cast<unsigned char>(t[0]) == CHAR_APPEND) {
            disp_append_char(buf, size, &pos, static_cast<char>(CHAR_APPEND));
            t++;
            n--;
        }
        put_quoted(buf, size, &pos, t, n);
        return pos;
    }
    if (heap != nullptr) {
        int whole = 0;
        if (command == CMD_XSTR && arg->kind == AK_LONG_TEXT) {
            whole = pos + arg->length + 7;
        } else if (command == CMD_EMBEDDED_EQN) {
            const EqnRecord *e = equation_of_slot(arg->payload.num);
            // The two quotes take 2 characters, and "EVAL " 5 more. After the prefix "05 ", a text
            // of 96 needs 3 + 96 + 2 = 101 and no longer fits in a buffer of 100. With no equation
            // whole stays 0 and no block is made.
            if (e != nullptr) whole = pos + e->text_length + (arg->kind == AK_NUMBER ? 2 : 7);
        }
        if (whole > size) {
            int n = line_in_block(whole, line, mark, command, arg, number_text, heap);
            if (n >= 0) return n;
        }
    }
    return pos + disp_format_step(buf + pos, size - pos, command, arg);
}

void disp_append_program_text(ClipText *clip) {
    ProgramEntry *p = prog_current();
    if (p == nullptr) return;
    int offset = 0;
    for (int line = 0;; line++) {
        int command = -1;
        CommandArg arg;
        const char *number_text = nullptr;
        if (line > 0) {
            // Ends the copy when the code runs out; usually the END step has left the loop before.
            if (offset >= p->code_length) break;
            prog_fetch_step(&offset, &command, &arg, false, &number_text);
        }
        char buf[LINE_BUFFER];
        char *heap = nullptr;
        int mark = command == CMD_LBL ? PRGM_MARK_LABEL : PRGM_MARK_BLANK;
        int n = disp_format_prgm_line(buf, LINE_BUFFER, line, mark, command, &arg, number_text,
                                      false, &heap);
        char *text = heap != nullptr ? heap : buf;
        for (int i = 0; i < n; i++)
            if (text[i] == '\n') text[i] = static_cast<char>(138);
        char utf8[LINE_BUFFER * 5];
        // Converts in pieces so that utf8 can stay a fixed size, with five bytes for each
        // character. A line of 250 characters goes in pieces of 100, 100 and 50.
        for (int i = 0; i < n; i += LINE_BUFFER) {
            int k = n - i < LINE_BUFFER ? n - i : LINE_BUFFER;
            disp_append_cliptext(clip, utf8, host_chars_to_utf8(utf8, text + i, k));
        }
        // text may point into this block, so it is given back only after the last piece is copied.
        mem_free(heap);
        disp_append_cliptext(clip, "\r\n", 2);
        if (command == CMD_END) break;
    }
}
