// Raw program code in: reading steps from a source into the current
// directory, and the equations that wait until the programs are in.
//
// Map of this file:
//   sources on C streams and the byte reader
//   one step
//   the import
//   pending equations
#include <cstring>

#include "file_io.h"

#include "core/command_table.h"
#include "core/eng.h"
#include "core/program.h"
#include "core/rawprog.h"
#include "core/rawprog_tables.h"
#include "core/state.h"
#include "display/catalog.h"
#include "equations/eqn_data.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"

// ---- sources on C streams and the byte reader -------------------------------------------
namespace {

// A short count comes back both at the end of the file and on a read error. The reader treats them
// alike, and file_error tells them apart after the import.
int file_read(void *context, uint8_t *bytes, int n) {
    return static_cast<int>(io_fread(bytes, 1, static_cast<size_t>(n), static_cast<FILE *>(context)));
}
bool file_error(void *context) { return io_ferror(static_cast<FILE *>(context)) != 0; }

// The unread bytes are buffer[pos] to buffer[length - 1], so pos == length means that a refill is
// due. One byte at most can be given back.
struct Reader {
    const RawSource *source;
    uint8_t buffer[1024];
    int pos;
    int length;
    int pushed;      // a byte given back for the next step, -1 none
    bool at_end;
};

// Returns the next byte as 0-255, or -1 at the end. A pushed byte comes first, even when the
// source has already ended.
int get(Reader *r) {
    if (r->pushed >= 0) {
        const int b = r->pushed;
        r->pushed = -1;
        return b;
    }
    if (r->pos == r->length) {
        // The end is remembered, so the source is not asked again once a read has given nothing.
        if (r->at_end) return -1;
        r->length = r->source->read(r->source->context, r->buffer, sizeof r->buffer);
        r->pos = 0;
        if (r->length <= 0) {
            r->length = 0;
            r->at_end = true;
            return -1;
        }
    }
    return r->buffer[r->pos++];
}

// Reads n bytes; false at the end of the stream.
bool get_bytes(Reader *r, uint8_t *out, int n) {
    // On failure the bytes before the end are already used up and stored in out.
    for (int i = 0; i < n; i++) {
        const int b = get(r);
        if (b < 0) return false;
        out[i] = static_cast<uint8_t>(b);
    }
    return true;
}

}  // namespace

RawSource rawprog_file_source(FILE *file) { return RawSource{file_read, file_error, file}; }

