// Raw program code in: the reader's two byte tables, argument bytes, opcode
// pairs, long forms and number texts.
//
// Map of this file:
//   the tables
//   argument bytes and opcode pairs
//   long forms
//   number texts
#include "core/command_numbers.h"
#include <cstring>
#include <initializer_list>

#include "core/command_table.h"
#include "core/program.h"
#include "core/rawprog.h"
#include "numbers/mem.h"
#include "memory/variables.h"

#include "core/rawprog_tables.h"

// ---- the tables ------------------------------------------------------------------------
namespace {

// Command numbers the decoder gives a meaning (keep in step with command_table).

RawTables tables;
bool tables_ready = false;

void build_tables() {
    RawTables &t = tables;
    for (int i = 0; i < 256; i++) {
        t.first[i] = RawFirst{RAW_FIRST_SPECIAL, -1};
        t.second[i] = RawSecond{-1, false, -1, RAW_SECOND_NONE};
    }
    for (int i = 0; i < 8 * 256; i++) t.pair[i] = -1;

    // First-byte table: the one-byte opcodes, then the number ranges.
    for (int c = 0; c < CMD_COUNT; c++) {
        const CommandEntry &e = command_table[c];
        if (e.opcode[0] == 0 && e.opcode[1] != 0)
            t.first[e.opcode[1]] = RawFirst{e.arg_type == ARG_NONE ? RAW_FIRST_PLAIN : RAW_FIRST_ARG,
                                            static_cast<int16_t>(c)};
    }
    for (int b = 0x01; b <= 0x0F; b++) t.first[b] = RawFirst{RAW_FIRST_NUMBER, CMD_LBL};
    for (int b = 0x20; b <= 0x2F; b++) t.first[b] = RawFirst{RAW_FIRST_NUMBER, CMD_RCL};
    for (int b = 0x30; b <= 0x3F; b++) t.first[b] = RawFirst{RAW_FIRST_NUMBER, CMD_STO};
    auto special = [&](int lo, int hi) {
        for (int b = lo; b <= hi; b++) t.first[b] = RawFirst{RAW_FIRST_SPECIAL, -1};
    };
    special(0x00, 0x00);
    special(0x10, 0x1F);
    special(0xA0, 0xA7);
    special(0xAE, 0xCD);   // AE is XEQ's opcode, handled as GTO/XEQ IND
    special(0xD0, 0xEF);
    special(0xF1, 0xFF);
    t.first[0xF0] = RawFirst{RAW_FIRST_PLAIN, CMD_NOP};

    // Second-byte table.  A byte may be claimed by a name form (string
    // opcode s, IND name s + 8) and by an argument-byte form (F2 opcodes):
    // both are kept and the prefix length picks one.  Where two name forms
    // claim a byte, the first in table order wins, except 3C: RAISE IND
    // "name" can be typed, GSTO IND "name" only pasted.
    for (int c = 0; c < CMD_COUNT; c++) {
        const CommandEntry &e = command_table[c];
        const int s = e.string_opcode;
        if (s == 0) continue;
        if (t.second[s].name_command < 0) t.second[s].name_command = static_cast<int16_t>(c);
        if (s + 8 < 256 && t.second[s + 8].name_command < 0) {
            t.second[s + 8].name_command = static_cast<int16_t>(c);
            t.second[s + 8].name_ind = true;
        }
    }
    t.second[0x3C].name_command = CMD_RAISE;
    for (int c = 0; c < CMD_COUNT; c++) {
        const CommandEntry &e = command_table[c];
        if (e.opcode[0] == 0xF2 && t.second[e.opcode[1]].arg_command < 0)
            t.second[e.opcode[1]].arg_command = static_cast<int16_t>(c);
    }
    t.second[0xEE].arg_command = CMD_INPUT;
    for (int b : {0x32, 0x33, 0x76, 0x7E, 0xA7, 0xC0, 0xC2, 0xC3, 0xCA, 0xCB, 0xE2, 0xE3, 0xF7})
        t.second[b].override = RAW_SECOND_SPECIAL;
    for (int b : {0x00, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x77, 0x7F, 0xD5, 0xD6, 0xD7, 0xE1, 0xE5,
                  0xE6, 0xE7, 0xF1, 0xF2, 0xF3, 0xF4, 0xF6})
        t.second[b].override = RAW_SECOND_UNDECODABLE;

    // Opcode pairs: the first command in table order.
    for (int c = CMD_COUNT - 1; c >= 0; c--) {
        const CommandEntry &e = command_table[c];
        if (e.opcode[0] >= 0xA0 && e.opcode[0] <= 0xA7)
            t.pair[(e.opcode[0] - 0xA0) << 8 | e.opcode[1]] = static_cast<int16_t>(c);
    }
    tables_ready = true;
}

}  // namespace

