// Program memory: every directory owns a list of programs, each one growable
// byte buffer of encoded steps that always ends with END.  The step code lives
// in memory only (files carry programs in the raw program code and positions
// as line numbers), so it may change without touching any file format.
//
// One step:
//   byte 0   command number, bits 0-7
//   byte 1   bits 0-3 argument kind (ArgKind), bits 4-6 command bits 8-10,
//            bit 7 a literal text follows (number literals only)
//   4 bytes  cached branch target, big-endian, FF FF FF FF = not resolved
//            (GTO and XEQ with kind 1, 3 or 9; GTOL and XEQL with any kind)
//   payload  by kind: numbers in base-128 digits, most significant first, bit 7
//            on the last; one letter; length byte + name; the CalcReal's bytes;
//            16-bit length (low byte first) + long text
//   text     the typed text of a number literal, NUL-terminated
// A number-with-unit line is three steps (N+U, the number, XSTR of the unit)
// but one line.
//
// Map of this header:
//   command numbers, positions and globals
//   decoding and the branch-target cache
//   encoding and inserting
//   lengths, line numbers and room
//   labels and deletion
#pragma once

#include "core/command_numbers.h"
#include <cstdint>
#include <cstring>

#include "core/command_arg.h"
#include "memory/directory.h"
#include "memory/flags.h"

// ---- command numbers, positions and globals -------------------------------------
// Command numbers program memory gives a meaning (keep in step with command_table).

// Least growth of a code buffer past the step needing it (half its length if more); the capacity unit.
constexpr int PROG_CODE_GROWTH = 512;
// Bytes of a CalcReal in a kind-10 payload.
constexpr int PROG_REAL_BYTES = static_cast<int>(sizeof(CalcReal));
// The longest text a kind-12 step can hold: its length is 16 bits.
constexpr int PROG_LONG_TEXT_MAX = 65535;

struct ProgramPosition {
    int32_t dir;      // directory id
    int32_t program;  // index in that directory; negative: a return-stack marker
    int32_t offset;   // byte offset of the current step; -1 = line 0
};

// Where program memory stands and how stores behave.  Written by the program
// module only (program*.cpp) and by the state file's reader, through
// program_state_own.h; everyone else writes through the functions below.
struct ProgramState {
    ProgramPosition pos = {-1, 0, -1};  // the current program and step; set by GTO, editing, the run loop
    // Set while program memory is filled in bulk (state load, memory clear, the
    // equation code generator, directory creation): stores then skip equation
    // references, target clearing, return-stack clearing and redisplay.
    bool loading = false;
    // While set, storing steps leaves the label tables alone; whoever set it
    // rebuilds them once at the end (an import of many labels stays linear).
    bool defer_labels = false;
};

namespace prog_detail { extern ProgramState state; }   // written by the program module only
inline const ProgramState &prog_state() { return prog_detail::state; }

// Moves to another program and step (GTO, a call, a return, a save-and-restore).
inline void prog_set_position(const ProgramPosition &pos) { prog_detail::state.pos = pos; }
// Moves to another step of the current program; -1 is line 0.  Inline: the
// run loop moves the offset every step.
inline void prog_set_offset(int32_t offset) { prog_detail::state.pos.offset = offset; }
// Renumbers the current program after programs before it came or went.
inline void prog_set_program(int32_t program) { prog_detail::state.pos.program = program; }
// Starts or ends a bulk fill of program memory (see ProgramState::loading).
inline void prog_set_loading(bool loading) { prog_detail::state.loading = loading; }
// Starts or ends a run of stores that leave the label tables to be rebuilt once.
inline void prog_set_defer_labels(bool defer) { prog_detail::state.defer_labels = defer; }

// A program of a directory; none when they name none (a marker, a stale id).
// Inline: the run loop looks up the current program every step.
inline ProgramEntry *prog_entry(int dir, int program) {
    Directory *d = dir_by_id(dir);
    if (d == nullptr || program < 0 || program >= d->program_count) return nullptr;
    return &d->programs[program];
}
inline ProgramEntry *prog_current() { return prog_entry(prog_detail::state.pos.dir, prog_detail::state.pos.program); }

inline bool prog_step_has_target(int command, int kind) {
    if (command == CMD_GTOL || command == CMD_XEQL) return true;
    return (command == CMD_GTO || command == CMD_XEQ) &&
           (kind == AK_NUMBER || kind == AK_STACK || kind == AK_LOCAL_LABEL);
}