// ---- one step ------------------------------------------------------------------------------
namespace {

// Negative, because zero and above are commands.
constexpr int STEP_END_OF_STREAM = -3;
constexpr int LABEL_NAME_MAX = 7;    // what the label table holds

// The import reuses one Step for the whole stream, so read_step clears arg and has_text first. The
// text counts only while has_text is set.
struct Step {
    int command;
    CommandArg arg;
    char text[RAWPROG_NUMBER_TEXT_MAX + 1];   // a number literal's digit text
    bool has_text;
};

// A number literal: digit bytes 10-1C, then an optional 00.
int read_number(Reader *r, int first, Step *s) {
    // Each byte less 10 hex indexes the character list: 11 1A 15 00 gives "1.5". After the text is
    // full the loop still reads on, so that the surplus digits are not taken for another number.
    int n = 0;
    bool too_long = false;
    int b = first;
    for (;;) {
        static const char chars[] = "0123456789.E-";
        if (n < RAWPROG_NUMBER_TEXT_MAX) s->text[n++] = chars[b - 0x10];
        else too_long = true;
        b = get(r);
        if (b < 0x10 || b > 0x1C) break;
    }
    // The end of the stream (-1) also leaves the loop above. Digits cut off there make no step,
    // since nothing shows that the literal was complete.
    if (b < 0) return STEP_END_OF_STREAM;
    // A 00 belongs to the literal and is used up. Another byte is the first of the next step:
    // after 11 12 83 the number is 12 and 83 is given back.
    if (b != 0x00) r->pushed = b;
    s->text[n] = 0;
    s->command = CMD_NUMBER;
    s->arg = CommandArg{};
    s->arg.kind = AK_LITERAL;
    // A run that is no number text (or too long to keep) is the number 0.
    s->arg.number = real_from_int(0);
    s->has_text = false;
    if (!too_long && rawprog_number_text_to_real(s->text, &s->arg.number)) s->has_text = true;
    return CMD_NUMBER;
}

// Callers pass a length of 0 to 15, which fits the local buffer. The name gets no NUL here;
// arg.length alone bounds it.
int name_step(Reader *r, int command, int length, bool swap_carets, Step *s) {
    uint8_t bytes[16];
    if (!get_bytes(r, bytes, length)) return STEP_END_OF_STREAM;
    s->command = command;
    s->arg = CommandArg{};
    s->arg.kind = AK_NAME;
    s->arg.length = static_cast<uint16_t>(length);
    std::memcpy(s->arg.payload.text, bytes, length);
    if (swap_carets) alpha_swap_caret_chars(s->arg.payload.text, length);
    return command;
}

// Decodes one step by its first byte.  Returns the command, RAWPROG_NO_STEP,
// RAWPROG_STOP or STEP_END_OF_STREAM.
int read_step(Reader *r, RawImportState *st, bool swap_carets, Step *s) {
    s->has_text = false;
    s->arg = CommandArg{};
    const int b = get(r);
    if (b < 0) return STEP_END_OF_STREAM;
    const RawFirst &f = rawprog_tables().first[b];
    switch (f.kind) {
    case RAW_FIRST_PLAIN:
        return s->command = f.command;
    case RAW_FIRST_NUMBER:
        s->arg.kind = AK_NUMBER;
        // LBL bytes start at 01 for label 0, so 06 is LBL 5. The other commands have their number
        // directly in the low four bits.
        s->arg.payload.num = (b & 0x0F) - (f.command == CMD_LBL ? 1 : 0);
        return s->command = f.command;
    case RAW_FIRST_ARG: {
        const int a = get(r);
        if (a < 0) return STEP_END_OF_STREAM;
        // The command is passed along because the same argument byte can mean a number for one
        // command and a local label for another.
        s->arg = rawprog_decode_arg(f.command, static_cast<uint8_t>(a));
        return s->command = f.command;
    }
    default:
        break;
    }
    if (b == 0x00 || b == 0x1F || b == 0xAF || b == 0xB0) return RAWPROG_NO_STEP;
    if (b >= 0x10 && b <= 0x1C) return read_number(r, b, s);
    if (b == 0x1D || b == 0x1E) {
        const int c = get(r);
        if (c < 0) return STEP_END_OF_STREAM;
        // Only F1-FF announces a name here: 1D F3 41 42 43 is GTO "ABC". Another byte is given
        // back, so just the 1D or 1E is skipped.
        if (c <= 0xF0) {
            r->pushed = c;
            return RAWPROG_NO_STEP;
        }
        return name_step(r, b == 0x1D ? CMD_GTO : CMD_XEQ, c - 0xF0, swap_carets, s);
    }
    if (b >= 0xA0 && b <= 0xA7) {
        const int x = get(r);
        if (x < 0) return STEP_END_OF_STREAM;
        return s->command = rawprog_find_opcode(static_cast<uint8_t>(b), static_cast<uint8_t>(x), &s->arg);
    }
    if (b == 0xAE) {
        const int a = get(r);
        if (a < 0) return STEP_END_OF_STREAM;
        // Bit 7 picks the command and is then forced on, so both decode as indirect: AE 05 is GTO
        // IND 05 and AE 85 is XEQ IND 05.
        s->command = (a & 0x80) ? CMD_XEQ : CMD_GTO;
        s->arg = rawprog_decode_arg(s->command, static_cast<uint8_t>(a | 0x80));
        return s->command;
    }
    if (b >= 0xB1 && b <= 0xBF) {
        // The second byte is read only to stay in step with the stream. B4 00 is GTO 3.
        if (get(r) < 0) return STEP_END_OF_STREAM;
        s->arg.kind = AK_NUMBER;
        s->arg.payload.num = (b & 0x0F) - 1;
        return s->command = CMD_GTO;
    }
    if (b >= 0xC0 && b <= 0xCD) {
        // The third byte decides between the two forms: C0 00 0D is END, while C0 00 F4 00 41 42
        // 43 is LBL "ABC". The second byte, and the one before the name, are passed over.
        if (get(r) < 0) return STEP_END_OF_STREAM;
        const int c = get(r);
        if (c < 0) return STEP_END_OF_STREAM;
        if (c <= 0xF0) return s->command = CMD_END;
        if (get(r) < 0) return STEP_END_OF_STREAM;
        const int length = c - 0xF1;
        const int got = name_step(r, CMD_LBL, length, swap_carets, s);
        if (got != CMD_LBL) return got;
        // An empty name is no label (the label table marks END with length
        // 0); a longer name than the table holds is cut to it.
        if (length == 0) return RAWPROG_NO_STEP;
        // The cut comes after the whole name has been read, so the next step starts at the right
        // byte.
        if (s->arg.length > LABEL_NAME_MAX) s->arg.length = LABEL_NAME_MAX;
        return CMD_LBL;
    }
    if (b >= 0xD0 && b <= 0xEF) {
        if (get(r) < 0) return STEP_END_OF_STREAM;
        const int a = get(r);
        if (a < 0) return STEP_END_OF_STREAM;
        s->command = b <= 0xDF ? CMD_GTO : CMD_XEQ;
        // Bit 7 is cleared, so this three-byte form gives a direct argument; the indirect ones
        // come through AE.
        s->arg = rawprog_decode_arg(s->command, static_cast<uint8_t>(a & 0x7F));
        return s->command;
    }
    // F1-FF: a long form.
    uint8_t bytes[15];
    // The low four bits give the byte count, 1-15 for F1-FF. Taking the whole form before decoding
    // it means that one which yields no step is still skipped completely.
    if (!get_bytes(r, bytes, b - 0xF0)) return STEP_END_OF_STREAM;
    const int c = rawprog_decode_long_form(static_cast<uint8_t>(b), bytes, st, swap_carets, &s->arg);
    if (c >= 0) s->command = c;
    return c;
}

}  // namespace