const RawTables &rawprog_tables() {
    if (!tables_ready) build_tables();
    return tables;
}

// ---- argument bytes and opcode pairs ------------------------------------------------------
CommandArg rawprog_decode_arg(int command, uint8_t byte) {
    CommandArg a;
    const bool ind = (byte & 0x80) != 0;
    const int v = byte & 0x7F;
    const bool label = command == CMD_LBL || command == CMD_XEQ || command == CMD_GTO ||
                       (command >= CMD_KEY1_GTO && command <= CMD_KEY1_XEQ + 8);
    if (label && !ind && v >= 0x66 && v <= 0x6F) {
        a.kind = AK_LOCAL_LABEL;
        a.payload.letter = static_cast<char>('A' + (v - 0x66));
    } else if (label && !ind && v >= 0x7B) {
        a.kind = AK_LOCAL_LABEL;
        a.payload.letter = static_cast<char>('a' + (v - 0x7B));
    } else if (v >= 0x70 && v <= 0x74) {
        a.kind = ind ? AK_IND_STACK : AK_STACK;
        a.payload.letter = "TZYXL"[v - 0x70];
    } else {
        a.kind = ind ? AK_IND_NUMBER : AK_NUMBER;
        a.payload.num = v;
    }
    return a;
}

int rawprog_find_opcode(uint8_t first, uint8_t second, CommandArg *arg) {
    *arg = CommandArg{};
    if (first == 0xA6 && second >= 0x79 && second <= 0x7E) {
        // X=? X≠? X<? X≤? X>? X≥? with IND ST Y, in this order of bytes.
        static const int order[6] = {0, 1, 2, 4, 3, 5};
        arg->kind = AK_IND_STACK;
        arg->payload.letter = 'Y';
        return CMD_X_EQ_Q + order[second - 0x79];
    }
    const int c = (first >= 0xA0 && first <= 0xA7) ? rawprog_tables().pair[(first - 0xA0) << 8 | second] : -1;
    if (c >= 0 && !(command_table[c].flags & CMD_HIDDEN)) return c;
    arg->kind = AK_NUMBER;
    arg->payload.num = ((first << 8) | second) & 0x7FF;
    return CMD_XROM;
}

// ---- long forms ------------------------------------------------------------------------------
namespace {

int text_step(int command, uint8_t kind, const uint8_t *bytes, int length, bool swap_carets,
              CommandArg *arg) {
    *arg = CommandArg{};
    arg->kind = kind;
    if (length > AK_NAME_CAPACITY) length = AK_NAME_CAPACITY;
    arg->length = static_cast<uint16_t>(length);
    if (length > 0) std::memcpy(arg->payload.text, bytes, length);
    if (swap_carets) alpha_swap_caret_chars(arg->payload.text, length);
    return command;
}

// Step 7: XROM holding every byte after the prefix.
int xrom_text(const uint8_t *bytes, int m, CommandArg *arg) {
    return text_step(CMD_XROM, AK_NAME, bytes, m, false, arg);
}

int string_literal(const uint8_t *bytes, int m, bool swap_carets, CommandArg *arg) {
    return text_step(CMD_STRING, AK_NAME, bytes, m, swap_carets, arg);
}

int hi_lo(const uint8_t *p) { return p[0] << 8 | p[1]; }

// Appends a chunk to the pending text; texts longer than a step can hold
// are cut.  false when memory ran out.
bool pending_append(RawImportState *st, const char *text, int length) {
    const int room = PROG_LONG_TEXT_MAX - st->pending_length;
    if (length > room) length = room;
    if (length <= 0) return true;
    if (st->pending_length + length > st->pending_capacity) {
        int capacity = st->pending_capacity < 64 ? 64 : st->pending_capacity * 2;
        if (capacity > PROG_LONG_TEXT_MAX) capacity = PROG_LONG_TEXT_MAX;
        void *p = mem_realloc(st->pending, static_cast<size_t>(capacity));
        if (p == nullptr) return false;
        st->pending = static_cast<char *>(p);
        st->pending_capacity = capacity;
    }
    std::memcpy(st->pending + st->pending_length, text, length);
    st->pending_length += length;
    return true;
}

// Step 8: a chunk of an XSTR text or of an announced equation.
int text_chunk(RawImportState *st, const CommandArg &chunk, bool last, CommandArg *arg) {
    if (!pending_append(st, chunk.payload.text, chunk.length)) return RAWPROG_STOP;
    if (!last) return RAWPROG_NO_STEP;
    if (st->announced != 0) {
        const bool second = st->announced == 2;
        st->announced = 0;
        const int length = st->pending_length;
        st->pending_length = 0;
        // The equation belongs to the program that is due, not the last one.
        if (st->new_program_due && !rawprog_start_due_program(st)) return RAWPROG_STOP;
        if (!rawprog_add_pending_equation(st->pending, length, st->announced_compat, second))
            return RAWPROG_STOP;
        return RAWPROG_NO_STEP;
    }
    *arg = CommandArg{};
    arg->kind = AK_LONG_TEXT;
    arg->length = static_cast<uint16_t>(st->pending_length);
    arg->payload.long_text = st->pending_length > 0 ? st->pending : "";
    st->pending_length = 0;   // the text stays readable until the next chunk
    return CMD_XSTR;
}

}  // namespace