// ---- decoding and the branch-target cache ------------------------------------------
// Decodes the step at *offset of the current program and moves *offset
// past it (past the whole line for N+U).  Number literals come out as
// AK_LITERAL, kind 2 as AK_NUMBER negated, an N+U line as command 498 with the
// unit text (AK_LONG_TEXT) and the value in number.  resolve: fill and use the
// branch-target cache; otherwise arg->target keeps what the caller put there.
// literal_text (may be none): for a number literal, its typed text inside the
// program buffer or none; untouched for other commands.  Texts handed out
// point into the program and live until it changes.  Allocates nothing.
void prog_fetch_step(int *offset, int *command, CommandArg *arg, bool resolve,
                     const char **literal_text);
// The same on a program the caller already looked up (the run loop's, which
// is prog_current()); e may be none.
void prog_fetch_step_in(ProgramEntry *e, int *offset, int *command, CommandArg *arg, bool resolve,
                        const char **literal_text);
// The run loop's fetch: prog_fetch_step_in with resolve and no literal text,
// through a cache of decoded steps.  A step is kept with the bytes it was
// decoded from, and a hit needs the same buffer, offset, bytes and radix
// mark: whatever changes a program (an edit, an import, a clear, the
// programs of a directory moving, a branch target reset) can never leave a
// stale step behind, and no writer of program memory has to drop one.
//
// Within one run of steps the compare is made once a step.  A run is what
// the run loop does between two calls of prog_new_step_run: it starts one
// when it starts, and again after any command but the few that leave program
// memory and the radix mark alone (exec_invoke knows which), after a traced
// step and after any result other than a plain success.  Nothing else writes
// program memory while the loop runs, so a step compared in the current run
// is still as it was.
//
// arg is filled whole.  Allocates nothing.
namespace prog_detail {
constexpr int DECODED_STEP_BYTES = 32;
struct DecodedStep {
    const uint8_t *code = nullptr;  // the buffer the step lies in; none: an empty slot
    int32_t offset = -1;
    int32_t next = 0;               // the offset after the step (after a whole N+U line)
    int16_t command = 0;
    uint8_t length = 0;             // next - offset
    char radix = 0;                 // the radix mark a literal's text was written in
    uint64_t head = 0, mask = 0;    // the first bytes (up to 8) and which of 8 they are
    uint8_t bytes[DECODED_STEP_BYTES];
    uint64_t run = 0;               // the run of steps it was last compared in
    CommandArg arg;
};
constexpr int DECODED_STEP_SLOTS = 1024;  // a power of two
extern DecodedStep decoded_steps[DECODED_STEP_SLOTS];
extern uint64_t step_run;   // never wraps: a step of an old run never passes as checked

inline DecodedStep &decoded_slot(const uint8_t *code, int offset) {
    // Consecutive steps of one program land in consecutive slots.
    const uint64_t buffer = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(code)) * 0x9E3779B97F4A7C15ull;
    return decoded_steps[(static_cast<unsigned>(offset) + static_cast<unsigned>(buffer >> 44)) &
                         (DECODED_STEP_SLOTS - 1)];
}
inline char radix_now() { return flag_is_set(FLAG_DECIMAL_POINT) ? '.' : ','; }
}  // namespace prog_detail

inline void prog_new_step_run() { prog_detail::step_run++; }

// The kept step's bytes and radix mark against the program's: in one word
// where the step and the seven bytes after it lie within the program, byte
// by byte near its end.
inline bool prog_step_bytes_unchanged(const ProgramEntry *e, int at, const prog_detail::DecodedStep &d) {
    if (d.next > e->code_length || d.radix != prog_detail::radix_now()) return false;
    if (at + 8 > e->code_length) return std::memcmp(d.bytes, e->code + at, d.length) == 0;
    uint64_t head;
    std::memcpy(&head, e->code + at, sizeof head);
    return (head & d.mask) == d.head && (d.length <= 8 || std::memcmp(d.bytes + 8, e->code + at + 8, d.length - 8u) == 0);
}

// Decodes and keeps the step: the long way.
void prog_fetch_run_step_decoding(ProgramEntry *e, int *offset, int *command, CommandArg *arg);

