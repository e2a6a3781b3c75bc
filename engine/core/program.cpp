// Program memory: the step code, fetch and store, the branch-target cache,
// lengths and line numbers, splitting at END.
//
// Map of this file:
//   globals and lookup
//   label matching
//   decoding and the branch-target cache
//   encoding and inserting, splitting at END
//   lengths, line numbers and room
#include "core/program.h"

#include <cstring>

#include "core/command_table.h"
#include "core/program_code.h"
#include "core/program_state_own.h"
#include "core/display_calls.h"
#include "display/print_listing.h"
#include "display/print_trace.h"
#include "memory/equation_refs.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/number_text.h"
#include "numbers/real_format.h"

// ---- globals and lookup -------------------------------------------------------------
namespace prog_detail { ProgramState state; }

namespace {

// Does the LBL step at p answer the wanted local label?
bool local_label_matches(const uint8_t *p, const CommandArg *want) {
    int kind = prog_code_kind(p);
    char letter = static_cast<char>(p[2]);
    switch (want->kind) {
    case AK_NUMBER:
        if (kind == AK_NUMBER) return prog_code_number(p) == want->payload.num;
        if (kind == AK_STACK) {
            // Numbers 112-116 reach the labels kept as stack letters.
            static const char letters[] = "TZYXL";
            int i = want->payload.num - 112;
            return i >= 0 && i < 5 && letter == letters[i];
        }
        return false;
    case AK_STACK: return kind == AK_STACK && letter == want->payload.letter;
    case AK_LOCAL_LABEL: return kind == AK_LOCAL_LABEL && letter == want->payload.letter;
    default: return false;
    }
}

// Search from start forward, once round the program: END wraps to offset 0
// and the search stops on coming back to start.
int32_t find_local_label_from(const ProgramEntry *e, int start, const CommandArg *want) {
    const uint8_t *code = e->code;
    const int end = e->code_length - 2;
    if (start < 0) start = 0;
    bool wrapped = false;
    int pos = start;
    for (;;) {
        if (wrapped && pos >= start) return ARG_TARGET_NOT_FOUND;
        if (pos >= end) {
            if (start == 0) return ARG_TARGET_NOT_FOUND;
            wrapped = true;
            pos = 0;
            continue;
        }
        const uint8_t *p = code + pos;
        if (prog_code_command(p) == CMD_LBL && local_label_matches(p, want)) return pos;
        pos += prog_code_raw_length(p);
    }
}

// The radix mark the number literal texts are shown with, and the other one.
inline void radix_marks(char *current, char *other) {
    bool point = flag_is_set(FLAG_DECIMAL_POINT);
    *current = point ? '.' : ',';
    *other = point ? ',' : '.';
}

}  // namespace