int rawprog_decode_long_form(uint8_t prefix, const uint8_t *bytes, RawImportState *st, bool swap_carets,
                             CommandArg *arg) {
    const int m = prefix - 0xF0;
    const int s = bytes[0];
    // 1.
    if (s < 0x80) return string_literal(bytes, m, swap_carets, arg);
    // 2.
    if (m == 1) {
        *arg = CommandArg{};
        if (s >= 0xD5 && s <= 0xD7) {
            arg->kind = AK_NUMBER;
            arg->payload.num = 10;
            return CMD_FIX + (s - 0xD5);
        }
        if (s >= 0xE5 && s <= 0xE7) {
            arg->kind = AK_NUMBER;
            arg->payload.num = 11;
            return CMD_FIX + (s - 0xE5);
        }
        return xrom_text(bytes, m, arg);
    }
    // 3. After A7 the prefix counts one byte less.
    int pos = 1;
    int me = m;
    int o = s;
    if (s == 0xA7) {
        o = bytes[1];
        pos = 2;
        me = m - 1;
    }
    const uint8_t *rest = bytes + pos;
    const int rest_length = m - pos;
    const RawSecond &e = rawprog_tables().second[o];
    if (e.override == RAW_SECOND_UNDECODABLE) return xrom_text(bytes, m, arg);
    if (e.override == RAW_SECOND_SPECIAL) {
        // 6.
        switch (o) {
        case 0xC0: {
            if (rest_length < 1) break;
            const int k = rest[rest_length - 1];
            if (k <= 17)
                return text_step(CMD_ASSIGN_FIRST + k, AK_NAME, rest, rest_length - 1, swap_carets, arg);
            return string_literal(bytes, m, swap_carets, arg);
        }
        case 0xC2: case 0xC3: case 0xCA: case 0xCB: {
            if (rest_length < 2) break;
            const int k = rest[0];
            if (k < 1 || k > 9) return string_literal(bytes, m, swap_carets, arg);
            const int base = (o == 0xC2 || o == 0xCA) ? CMD_KEY1_XEQ : CMD_KEY1_GTO;
            return text_step(base + k - 1, o >= 0xCA ? AK_IND_NAME : AK_NAME, rest + 1, rest_length - 1,
                             swap_carets, arg);
        }
        case 0xE2: case 0xE3: {
            if (me != 3) break;
            const int k = rest[0];
            if (k < 1 || k > 9) return string_literal(bytes, m, swap_carets, arg);
            const int command = (o == 0xE2 ? CMD_KEY1_XEQ : CMD_KEY1_GTO) + k - 1;
            *arg = rawprog_decode_arg(command, rest[1]);
            return command;
        }
        case 0x32: case 0x33:
            if (me != 3) break;
            *arg = CommandArg{};
            arg->kind = AK_NUMBER;
            arg->payload.num = hi_lo(rest);
            return o == 0x32 ? CMD_GTOL : CMD_XEQL;
        case 0x76: case 0x7E: {
            if (me != 5) break;
            const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(rest[0]) << 24 |
                                                    static_cast<uint32_t>(rest[1]) << 16 |
                                                    static_cast<uint32_t>(rest[2]) << 8 | rest[3]);
            if (id == -1 || id == -2) {
                st->announced = o == 0x76 ? 1 : 2;
                st->announced_compat = id == -2;
                st->pending_length = 0;
                return RAWPROG_NO_STEP;
            }
            *arg = CommandArg{};
            // A slot means something only in a state file, and only when the
            // equations read before hold it.  An equation's own program may
            // name one the file holds further on: the load checks those
            // steps once every equation is in.
            const bool read_before = id >= 0 && id < dir_equations_dir()->program_count &&
                                     dir_equations_dir()->programs[id].equation != nullptr;
            if (prog_state().loading && (read_before || (id >= 0 && dir_current() == dir_equations_dir()))) {
                arg->kind = o == 0x76 ? AK_NUMBER : AK_IND_NUMBER;
                arg->payload.num = id;
                return CMD_EMBEDDED_EQN;
            }
            static const char missing[] = "<Missing Equation>";
            arg->kind = AK_LONG_TEXT;
            arg->length = sizeof missing - 1;
            arg->payload.long_text = missing;
            return CMD_XSTR;
        }
        default:   // F7, A7: SIZE
            if (me != 3) break;
            *arg = CommandArg{};
            arg->kind = AK_NUMBER;
            arg->payload.num = hi_lo(rest);
            return CMD_SIZE;
        }
        return xrom_text(bytes, m, arg);
    }
    // 5. The argument-byte form takes a prefix of 2; a name form any other.
    if (e.arg_command >= 0 && (me == 2 || e.name_command < 0)) {
        if (me != 2) return xrom_text(bytes, m, arg);
        *arg = rawprog_decode_arg(e.arg_command, rest[0]);
        return e.arg_command;
    }
    // 4.
    if (e.name_command >= 0) {
        if (e.name_command == CMD_XSTR) {
            CommandArg chunk;
            text_step(CMD_XSTR, AK_NAME, rest, rest_length, swap_carets, &chunk);
            return text_chunk(st, chunk, !e.name_ind, arg);
        }
        // Names are 1 to 7 bytes: an empty one is no step the writer can
        // give back, so its bytes are kept as they came.
        if (rest_length == 0) return xrom_text(bytes, m, arg);
        return text_step(e.name_command, e.name_ind ? AK_IND_NAME : AK_NAME, rest, rest_length, swap_carets,
                         arg);
    }
    // 7.
    return xrom_text(bytes, m, arg);
}

