// Raw program code out: one step's bytes, the output buffer, export to a
// file or the state stream, the program size and the program name list.
//
// Map of this file:
//   sinks on C streams
//   the output buffer (and its counting mode)
//   argument bytes, text chunks, number digits
//   one step
//   programs, export, size
//   the name list
#include <cerrno>
#include <cstring>

#include "file_io.h"

#include "core/command_table.h"
#include "core/program.h"
#include "core/rawprog.h"
#include "core/rawprog_tables.h"
#include "core/state.h"
#include "equations/eqn_data.h"
#include "numbers/mem.h"
#include "numbers/number_text.h"
#include "numbers/real_format.h"
#include "vornak_engine.h"

// ---- sinks on C streams -------------------------------------------------------------
namespace {

int file_write(void *context, const uint8_t *bytes, int n) {
    return static_cast<int>(io_fwrite(bytes, 1, static_cast<size_t>(n), static_cast<FILE *>(context)));
}

// The output buffer is written out in pieces of at most this many bytes.
constexpr int OUT_LIMIT = 950;
// Room that a text chunk needs at most (F2+13, A7, the mark, 13 bytes).
constexpr int CHUNK_ROOM = 16;
// The longest text a chunk carries, and the longest embedded equation text.
constexpr int CHUNK_TEXT_MAX = 13;
constexpr int EQUATION_TEXT_MAX = 65535;

// Counting mode (no sink) adds up the bytes only.
struct RawOut {
    const RawSink *sink;   // none: count only
    uint8_t buffer[OUT_LIMIT + CHUNK_ROOM];
    int length;
    long total;            // bytes passed on (or counted)
    bool failed;           // a short write happened
};

void out_flush(RawOut *o) {
    if (o->length == 0) return;
    if (o->sink != nullptr && !o->failed &&
        o->sink->write(o->sink->context, o->buffer, o->length) != o->length)
        o->failed = true;
    o->total += o->length;
    o->length = 0;
}

// Appends one step's bytes (at most OUT_LIMIT).
void out_step(RawOut *o, const uint8_t *bytes, int n) {
    if (o->length + n > OUT_LIMIT) out_flush(o);
    std::memcpy(o->buffer + o->length, bytes, n);
    o->length += n;
}

}  // namespace

RawSink rawprog_file_sink(FILE *file) { return RawSink{file_write, file}; }

// ---- argument bytes, text chunks, number digits ----------------------------------------
namespace {

bool is_label_command(int command) {
    return command == CMD_LBL || command == CMD_XEQ || command == CMD_GTO ||
           (command >= CMD_KEY1_GTO && command <= CMD_KEY_XEQ_LAST);
}

// The argument byte of a step, or -1 when the argument has none.  A number
// is written only when it reads back as itself: 112-116 would read as stack
// registers, and 102-111 and 123-127 as local labels of the label commands.
int arg_byte(int command, const CommandArg &a) {
    static const char stack_letters[] = "TZYXL";
    switch (a.kind) {
    case AK_NUMBER: case AK_IND_NUMBER: {
        const int32_t n = a.payload.num;
        if (n < 0 || n > 127 || (n >= 112 && n <= 116)) return -1;
        if (a.kind == AK_IND_NUMBER) return n | 0x80;
        if (is_label_command(command) && ((n >= 102 && n <= 111) || n >= 123)) return -1;
        return n;
    }
    case AK_STACK: case AK_IND_STACK: {
        const char *p = a.payload.letter ? std::strchr(stack_letters, a.payload.letter) : nullptr;
        if (p == nullptr) return -1;
        return (0x70 + static_cast<int>(p - stack_letters)) | (a.kind == AK_IND_STACK ? 0x80 : 0);
    }
    case AK_LOCAL_LABEL: {
        if (!is_label_command(command)) return -1;
        const char c = a.payload.letter;
        if (c >= 'A' && c <= 'J') return 0x66 + (c - 'A');
        if (c >= 'a' && c <= 'e') return 0x7B + (c - 'a');
        return -1;
    }
    default:
        return -1;
    }
}

// A text as chunks of at most 13 bytes: F2+m A7 c t, c "I" while more
// follow and "A" on the last; an empty text is the single chunk F2 A7 41.
void out_chunks(RawOut *o, const char *text, int length) {
    int pos = 0;
    do {
        const int m = length - pos < CHUNK_TEXT_MAX ? length - pos : CHUNK_TEXT_MAX;
        if (o->length + CHUNK_ROOM > OUT_LIMIT) out_flush(o);
        uint8_t *b = o->buffer + o->length;
        b[0] = static_cast<uint8_t>(0xF2 + m);
        b[1] = 0xA7;
        b[2] = pos + m < length ? 'I' : 'A';
        if (m > 0) std::memcpy(b + 3, text + pos, m);
        o->length += 3 + m;
        pos += m;
    } while (pos < length);
}

// The digit bytes of a number literal: its kept text or its canonical text,
// each character as a byte; characters without a byte are dropped.
int number_digits(const CommandArg &a, const char *kept, uint8_t *out, int room) {
    const char *text = kept != nullptr ? kept : real_format_canonical(a.number);
    int n = 0;
    for (; *text && n < room; text++) {
        const char c = *text;
        if (c >= '0' && c <= '9') out[n++] = static_cast<uint8_t>(0x10 + (c - '0'));
        else if (c == '.' || c == ',') out[n++] = 0x1A;
        else if (c == CHAR_EXPONENT) out[n++] = 0x1B;
        else if (c == '-') out[n++] = 0x1C;
    }
    return n;
}

}  // namespace