// ---- decoding and the branch-target cache ------------------------------------------------
namespace {

// Decodes the one step at *offset into arg; returns its command.
int fetch_one(ProgramEntry *e, int *offset, CommandArg *arg, bool resolve, const char **literal_text) {
    uint8_t *code = e->code;
    const int at = *offset;
    const uint8_t *p = code + at;
    const int cmd = prog_code_command(p);
    int kind = prog_code_kind(p);
    int pos = at + 2;
    bool pending = false;
    int target_pos = pos;
    if (prog_step_has_target(cmd, kind)) {
        if (resolve) {
            int32_t t = prog_code_read_target(code + pos);
            if (t != ARG_TARGET_UNRESOLVED) arg->target = t;
            else pending = true;
        }
        pos += 4;
    } else {
        arg->target = ARG_TARGET_UNRESOLVED;
    }

    switch (kind) {
    case AK_NUMBER: case AK_NEG_NUMBER: case AK_IND_NUMBER: {
        int len;
        uint32_t v = prog_code_read_number(code + pos, &len);
        pos += len;
        if (kind == AK_NEG_NUMBER) {
            v = 0u - v;
            kind = AK_NUMBER;
        }
        arg->payload.num = static_cast<int32_t>(v);
        arg->length = 0;
        break;
    }
    case AK_STACK: case AK_IND_STACK: case AK_LOCAL_LABEL:
        arg->payload.letter = static_cast<char>(code[pos++]);
        arg->length = 0;
        break;
    case AK_NAME: case AK_IND_NAME: {
        int len = code[pos];
        std::memcpy(arg->payload.text, code + pos + 1, len);
        arg->length = static_cast<uint16_t>(len);
        pos += 1 + len;
        break;
    }
    case AK_LITERAL:
        std::memcpy(&arg->number, code + pos, PROG_REAL_BYTES);
        pos += PROG_REAL_BYTES;
        arg->length = 0;
        break;
    case AK_LONG_TEXT: {
        int len = code[pos] | code[pos + 1] << 8;
        arg->length = static_cast<uint16_t>(len);
        arg->payload.long_text = reinterpret_cast<const char *>(code + pos + 2);
        pos += 2 + len;
        break;
    }
    default:
        arg->length = 0;
        break;
    }
    arg->kind = static_cast<uint8_t>(kind);

    if (cmd == CMD_NUMBER) {
        if (p[1] & PROG_TEXT_BIT) {
            // The text keeps the radix mark of its time; show it in today's.
            char current, other;
            radix_marks(&current, &other);
            char *t = reinterpret_cast<char *>(code + pos);
            int n = 0;
            for (; t[n] != 0; n++)
                if (t[n] == other) t[n] = current;
            if (literal_text) *literal_text = t;
            pos += n + 1;
        } else if (literal_text) {
            *literal_text = nullptr;
        }
        if (kind == AK_NUMBER) {
            arg->number = real_from_int(arg->payload.num);
            arg->kind = AK_LITERAL;
        }
    }

    if (pending) {
        int32_t t = ARG_TARGET_UNRESOLVED;
        if (cmd == CMD_GTOL || cmd == CMD_XEQL) {
            // Only a direct line number names a line; an indirect one is
            // resolved by the handler each time.
            if (arg->kind == AK_NUMBER) t = prog_line_to_target(arg->payload.num);
        } else {
            // From the step after the branch: the cache then depends on the
            // step's place only, whoever decodes it.
            t = find_local_label_from(e, pos, arg);
        }
        arg->target = t;
        if (t != ARG_TARGET_UNRESOLVED) {
            prog_code_write_target(code + target_pos, t);
            e->targets_cleared = 0;
        }
    }
    *offset = pos;
    return cmd;
}

}  // namespace

void prog_fetch_step(int *offset, int *command, CommandArg *arg, bool resolve,
                     const char **literal_text) {
    prog_fetch_step_in(prog_current(), offset, command, arg, resolve, literal_text);
}

void prog_fetch_step_in(ProgramEntry *e, int *offset, int *command, CommandArg *arg, bool resolve,
                        const char **literal_text) {
    if (e == nullptr || *offset < 0 || *offset > e->code_length - 2) {
        // No program or no step there: behave as END so that a caller stops.
        *command = CMD_END;
        arg->kind = AK_NONE;
        arg->length = 0;
        arg->target = ARG_TARGET_UNRESOLVED;
        return;
    }
    int cmd = fetch_one(e, offset, arg, resolve, literal_text);
    if (cmd == CMD_N_PLUS_U) {
        const int after = *offset;
        int pos = after;
        if (fetch_one(e, &pos, arg, false, literal_text) == CMD_NUMBER) {
            CalcReal value = arg->number;
            if (fetch_one(e, &pos, arg, false, nullptr) == CMD_XSTR) {
                arg->number = value;
                *offset = pos;
                *command = CMD_N_PLUS_U;
                return;
            }
        }
        // An N+U without its number and unit stands alone.
        arg->kind = AK_NONE;
        arg->length = 0;
        arg->target = ARG_TARGET_UNRESOLVED;
        if (literal_text) *literal_text = nullptr;
        *offset = after;
    }
    *command = cmd;
}