// ---- the import ----------------------------------------------------------------------------------
void rawprog_import_state_init(RawImportState *state) { *state = RawImportState{nullptr, 0, 0, 0, false, false}; }

void rawprog_import_state_free(RawImportState *state) {
    mem_free(state->pending);
    rawprog_import_state_init(state);
}

// On failure new_program_due stays set and the caller has to stop, since there is no new program
// to take the steps.
bool rawprog_start_due_program(RawImportState *state) {
    if (!prog_goto_new_program(true)) return false;
    state->new_program_due = false;
    return true;
}

// Reads up to count programs, or to the end of the source when count is 0 or less. The result
// reports a source error only: a stop in the decoder or a failed insertion still returns true, and
// the steps already inserted stay.
bool rawprog_import_from(const RawSource *source, int count, bool swap_carets) {
    // 2.
    eng_set_running(false);
    if (!prog_state().loading) dir_clear_return_stack();
    // Both flags are off while steps go in and get their old values back at the end. The loop
    // therefore leaves by break, not by return.
    const uint8_t f15 = flag_byte(FLAG_PRINT_TRACE), f16 = flag_byte(FLAG_PRINT_STACK);
    flag_clear(FLAG_PRINT_TRACE); flag_clear(FLAG_PRINT_STACK);

    RawImportState st;
    rawprog_import_state_init(&st);
    static Reader reader;   // 1 KB: kept off the stack
    reader = Reader{source, {}, 0, 0, -1, false};
    static Step step;

    // 3.
    Directory *d = dir_current();
    // Without a current directory no step is read, but the clean-up below still runs.
    bool go = d != nullptr;
    if (go && prog_state().loading) {
        go = prog_goto_new_program(true);
    } else if (go) {
        if (d->program_count == 0) {
            st.new_program_due = true;
        } else {
            const int last = d->program_count - 1;
            prog_set_position(ProgramPosition{d->id, last, -1});
            const ProgramEntry &e = d->programs[last];
            st.new_program_due = e.code == nullptr || e.code_length > 2;
        }
    }

    // 4.
    prog_set_defer_labels(true);
    while (go) {
        const int c = read_step(&reader, &st, swap_carets, &step);
        if (c == STEP_END_OF_STREAM || c == RAWPROG_STOP) break;
        if (c == RAWPROG_NO_STEP) continue;
        // This comes before the END test, so two ENDs in a row give an empty program: the second
        // END starts the program that the first made due.
        if (st.new_program_due && !rawprog_start_due_program(&st)) break;
        st.announced = 0;
        if (c == CMD_END) {
            // END is not inserted; it only closes the program. With count 2 the first END leaves
            // 1, and the second stops the loop before another program becomes due.
            if (count > 0 && --count == 0) break;
            st.new_program_due = true;
            continue;
        }
        if (!prog_insert_step_here(c, &step.arg, step.has_text ? step.text : nullptr))
            break;
    }
    rawprog_import_state_free(&st);
    // Deferral has to end before the label tables are rebuilt.
    prog_set_defer_labels(false);

    // 5.  (The label tables were left alone while the steps went in.)
    prog_rebuild_labels();
    if (!prog_state().loading) catalog_refresh();
    flag_put(FLAG_PRINT_TRACE, f15);
    flag_put(FLAG_PRINT_STACK, f16);
    const bool error = source->error != nullptr && source->error(source->context);
    rawprog_parse_pending_equations();
    return !error;
}