// ---- one step -------------------------------------------------------------------------------
namespace {

// Bytes of one step besides chunks: the longest is a number's digits.
constexpr int STEP_BUFFER = RAWPROG_NUMBER_TEXT_MAX + 16;

struct StepBytes {
    uint8_t b[STEP_BUFFER];
    int n = 0;
    void put(int byte) { b[n++] = static_cast<uint8_t>(byte); }
    void put_text(const char *t, int len) {
        std::memcpy(b + n, t, len);
        n += len;
    }
};

// An argument byte the step cannot carry: counted as one byte when sizing,
// else the step is left out.
bool put_arg(StepBytes *s, int command, const CommandArg &a, bool counting) {
    int byte = arg_byte(command, a);
    if (byte < 0) {
        if (!counting) return false;
        byte = 0;
    }
    s->put(byte);
    return true;
}

// The generic form from the command table's codes; false: not written.
bool encode_generic(StepBytes *s, int command, const CommandArg &a, bool counting) {
    const CommandEntry &e = command_table[command];
    if (a.kind == AK_NAME || a.kind == AK_IND_NAME) {
        const int code = e.string_opcode;
        if (code == 0) return false;
        const int code_out = code + (a.kind == AK_IND_NAME ? 8 : 0);
        const int len = a.length;
        if (code >= 0x80) {
            if (len > 14) return false;
            s->put(0xF1 + len);
        } else {
            if (len > 13) return false;
            s->put(0xF2 + len);
            s->put(0xA7);
        }
        s->put(code_out);
        s->put_text(a.payload.text, len);
        return true;
    }
    const int p = e.opcode[0], q = e.opcode[1];
    if (p == 0 && q == 0) return false;
    if (p == 0) {
        // The reader takes an argument byte exactly when the command has an
        // argument: any other step would put the stream out of step.
        const bool has_arg = e.arg_type != ARG_NONE;
        if (has_arg != (a.kind != AK_NONE)) return false;
        s->put(q);
        return !has_arg || put_arg(s, command, a, counting);
    }
    if (p == 0xF2) {
        if (a.kind == AK_NONE) return false;
        if (q >= 0x80) {
            s->put(0xF2);
        } else {
            s->put(0xF3);
            s->put(0xA7);
        }
        s->put(command == CMD_INPUT && (a.kind == AK_IND_NUMBER || a.kind == AK_IND_STACK) ? 0xEE : q);
        return put_arg(s, command, a, counting);
    }
    // Two-byte opcodes carry no argument.
    if (a.kind != AK_NONE) return false;
    s->put(p);
    s->put(q);
    return true;
}

void put_hi_lo(StepBytes *s, int32_t n) {
    s->put((n >> 8) & 0xFF);
    s->put(n & 0xFF);
}

inline bool number_in(const CommandArg &a, int lo, int hi) {
    return a.kind == AK_NUMBER && a.payload.num >= lo && a.payload.num <= hi;
}

// Text of an embedded equation's record, or none.
const EqnRecord *equation_of(int slot) {
    Directory *d = dir_equations_dir();
    if (slot < 0 || slot >= d->program_count) return nullptr;
    return d->programs[slot].equation;
}

// Writes one step.  by_slot: embedded equations by their slot (state save).
void encode_step(RawOut *o, int command, const CommandArg &a, const char *kept, bool by_slot) {
    const bool counting = o->sink == nullptr;
    StepBytes s;
    const CommandEntry &e = command_table[command];
    const RawClass cls = command_raw_class(e);
    if (cls == RAW_NOT_WRITTEN) return;
    if (cls == RAW_GENERIC) {
        if (encode_generic(&s, command, a, counting)) out_step(o, s.b, s.n);
        return;
    }
    bool ok = true;
    switch (command) {
    case CMD_STO: case CMD_RCL:
        if (number_in(a, 0, 15)) s.put((command == CMD_STO ? 0x30 : 0x20) + a.payload.num);
        else ok = encode_generic(&s, command, a, counting);
        break;
    case CMD_FIX: case CMD_SCI: case CMD_ENG:
        if (number_in(a, 10, 11)) {
            s.put(0xF1);
            s.put((a.payload.num == 10 ? 0xD5 : 0xE5) + (command - CMD_FIX));
        } else {
            ok = encode_generic(&s, command, a, counting);
        }
        break;
    case CMD_SIZE:
        ok = number_in(a, 0, 65535);
        if (ok) {
            s.put(0xF3);
            s.put(0xF7);
            put_hi_lo(&s, a.payload.num);
        }
        break;
    case CMD_LBL:
        if (number_in(a, 0, 14)) {
            s.put(0x01 + a.payload.num);
        } else if (a.kind == AK_NAME) {
            ok = a.length <= 14;
            if (ok) {
                s.put(0xC0);
                s.put(0x00);
                s.put(0xF1 + a.length);
                s.put(0x00);
                s.put_text(a.payload.text, a.length);
            }
        } else {
            ok = encode_generic(&s, command, a, counting);
        }
        break;
    case CMD_INPUT:   // the IND forms of numbers and registers use EE
        ok = encode_generic(&s, command, a, counting);
        break;
    case CMD_XEQ: case CMD_GTO:
        if (command == CMD_GTO && number_in(a, 0, 14)) {
            s.put(0xB1 + a.payload.num);
            s.put(0x00);
        } else if (a.kind == AK_NUMBER || a.kind == AK_STACK || a.kind == AK_LOCAL_LABEL) {
            s.put(command == CMD_GTO ? 0xD0 : 0xE0);
            s.put(0x00);
            ok = put_arg(&s, command, a, counting);
        } else if (a.kind == AK_NAME) {
            ok = a.length <= 15;
            if (ok) {
                s.put(command == CMD_GTO ? 0x1D : 0x1E);
                s.put(0xF0 + a.length);
                s.put_text(a.payload.text, a.length);
            }
        } else if (a.kind == AK_IND_NUMBER || a.kind == AK_IND_STACK) {
            // AE a: bit 7 of a tells XEQ IND from GTO IND.
            int byte = arg_byte(command, a);
            if (byte < 0 && counting) byte = 0x80;
            ok = byte >= 0;
            if (ok) {
                s.put(0xAE);
                s.put(command == CMD_GTO ? (byte & 0x7F) : (byte | 0x80));
            }
        } else {
            ok = encode_generic(&s, command, a, counting);
        }
        break;
    case CMD_END:
        s.put(0xC0);
        s.put(0x00);
        s.put(0x0D);
        break;
    case CMD_NUMBER:
        s.n = number_digits(a, kept, s.b, RAWPROG_NUMBER_TEXT_MAX);
        s.put(0x00);
        break;
    case CMD_STRING:
        ok = a.kind == AK_NAME && a.length <= 15;
        if (ok) {
            s.put(0xF0 + a.length);
            s.put_text(a.payload.text, a.length);
        }
        break;
    case CMD_XROM:
        if (a.kind == AK_NUMBER) {
            s.put(0xA0 + ((a.payload.num >> 8) & 7));
            s.put(a.payload.num & 0xFF);
        } else {
            ok = a.kind == AK_NAME && a.length >= 1 && a.length <= 15;
            if (ok) {
                s.put(0xF0 + a.length);
                s.put_text(a.payload.text, a.length);
            }
        }
        break;
    case CMD_XSTR:
        if (a.kind == AK_LONG_TEXT) out_chunks(o, a.payload.long_text, a.length);
        return;
    case CMD_GTOL: case CMD_XEQL:
        ok = number_in(a, 0, 65535);
        if (ok) {
            s.put(0xF4);
            s.put(0xA7);
            s.put(command == CMD_GTOL ? 0x32 : 0x33);
            put_hi_lo(&s, a.payload.num);
        }
        break;
    case CMD_EMBEDDED_EQN: {
        const int32_t slot = a.payload.num;
        const EqnRecord *r = equation_of(slot);
        const bool slot_only = by_slot && !counting;
        const int32_t id = slot_only ? slot : (r != nullptr && r->compat_mode ? -2 : -1);
        s.put(0xF6);
        s.put(0xA7);
        s.put(a.kind == AK_IND_NUMBER ? 0x7E : 0x76);
        for (int shift = 24; shift >= 0; shift -= 8) s.put((static_cast<uint32_t>(id) >> shift) & 0xFF);
        out_step(o, s.b, s.n);
        if (!slot_only) {
            int len = r != nullptr ? r->text_length : 0;
            if (len > EQUATION_TEXT_MAX) len = EQUATION_TEXT_MAX;
            out_chunks(o, r != nullptr ? r->text : "", len);
        }
        return;
    }
    case CMD_N_PLUS_U:
        s.put(0xA6);
        s.put(0xF7);
        if (a.kind == AK_LONG_TEXT) {
            s.n += number_digits(a, kept, s.b + s.n, RAWPROG_NUMBER_TEXT_MAX);
            s.put(0x00);
            out_step(o, s.b, s.n);
            out_chunks(o, a.payload.long_text, a.length);
            return;
        }
        break;
    default:
        if (command >= CMD_ASSIGN_FIRST && command <= CMD_ASSIGN_LAST) {   // ASSIGN to key 0-17
            ok = a.kind == AK_NAME && a.length <= 13;
            if (ok) {
                s.put(0xF2 + a.length);
                s.put(0xC0);
                s.put_text(a.payload.text, a.length);
                s.put(command - CMD_ASSIGN_FIRST);
            }
        } else if (command >= CMD_KEY1_GTO && command <= CMD_KEY_XEQ_LAST) {   // KEY n GTO, KEY n XEQ
            const bool gto = command <= CMD_KEY_GTO_LAST;
            const int key = 1 + command - (gto ? CMD_KEY1_GTO : CMD_KEY1_XEQ);
            if (a.kind == AK_NAME || a.kind == AK_IND_NAME) {
                ok = a.length <= 13;
                if (ok) {
                    s.put(0xF2 + a.length);
                    s.put((gto ? 0xC3 : 0xC2) + (a.kind == AK_IND_NAME ? 8 : 0));
                    s.put(key);
                    s.put_text(a.payload.text, a.length);
                }
            } else {
                s.put(0xF3);
                s.put(gto ? 0xE3 : 0xE2);
                s.put(key);
                ok = put_arg(&s, command, a, counting);
            }
        } else {
            ok = false;   // 10, 11: nothing to write
        }
        break;
    }
    if (ok) out_step(o, s.b, s.n);
}

}  // namespace