inline void prog_fetch_run_step(ProgramEntry *e, int *offset, int *command, CommandArg *arg) {
    const int at = *offset;
    if (e != nullptr && at >= 0) {
        prog_detail::DecodedStep &d = prog_detail::decoded_slot(e->code, at);
        if (d.code == e->code && d.offset == at &&
            (d.run == prog_detail::step_run || prog_step_bytes_unchanged(e, at, d))) {
            d.run = prog_detail::step_run;
            *arg = d.arg;
            *offset = d.next;
            *command = d.command;
            return;
        }
    }
    prog_fetch_run_step_decoding(e, offset, command, arg);
}

// Resets every cached branch target of the program.  Unless force, nothing
// happens when none was filled since the last reset.
void prog_clear_targets(int dir, int program, bool force);

// ---- encoding and inserting ---------------------------------------------------------
// Encodes one step and inserts it at the byte offset (-1: 0) of the program
// the position names.  literal_text: the typed text of a number literal (148), or
// none.  END into a non-empty program splits it there and moves the position to
// the new program (its offset is the caller's to set).  false when refused
// (in program mode: another directory's program, a locked one) or when memory
// ran out, with the message shown and the program unchanged.
bool prog_store_step(int offset, int command, const CommandArg *arg, const char *literal_text);
// Inserts after the line at *offset: -1 inserts at 0, an offset on END stays
// (the step goes in front of END), others move past that line.  On success
// *offset names the new step; on failure it is unchanged.
bool prog_insert_step_after(int *offset, int command, const CommandArg *arg,
                            const char *literal_text);
// The same at the current position, which then names the new step.
bool prog_insert_step_here(int command, const CommandArg *arg, const char *literal_text);

// ---- lengths, line numbers and room ---------------------------------------------------
// Byte length of the step (of the whole N+U line) at an offset of a program.
int prog_step_length(int dir, int program, int offset);
// Makes room for n more bytes in the current program; false: unchanged.
bool prog_reserve(int n);

// Lines: line 1 is the step at offset 0; END is the last line.  Line 0 is
// offset -1.  A line past END gives END's offset; an offset past END, END's line.
int prog_line_to_offset(int line);
int prog_offset_to_line(int offset);
// The offset of a line a local branch (GTOL, XEQL) goes to: -1 for line 0,
// ARG_TARGET_NOT_FOUND for a negative line or one past END.
int prog_line_to_target(int line);
// The same for another program; a negative program index (a marker) gives
// the input back.
int prog_line_to_offset_in(int dir, int program, int line);
int prog_offset_to_line_in(int dir, int program, int offset);
// The common walk of the current program: to_line false gives the
// offset of line count, true the line of offset count.
int prog_walk_lines(int count, bool to_line);

// ---- labels and deletion -------------------------------------------------------------------
// The label table of a directory: an END (length 0) or a global label per
// entry, in program and step order.  none for an index out of the table.
LabelEntry *prog_label_at(Directory *dir, int index);
void prog_label_clear(Directory *dir);                          // count 0, capacity kept
bool prog_label_append(Directory *dir, const LabelEntry &entry);  // grows by 50; false: unchanged
// Rebuilds the label table of the current directory from its programs.
void prog_rebuild_labels();
void prog_rebuild_labels_of(Directory *dir);
// Label offsets of that program at or after offset move by delta.
void prog_shift_labels(int dir, int program, int offset, int delta);
// The local label (kind 1 number, 3 stack letter, 9 character) searched from
// the offset of the position forward, once round the program; its LBL step's
// offset, or -2.  Labels stored as T, Z, Y, X, L answer the numbers 112-116.
int32_t prog_find_local_label(const CommandArg *arg);
// The global label of that name: the current directory and its parents,
// then the directories of "PATH" (not their parents), then, while a program
// runs, the running program's directory and its parents.  Within a directory
// the last program holding the name wins.  label_index (may be none): its
// index in that directory's table.
bool prog_find_global_label(const char *name, int length, ProgramPosition *found,
                            int *label_index = nullptr);
// The step after that global label of the directory is MVAR (an END entry:
// false).
bool prog_label_has_mvar(int dir, int label_index);
// Deletes the step (the N+U line) at an offset of the current program.
// END joins the program with the next one (the last program's END stays).
// The caller checks locks and keeps the position.
void prog_delete_step(int offset);

// ---- new programs ------------------------------------------------------------------------
// Core of GTO ..: unless loading, clears the return stack; unless force, an
// empty last program of the current directory is reused; otherwise a program
// (END only) is appended.  The position then names it at line 0.  false when
// memory ran out (the message shown, the position unchanged).
bool prog_goto_new_program(bool force);