// ---- the run loop's decoded steps ------------------------------------------------------
namespace prog_detail {
DecodedStep decoded_steps[DECODED_STEP_SLOTS];
uint64_t step_run = 1;
}

void prog_fetch_run_step_decoding(ProgramEntry *e, int *offset, int *command, CommandArg *arg) {
    using prog_detail::DecodedStep;
    *arg = CommandArg{};
    const int at = *offset;
    if (e == nullptr || at < 0 || at > e->code_length - 2) return prog_fetch_step_in(e, offset, command, arg, true, nullptr);
    DecodedStep &d = prog_detail::decoded_slot(e->code, at);
    prog_fetch_step_in(e, offset, command, arg, true, nullptr);
    const int length = *offset - at;
    const uint8_t *p = e->code + at;
    // A branch whose label is not found yet is searched for again next time.
    const bool unresolved =
        prog_step_has_target(prog_code_command(p), prog_code_kind(p)) && arg->target == ARG_TARGET_UNRESOLVED;
    if (length <= 0 || length > prog_detail::DECODED_STEP_BYTES || unresolved) return;
    d.code = e->code;
    d.offset = at;
    d.next = *offset;
    d.command = static_cast<int16_t>(*command);
    d.length = static_cast<uint8_t>(length);
    d.radix = prog_detail::radix_now();
    std::memset(d.bytes, 0, sizeof d.bytes);
    std::memcpy(d.bytes, p, static_cast<size_t>(length));
    uint8_t mask[sizeof d.mask] = {};
    std::memset(mask, 0xFF, length < 8 ? static_cast<size_t>(length) : sizeof mask);
    std::memcpy(&d.mask, mask, sizeof d.mask);
    std::memcpy(&d.head, d.bytes, sizeof d.head);
    d.run = prog_detail::step_run;
    d.arg = *arg;
}

void prog_clear_targets(int dir, int program, bool force) {
    ProgramEntry *e = prog_entry(dir, program);
    if (e == nullptr || (!force && e->targets_cleared)) return;
    uint8_t *code = e->code;
    for (int pos = 0; pos < e->code_length; pos += prog_code_raw_length(code + pos))
        if (prog_step_has_target(prog_code_command(code + pos), prog_code_kind(code + pos)))
            prog_code_write_target(code + pos + 2, ARG_TARGET_UNRESOLVED);
    e->targets_cleared = 1;
}

int32_t prog_find_local_label(const CommandArg *arg) {
    ProgramEntry *e = prog_current();
    if (e == nullptr) return ARG_TARGET_NOT_FOUND;
    return find_local_label_from(e, prog_state_own().pos.offset, arg);
}