// ---- programs, export, size ---------------------------------------------------------------
namespace {

// Steps 1-3: decode the program through its END, encode each step.
// Returns false on a short write.
bool encode_program(RawOut *o, int program, bool with_end) {
    Directory *d = dir_current();
    if (d == nullptr || program < 0 || program >= d->program_count) return true;
    const ProgramPosition saved = prog_state().pos;
    prog_set_position(ProgramPosition{d->id, program, 0});
    const ProgramEntry *entry = prog_current();
    int offset = 0;
    while (entry != nullptr && !o->failed) {
        int command;
        CommandArg arg;
        const char *kept = nullptr;
        prog_fetch_step(&offset, &command, &arg, false, &kept);
        if (command == CMD_END) {
            if (with_end) encode_step(o, command, arg, nullptr, false);
            break;
        }
        encode_step(o, command, arg, command == CMD_NUMBER || command == CMD_N_PLUS_U ? kept : nullptr,
                    state_session().saving);
    }
    out_flush(o);
    prog_set_position(saved);
    return !o->failed;
}

}  // namespace

bool rawprog_encode_program(const RawSink *sink, int program) {
    static RawOut out;   // 1 KB: kept off the stack
    out.sink = sink;
    out.length = 0;
    out.total = 0;
    out.failed = false;
    return encode_program(&out, program, true);
}