// ---- number texts ------------------------------------------------------------------------------
bool rawprog_is_number_text(const char *text) {
    for (; *text && *text != 'E'; text++)
        if (*text >= '1' && *text <= '9') return false;
    return true;
}

bool rawprog_number_text_to_real(const char *text, CalcReal *result) {
    const int length = static_cast<int>(std::strlen(text));
    if (length > RAWPROG_NUMBER_TEXT_MAX) return false;
    char buf[RAWPROG_NUMBER_TEXT_MAX + 2];
    int n = 0, i = 0;
    bool digits = false;
    if (text[0] == '-' || text[0] == '+') buf[n++] = text[i++];
    // "E3" and "-E3" mean 1E3 and -1E3; a trailing "E" means nothing.
    if (text[i] == 'E') {
        buf[n++] = '1';
        digits = true;
    }
    int end = length;
    if (end > i && text[end - 1] == 'E') end--;
    // Digits with at most one ".", then "E", a sign and digits.
    bool point = false, exponent = false, exponent_digits = false;
    for (; i < end; i++) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (exponent) exponent_digits = true;
            else digits = true;
        } else if (c == '.' && !exponent && !point) {
            point = true;
        } else if (c == 'E' && !exponent) {
            exponent = true;
        } else if ((c == '-' || c == '+') && exponent && text[i - 1] == 'E') {
        } else {
            return false;
        }
        buf[n++] = c;
    }
    buf[n] = 0;
    if (!digits || (exponent && !exponent_digits)) return false;
    CalcReal v = real_from_string(buf);
    if (real_isinf(v)) v = REAL_NAN_TOO_LARGE;
    else if (real_iszero(v) && !rawprog_is_number_text(text)) v = REAL_NAN_TOO_SMALL;
    else if (real_isnan(v)) return false;
    *result = v;
    return true;
}