// ---- encoding and inserting, splitting at END -------------------------------------------
namespace {

// A step without its text: head, target cache and the longest payload.
constexpr int HEAD_MAX = 2 + 4 + 1 + AK_NAME_CAPACITY;
// Keeps the int arithmetic of lengths and capacities far from overflow.
constexpr int STEP_MAX = 1 << 28;

inline int round_up(int n, int unit) { return (n + unit - 1) / unit * unit; }

// The capacity a buffer that must hold `need` bytes grows to: half as much
// again (at least PROG_CODE_GROWTH more), so that a long run of stores (an
// import, a paste) copies each byte a bounded number of times instead of
// once per step.  need <= 2 * STEP_MAX keeps this within an int.
inline int grown_capacity(int need) {
    const int extra = need / 2 > PROG_CODE_GROWTH ? need / 2 : PROG_CODE_GROWTH;
    return round_up(need + extra, PROG_CODE_GROWTH);
}

bool label_is_global(int command, int kind) { return command == CMD_LBL && kind == AK_NAME; }

// The canonical text matches the typed one when they have one length and,
// position by position, the characters are equal, or the canonical one is the
// exponent mark and the typed one 'E' or 'e', or both are radix marks.
bool same_as_canonical(const char *typed, int typed_length, const char *canonical) {
    if (static_cast<int>(std::strlen(canonical)) != typed_length) return false;
    for (int i = 0; i < typed_length; i++) {
        char t = typed[i], c = canonical[i];
        if (t == c) continue;
        if (c == CHAR_EXPONENT && (t == 'E' || t == 'e')) continue;
        if ((t == '.' || t == ',') && (c == '.' || c == ',')) continue;
        return false;
    }
    return true;
}

// Integral values -2147483647..2147483647 are held as integers; the bounds
// are checked first, so 1e40, infinities and NaN stay literals.
bool literal_as_int(const CalcReal &v, int32_t *out) {
    static const CalcReal lo = real_from_int(-2147483647), hi = real_from_int(2147483647);
    if (!real_is_integral(v) || real_lt(v, lo) || real_gt(v, hi)) return false;
    *out = real_to_int(v);
    return true;
}

// Lines stored in bulk (state load, memory clear, compiled equations) are
// not the user's typing: they are not printed.
void print_if_tracing(int dir, int program, int offset) {
    if (prog_state_own().loading) return;
    if (print_tracing()) print_program_line(dir, program, offset);
}

void after_program_change(int dir, int program) {
    prog_clear_targets(dir, program, false);
    dir_clear_return_stack();
    prog_refresh_varmenu();
}

// Split the program at offset: the bytes from there (ending with the old END)
// become a new program right after it, and the old one ends at offset.
bool split_at_end(Directory *d, int program, int offset) {
    ProgramEntry *e = &d->programs[program];
    if (offset > e->code_length - 2) offset = e->code_length - 2;
    const int tail = e->code_length - offset;
    const int capacity = round_up(tail, PROG_CODE_GROWTH);
    uint8_t *code = static_cast<uint8_t *>(mem_alloc(capacity));
    if (code == nullptr) return false;
    if (!dir_grow_programs(d, 1)) {
        mem_free(code);
        return false;
    }
    e = &d->programs[program];
    std::memcpy(code, e->code + offset, tail);
    std::memmove(&d->programs[program + 2], &d->programs[program + 1],
                 sizeof(ProgramEntry) * (d->program_count - program - 1));
    d->program_count++;
    d->programs[program + 1] = dir_program_with_code(code, capacity, tail);
    // offset + 2 <= the old length <= capacity: no room is needed.
    e->code[offset] = PROG_END_BYTE0;
    e->code[offset + 1] = 0;
    e->code_length = offset + 2;
    prog_state_own().pos.program = program + 1;
    print_if_tracing(d->id, program, offset);
    if (d->id != 1 && !prog_state_own().defer_labels) prog_rebuild_labels_of(d);
    prog_clear_targets(d->id, program, true);
    prog_clear_targets(d->id, program + 1, true);
    dir_clear_return_stack();
    prog_refresh_varmenu();
    return true;
}

// Copies the typed text of a number literal into the step: radix marks of
// the other convention become today's, 'E' and 'e' the exponent mark.
void copy_literal_text(uint8_t *to, const char *text, int length) {
    char current, other;
    radix_marks(&current, &other);
    for (int i = 0; i < length; i++) {
        char c = text[i];
        if (c == other) c = current;
        else if (c == 'E' || c == 'e') c = CHAR_EXPONENT;
        to[i] = static_cast<uint8_t>(c);
    }
    to[length] = 0;
}

bool store_step(int offset, int command, const CommandArg *arg_in, const char *text, int text_length);

// A typed number with a unit ("1.5_m"): N+U, the number, XSTR of the unit,
// each stored at the offset first given so that they end in that order.
bool store_number_with_unit(int offset, const CommandArg *arg, const char *text, int text_length,
                            int underscore) {
    const int unit_length = text_length - underscore - 1 < PROG_LONG_TEXT_MAX
                                ? text_length - underscore - 1
                                : PROG_LONG_TEXT_MAX;
    // All the room at once, so that the three steps go in together or not at all.
    if (!prog_reserve(2 + HEAD_MAX + PROG_REAL_BYTES + underscore + 1 + 4 + unit_length)) {
        prog_show_error(E_INSUFFICIENT_MEMORY);
        return false;
    }
    uint8_t f15 = flag_byte(FLAG_PRINT_TRACE), f16 = flag_byte(FLAG_PRINT_STACK);
    flag_clear(FLAG_PRINT_TRACE); flag_clear(FLAG_PRINT_STACK);
    bool ok = store_step(offset, CMD_NUMBER, arg, underscore > 0 ? text : nullptr, underscore);
    if (ok) {
        CommandArg unit;
        unit.kind = AK_LONG_TEXT;
        unit.length = static_cast<uint16_t>(unit_length);
        unit.payload.long_text = text + underscore + 1;
        int at = offset;
        ok = prog_insert_step_after(&at, CMD_XSTR, &unit, nullptr);
    }
    flag_put(FLAG_PRINT_TRACE, f15);
    flag_put(FLAG_PRINT_STACK, f16);
    CommandArg none;
    none.kind = AK_NONE;
    return ok && store_step(offset, CMD_N_PLUS_U, &none, nullptr, 0);
}

bool store_step(int offset, int command, const CommandArg *arg_in, const char *text, int text_length) {
    Directory *d = dir_by_id(prog_state_own().pos.dir);
    if (d == nullptr || prog_state_own().pos.program < 0 || prog_state_own().pos.program >= d->program_count ||
        !command_is_valid(command)) {
        prog_show_error(E_INTERNAL_ERROR);
        return false;
    }
    const int program = prog_state_own().pos.program;
    ProgramEntry *e = &d->programs[program];

    // 1. Program mode edits only the current directory's unlocked programs.
    if (flag_is_set(FLAG_PROGRAM_MODE)) {
        Directory *current = dir_current();
        if (current == nullptr || current->id != d->id) {
            prog_show_error(E_RESTRICTED_OPERATION);
            return false;
        }
        if (e->flags & 1) {
            prog_show_error(E_PROGRAM_LOCKED);
            return false;
        }
    }
    // 2.
    if (offset < 0) offset = 0;
    if (offset > e->code_length) offset = e->code_length;

    // 3. Normalise the argument.
    CommandArg a = *arg_in;
    uint32_t magnitude = static_cast<uint32_t>(a.payload.num);
    if (command != CMD_NUMBER || text_length == 0) text = nullptr;
    if (a.kind == AK_NUMBER && a.payload.num < 0) {
        a.kind = AK_NEG_NUMBER;
        magnitude = 0u - magnitude;
    } else if (command == CMD_NUMBER) {
        if (text != nullptr) {
            const void *u = std::memchr(text, '_', text_length);
            if (u != nullptr)
                return store_number_with_unit(offset, &a, text, text_length,
                                              static_cast<int>(static_cast<const char *>(u) - text));
            if (real_iszero(a.number) || same_as_canonical(text, text_length, real_format_canonical(a.number)))
                text = nullptr;
        }
        int32_t n;
        if (literal_as_int(a.number, &n)) {
            a.kind = n >= 0 ? AK_NUMBER : AK_NEG_NUMBER;
            magnitude = n >= 0 ? static_cast<uint32_t>(n) : 0u - static_cast<uint32_t>(n);
        } else {
            a.kind = AK_LITERAL;
        }
    } else if (a.kind == AK_LABEL_REF) {
        Directory *ld = dir_by_id(a.target);
        const LabelEntry *label = ld ? prog_label_at(ld, a.payload.num) : nullptr;
        if (label == nullptr) {
            prog_show_error(E_LABEL_NOT_FOUND);
            return false;
        }
        a.kind = AK_NAME;
        a.length = label->length;
        std::memcpy(a.payload.text, label->name, label->length);
    }
    if (command != CMD_NUMBER) text = nullptr;

    // 4. Assemble the head, cache and payload; texts go straight into the gap.
    uint8_t head[HEAD_MAX];
    int n = 0;
    head[n++] = static_cast<uint8_t>(command & 0xFF);
    head[n++] = static_cast<uint8_t>((a.kind & 0x0F) | ((command >> 8) & 7) << 4 | (text ? PROG_TEXT_BIT : 0));
    if (prog_step_has_target(command, a.kind)) {
        prog_code_write_target(head + n, ARG_TARGET_UNRESOLVED);
        n += 4;
    }
    int tail_length = 0;   // bytes copied after the head
    switch (a.kind) {
    case AK_NUMBER: case AK_NEG_NUMBER: case AK_IND_NUMBER: {
        uint8_t digits[5];
        int k = 0;
        do {
            digits[k++] = magnitude & 0x7F;
            magnitude >>= 7;
        } while (magnitude != 0);
        digits[0] |= 0x80;
        while (k > 0) head[n++] = digits[--k];
        break;
    }
    case AK_STACK: case AK_IND_STACK: case AK_LOCAL_LABEL:
        head[n++] = static_cast<uint8_t>(a.payload.letter);
        break;
    case AK_NAME: case AK_IND_NAME: {
        int len = a.length < AK_NAME_CAPACITY ? a.length : AK_NAME_CAPACITY;
        head[n++] = static_cast<uint8_t>(len);
        std::memcpy(head + n, a.payload.text, len);
        n += len;
        break;
    }
    case AK_LITERAL:
        tail_length = PROG_REAL_BYTES;
        break;
    case AK_LONG_TEXT:
        tail_length = a.length;   // 16 bits: at most PROG_LONG_TEXT_MAX
        head[n++] = static_cast<uint8_t>(a.length & 0xFF);
        head[n++] = static_cast<uint8_t>(a.length >> 8);
        break;
    default:
        break;
    }
    if (text != nullptr) tail_length += text_length + 1;
    if (text_length >= STEP_MAX || e->code_length > STEP_MAX) {
        prog_show_error(E_INSUFFICIENT_MEMORY);
        return false;
    }
    const int length = n + tail_length;

    // 5. END into a program with steps splits it.
    if (command == CMD_END && e->code_length > 0) {
        if (!split_at_end(d, program, offset)) {
            prog_show_error(E_INSUFFICIENT_MEMORY);
            return false;
        }
        return true;
    }

    // 6. Open a gap and fill it.
    if (e->code_capacity < e->code_length + length) {
        const int capacity = grown_capacity(e->code_length + length);
        uint8_t *code = static_cast<uint8_t *>(mem_alloc(capacity));
        if (code == nullptr) {
            prog_show_error(E_INSUFFICIENT_MEMORY);
            return false;
        }
        if (e->code_length > 0) {
            std::memcpy(code, e->code, offset);
            std::memcpy(code + offset + length, e->code + offset, e->code_length - offset);
        }
        mem_free(e->code);
        e->code = code;
        e->code_capacity = capacity;
    } else {
        std::memmove(e->code + offset + length, e->code + offset, e->code_length - offset);
    }
    uint8_t *gap = e->code + offset;
    std::memcpy(gap, head, n);
    if (a.kind == AK_LITERAL) {
        std::memcpy(gap + n, &a.number, PROG_REAL_BYTES);
        n += PROG_REAL_BYTES;
    } else if (a.kind == AK_LONG_TEXT && a.length > 0) {
        std::memcpy(gap + n, a.payload.long_text, a.length);
        n += a.length;
    }
    if (text != nullptr) copy_literal_text(gap + n, text, text_length);
    e->code_length += length;

    // 7.
    if (command == CMD_EMBEDDED_EQN && !prog_state_own().loading) dir_equation_ref_add(a.payload.num);
    // 8.
    if (command != CMD_END) print_if_tracing(d->id, program, offset);
    // 9. Directory 1 keeps no label table.
    if (d->id != 1 && !prog_state_own().defer_labels) {
        if (command == CMD_END || label_is_global(command, a.kind)) prog_rebuild_labels_of(d);
        else prog_shift_labels(d->id, program, offset, length);
    }
    // 10.
    if (!prog_state_own().loading) after_program_change(d->id, program);
    return true;
}

}  // namespace