bool rawprog_export_to(const RawSink *sink, int count, const int *indexes) {
    bool ok = true;
    // A short write ends that program; the next is still attempted.
    for (int i = 0; i < count; i++) ok = rawprog_encode_program(sink, indexes[i]) && ok;
    return ok;
}

void rawprog_show_open_failure(const char *path, bool writing) {
    const int err = errno;
    char message[1200];
    std::snprintf(message, sizeof message, "Could not open \"%s\" for %s: %s (%d)", path,
                  writing ? "writing" : "reading", std::strerror(err), err);
    host_show_message(message);
}

bool rawprog_export(int count, const int *indexes, const char *path) {
    if (path == nullptr) {
        if (state_session().stream == nullptr) return false;
        RawSink sink = rawprog_file_sink(state_session().stream);
        return rawprog_export_to(&sink, count, indexes);
    }
    FILE *file = io_fopen(path, "wb");
    if (file == nullptr) {
        rawprog_show_open_failure(path, true);
        return false;
    }
    RawSink sink = rawprog_file_sink(file);
    bool ok = rawprog_export_to(&sink, count, indexes);
    // Buffered write errors show only at the flush of fclose.
    const bool stream_error = io_ferror(file) != 0;
    const bool close_error = io_fclose(file) != 0;
    if (!ok || stream_error || close_error) {
        host_show_message("An error occurred during program export.");
        return false;
    }
    return true;
}

