// The state file: the whole engine as a plain sequence of fixed-width
// fields in host byte order, with no tags or padding.  A header, the
// engine's globals, four sections each written and read by its owner
// (display, core, equation catalogue, solver and integrator), a trailer.
// Every version from 7 on is read; only the current one is written.  The
// plain fields of each part are listed once, in a table (core/state_fields.h)
// that both the writer and the reader walk; counted records (the stack, the
// directories, the return stack) are code around those tables.
//
// Every length, count, index and id read from a file is checked before it
// is used: a file that fails a check is corrupt, like a short one.
//
// Map of this header:
//   stream, version and flags
//   primitives
//   value and argument records
//   the core section
//   whole-file save and load
//   fields whose owners have not joined yet
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/command_arg.h"
#include "numbers/real.h"

struct Value;
union MatrixCell;
struct Directory;
struct EqnRecord;

// ---- stream, version and flags --------------------------------------------------
// fsync of a saved state file and of its folder (tests watch the calls).
extern int (*state_fsync)(int fd);

constexpr int32_t STATE_MAGIC = 0x72566e6b;   // "knVr"
// The version this engine writes.
constexpr int STATE_VERSION_CURRENT = 47;
constexpr int STATE_VERSION_OLDEST = 7;
// Files before this version hold texts with the caret codes 30 and 94 swapped.
constexpr int STATE_VERSION_CARET_SWAP = 44;

// The table of matrix and list bodies shared by several values: on saving the
// bodies already written, on loading the values already read.
struct StateSharedEntry {
    const void *body;   // saving: the body written; loading: the value read
    int32_t kind;       // loading: the value's kind
    bool open;          // loading: a list whose elements are still being read
};
struct StateSharedTable {
    StateSharedEntry *entries;
    int32_t count;
    int32_t capacity;
};

// What one save or load of the state file works with.  Written by the state
// module only (state*.cpp, through state_session_own.h); the section readers
// and writers of the other modules read it through state_session() and move
// bytes through the primitives below.  The stream is set from outside with
// state_set_stream(), the number format of a section read alone with
// state_set_file_decimal().
struct StateSession {
    // The one open stream of the state file; none when no file is open.  The
    // lifecycle opens it around a save or a load and closes it after.
    FILE *stream = nullptr;
    // Set for the whole of state_save_file(): embedded equations are then
    // written by slot.  Clear at every other time.
    bool saving = false;
    // The version of the file being read: set from the header of a load and
    // kept after it; a section read alone sets it with StateVersionScope.
    // A save writes STATE_VERSION_CURRENT whatever it holds.
    int version = STATE_VERSION_CURRENT;
    // The stream stores numbers as 16-byte decimals: set from the header of a
    // load and kept after it; a save sets it to this build's format.
    bool file_decimal = false;
    // Load only: the stream's length in bytes for state_room_for(), measured
    // when the load starts; -1 unknown (no limit).  Stale after the load.
    long stream_end = -1;
    // Save and load: the shared bodies; emptied before and after each.
    StateSharedTable shared = {nullptr, 0, 0};
    // Load only: the program position as the core section read it, its offset
    // still a line; valid from the core section until the end of the load,
    // which turns it into the offset once every program is in.
    int32_t loaded_position_line = 0;
};
namespace state_detail { extern StateSession session; }   // written by the state module only
inline const StateSession &state_session() { return state_detail::session; }
// Saves and loads go through f (open "wb" or "rb"); none: no file is open.
void state_set_stream(FILE *f);
// Numbers of the stream are read as 16-byte decimals: for a section read alone
// (a whole load takes this from the file's header).
void state_set_file_decimal(bool decimal);