void rawprog_import(int count, const char *path) {
    if (path == nullptr) {
        if (state_session().stream == nullptr) return;
        RawSource source = rawprog_file_source(state_session().stream);
        // Only a state stream from before STATE_VERSION_CARET_SWAP has its caret characters
        // swapped. The stream belongs to the session and is left open.
        rawprog_import_from(&source, count, state_session().version < STATE_VERSION_CARET_SWAP);
        return;
    }
    FILE *file = io_fopen(path, "rb");
    if (file == nullptr) {
        rawprog_show_open_failure(path, false);
        return;
    }
    RawSource source = rawprog_file_source(file);
    // The error state is queried inside this call, while the file is still open.
    const bool ok = rawprog_import_from(&source, count, false);
    io_fclose(file);
    if (!ok) host_show_message("An error occurred during program import.");
}

// ---- pending equations ----------------------------------------------------------------------------
namespace {

struct PendingEquation {
    int32_t dir;            // directory id of the program
    int32_t program;        // its index
    int32_t offset;         // the step after which the equation goes (-1: line 0)
    int32_t length;
    bool compat;
    bool second_form;       // the EVAL form
    PendingEquation *next;  // older
    char text[1];           // length bytes
};

// Newest first, which the insertion relies on. With equations waiting after offsets 10 and 20, the
// one at 20 goes in first and leaves offset 10 valid. Two at the same offset also end up in their
// original order.
PendingEquation *pending_head = nullptr;

}  // namespace

// Records the current position, so the steps before the equation must already be inserted. On
// false the list is unchanged.
bool rawprog_add_pending_equation(const char *text, int length, bool compat, bool second_form) {
    PendingEquation *p =
        static_cast<PendingEquation *>(mem_alloc(sizeof(PendingEquation) + static_cast<size_t>(length)));
    if (p == nullptr) return false;
    *p = PendingEquation{prog_state().pos.dir, prog_state().pos.program, prog_state().pos.offset, length, compat, second_form,
                         pending_head, {0}};
    if (length > 0) std::memcpy(p->text, text, length);
    pending_head = p;
    return true;
}

void rawprog_free_pending_equations() {
    while (pending_head != nullptr) {
        PendingEquation *next = pending_head->next;
        mem_free(pending_head);
        pending_head = next;
    }
}

int rawprog_pending_equation_count() {
    int n = 0;
    for (const PendingEquation *p = pending_head; p != nullptr; p = p->next) n++;
    return n;
}

void rawprog_parse_pending_equations() {
    while (pending_head != nullptr) {
        PendingEquation *p = pending_head;
        int error_pos = -1;
        EqnRecord *r = val_intern_equation(p->text, p->length, p->compat, &error_pos, -1);
        // No record and no error position means that something other than the text failed, so the
        // whole list is given up. With an error position the text goes in as an XSTR step instead.
        if (r == nullptr && error_pos == -1) {
            rawprog_free_pending_equations();
            return;
        }
        const ProgramPosition saved = prog_state().pos;
        // An entry whose program can't be found is dropped without a step.
        if (prog_entry(p->dir, p->program) != nullptr) {
            prog_set_position(ProgramPosition{p->dir, p->program, p->offset});
            int offset = p->offset;
            CommandArg arg;
            if (r != nullptr) {
                arg.kind = p->second_form ? AK_IND_NUMBER : AK_NUMBER;
                arg.payload.num = r->slot;
                // A record with a count above 0 has other holders and is left alone. For an unheld
                // one the count is set to 1, so that the release has a hold to give up.
                if (!prog_insert_step_after(&offset, CMD_EMBEDDED_EQN, &arg, nullptr) && r->refcount == 0) {
                    // Nobody holds the new record: give its slot back.
                    r->refcount = 1;
                    val_release_equation_slot(r->slot);
                }
            } else {
                arg.kind = AK_LONG_TEXT;
                arg.length = static_cast<uint16_t>(p->length);
                arg.payload.long_text = p->text;
                prog_insert_step_after(&offset, CMD_XSTR, &arg, nullptr);
            }
        }
        prog_set_position(saved);
        pending_head = p->next;
        // Freed only after the insertion, because long_text points into this entry.
        mem_free(p);
    }
}