int rawprog_program_size(int program) {
    static RawOut out;
    out.sink = nullptr;
    out.length = 0;
    out.total = 0;
    out.failed = false;
    encode_program(&out, program, false);
    return static_cast<int>(out.total);
}

// ---- the name list ----------------------------------------------------------------------------
namespace {

constexpr int NAMES_STEP = 1024;
// One entry's largest addition: a blank, quotes and 7 characters of 5 bytes,
// or ".END.", then a NUL.
constexpr int NAMES_ROOM = 1 + 2 + 7 * 5 + 1;

struct NameBuffer {
    char *data;
    int length;
    int capacity;
};

bool names_room(NameBuffer *b) {
    if (b->length + NAMES_ROOM <= b->capacity) return true;
    void *p = mem_realloc(b->data, static_cast<size_t>(b->capacity) + NAMES_STEP);
    if (p == nullptr) return false;
    b->data = static_cast<char *>(p);
    b->capacity += NAMES_STEP;
    return true;
}

}  // namespace

char *rawprog_list_names() {
    NameBuffer b{static_cast<char *>(mem_alloc(NAMES_STEP)), 4, NAMES_STEP};
    if (b.data == nullptr) return nullptr;
    uint32_t entries = 0;
    Directory *d = dir_current();
    const int count = d != nullptr ? d->label_count : 0;
    bool open = false;   // an entry has a label in it
    for (int i = 0; i < count; i++) {
        if (!names_room(&b)) {
            // Out of memory: close the entry in progress and end the list.
            if (open) {
                b.data[b.length++] = 0;
                entries++;
            }
            break;
        }
        const LabelEntry *l = prog_label_at(d, i);
        if (l->length > 0) {
            if (open) b.data[b.length++] = ' ';
            b.data[b.length++] = '"';
            b.length += host_chars_to_utf8(b.data + b.length, l->name, l->length);
            b.data[b.length++] = '"';
            open = true;
            continue;
        }
        if (!open) {
            const char *end = i == count - 1 ? ".END." : "END";
            std::memcpy(b.data + b.length, end, std::strlen(end));
            b.length += static_cast<int>(std::strlen(end));
        }
        b.data[b.length++] = 0;
        entries++;
        open = false;
    }
    for (int k = 0; k < 4; k++) b.data[k] = static_cast<char>((entries >> (24 - 8 * k)) & 0xFF);
    return b.data;
}

void rawprog_free_names(char *names) { mem_free(names); }