bool prog_store_step(int offset, int command, const CommandArg *arg, const char *literal_text) {
    const size_t len = literal_text ? std::strlen(literal_text) : 0;
    if (len >= static_cast<size_t>(STEP_MAX)) {
        prog_show_error(E_INSUFFICIENT_MEMORY);
        return false;
    }
    return store_step(offset, command, arg, literal_text, static_cast<int>(len));
}

bool prog_insert_step_here(int command, const CommandArg *arg, const char *literal_text) {
    return prog_insert_step_after(&prog_state_own().pos.offset, command, arg, literal_text);
}

bool prog_insert_step_after(int *offset, int command, const CommandArg *arg, const char *literal_text) {
    int at = *offset;
    if (at < 0) {
        at = 0;
    } else {
        ProgramEntry *e = prog_current();
        if (e != nullptr && at <= e->code_length - 2 && !prog_code_is_end(e->code + at))
            at += prog_code_line_length(e->code + at);
    }
    if (!prog_store_step(at, command, arg, literal_text)) return false;
    *offset = at;
    return true;
}

// ---- lengths, line numbers and room -----------------------------------------------------
int prog_step_length(int dir, int program, int offset) {
    ProgramEntry *e = prog_entry(dir, program);
    if (e == nullptr || offset < 0 || offset > e->code_length - 2) return 0;
    return prog_code_line_length(e->code + offset);
}