// ---- primitives: true when the whole field was transferred ------------------------
bool state_write_bool(bool b);
bool state_write_byte(char c);
bool state_write_short(int16_t s);
bool state_write_int(int32_t n);
bool state_write_int32(int32_t n);
bool state_write_int64(int64_t n);
bool state_write_real(const CalcReal &x);
bool state_write_bytes(const void *bytes, int n);
bool state_read_bool(bool *b);
bool state_read_byte(char *c);
bool state_read_short(int16_t *s);
bool state_read_int(int32_t *n);
bool state_read_int32(int32_t *n);
bool state_read_int64(int64_t *n);
bool state_read_real(CalcReal *x);
bool state_read_bytes(void *bytes, int n);
// n numbers in a row, as n calls of state_read_real or state_write_real would
// move them, in as few calls on the stream as the file's format allows; the
// cells' forms move the numbers of a real matrix's number cells.
bool state_read_reals(CalcReal *x, int n);
bool state_read_real_cells(MatrixCell *cells, int n);
bool state_write_reals(const CalcReal *x, int n);
bool state_write_real_cells(const MatrixCell *cells, int n);
// A count or length read from the file, held to 0..max: false beyond.
bool state_read_count(int32_t *n, int32_t max);
// Whether the rest of the file can hold count items of at least bytes_each
// bytes: a corrupt count must not allocate what no file could fill.
bool state_room_for(int64_t count, int bytes_each);
// Records the end of the open stream for state_room_for (unknown: no limit).
void state_measure_stream();
// Whether a read wanted more than the file held (the stream's end of file,
// for a whole load, which reads ahead, the reader's own).
bool state_stream_ended();

// ---- value and argument records --------------------------------------------------
// The shared bodies of the session (StateSession::shared).
int state_find_shared(const void *body);
bool state_grow_shared();
void state_shared_reset();   // empties and frees the table

bool state_write_value(const Value *v);
// *out is none for a record of kind 0.
bool state_read_value(Value **out);
bool state_write_arg(const CommandArg &arg);
bool state_read_arg(CommandArg *arg);

// Deepest nesting of lists (and directories) a file may hold: deeper ones are
// refused rather than followed into a stack overflow.
constexpr int STATE_MAX_NESTING = 64;
// Largest count of elements, cells or bytes one record may announce.
constexpr int32_t STATE_MAX_ITEMS = 1 << 24;
constexpr int32_t STATE_MAX_RETURN_DEPTH = 1024;

// ---- the core section ---------------------------------------------------------------
bool state_write_core();
// Frees what a load replaces outright (the stack, the programs, the
// variables, the return stack, the plot).  It runs before the first field is
// read: freeing also closes what depends on the memory (the programmable
// menu, the variable menu's role), which must not undo what the file says.
void state_release_for_load();
bool state_read_core();
bool state_write_directory(Directory *dir);
bool state_read_directory(Directory **out, Directory *parent, int depth);
void state_adjust_tree_equation_refs(Directory *dir, bool add);
// Reads one equation program record into directory 1; none on failure.
EqnRecord *state_read_equation_program();
struct StateFieldTable;
// The core section's tables of the fields around its memory records.
const StateFieldTable *state_core_tables(int *n);

// ---- whole-file save and load -------------------------------------------------------
// The stream must be open ("wb").  True when every byte was written.
bool state_save_file();
bool state_save(bool *written);
// The stream must be open ("rb").  only_magic: the file held the magic and
// nothing more; too_new: a version above the current one; out_of_memory (may
// be none): the load failed because an allocation did, not for the file.
bool state_load_file(bool *only_magic, bool *too_new, bool *out_of_memory);
bool state_load_file(bool *only_magic, bool *too_new);
bool state_load(bool *only_magic, bool *too_new);

// Memory clear with its reason: 0 "Memory Clear", 1 "State File Corrupt",
// 2 "State File Too New", 3 "Insufficient Memory" (a sound file too large to
// load); any other shows nothing.
void state_memory_clear(int reason);
// Adds a step of an upper layer to memory clear (its screens and records);
// the steps run in registration order after the core's own.  False when
// every slot is taken.
bool state_on_memory_clear(void (*clear)());
// How many are registered, and forgets them (a test that checks the
// registration step).
int state_memory_clear_step_count();
void state_forget_memory_clear_steps();

// ---- fields whose owners have not joined yet -------------------------------------------
// Kept here so that a file round-trips them; each moves to its owner's module
// when that joins, behind the same name.  Every other field of the file is
// read and written through its owner's global.
// Saved state, unlike the session: a memory clear resets it, a load sets it.
// Written by the state module only (through state_session_own.h).
struct StateHeldFields {
    // core section: a flag the file keeps and nothing reads
    bool reserved_flag = false;
};
namespace state_detail { extern StateHeldFields held; }   // written by the state module only
inline const StateHeldFields &state_held() { return state_detail::held; }
// Frees what the held fields own and gives each its memory-clear default.
void state_held_reset();