bool prog_reserve(int n) {
    ProgramEntry *e = prog_current();
    if (e == nullptr) return false;
    if (n < 0 || n > STEP_MAX) return false;
    if (e->code_capacity >= e->code_length + n) return true;
    void *p = mem_realloc(e->code, e->code_length + n);
    if (p == nullptr) return false;
    e->code = static_cast<uint8_t *>(p);
    e->code_capacity = e->code_length + n;
    return true;
}

int prog_walk_lines(int count, bool to_line) {
    ProgramEntry *e = prog_current();
    if (e == nullptr || e->code_length < 2) return to_line ? 0 : -1;
    const uint8_t *code = e->code;
    int pos = 0, line = 1;
    for (;;) {
        if (to_line ? pos >= count : line == count) return to_line ? line : pos;
        if (prog_code_is_end(code + pos)) return to_line ? line : pos;
        pos += prog_code_line_length(code + pos);
        line++;
    }
}

int prog_line_to_offset(int line) { return line <= 0 ? -1 : prog_walk_lines(line, false); }

int prog_line_to_target(int line) {
    if (line < 0) return ARG_TARGET_NOT_FOUND;
    if (line == 0) return -1;
    const int offset = prog_walk_lines(line, false);
    return prog_walk_lines(offset, true) == line ? offset : ARG_TARGET_NOT_FOUND;
}
int prog_offset_to_line(int offset) { return offset < 0 ? 0 : prog_walk_lines(offset, true); }

namespace {

// Converts in another program: the position points there for the walk.
int convert_in(int dir, int program, int value, int (*convert)(int)) {
    if (program < 0) return value;
    ProgramPosition saved = prog_state_own().pos;
    prog_state_own().pos = ProgramPosition{dir, program, saved.offset};
    int r = convert(value);
    prog_state_own().pos = saved;
    return r;
}

}  // namespace

int prog_line_to_offset_in(int dir, int program, int line) {
    return convert_in(dir, program, line, prog_line_to_offset);
}

int prog_offset_to_line_in(int dir, int program, int offset) {
    return convert_in(dir, program, offset, prog_offset_to_line);
}
