// The tree of directories that holds variables, programs and labels.  HOME
// (id 2) is the root the user sees; directory 1 stands beside it and holds
// the hidden programs that equations compile into.  Every directory has a
// small id, and the table of directories maps ids to records, so that
// values, return frames and the program position can name a directory by id.
//
// Map of this header:
//   records (Directory and its four entry kinds)
//   the table of directories (record and views) and the ids
//   programs and equation slots
//   DirSlot helpers
//   destruction, copy, return-stack clearing, teardown
#pragma once

#include <cstdint>

struct EqnRecord;
struct Value;

// ---- records ------------------------------------------------------------------
// Shared with LocalVar: the two 16-bit fields are 0 in a directory.
constexpr int VAR_NAME_MAX = 7;   // bytes of a variable name

struct VarEntry {
    uint8_t length;   // 1 to 7
    char name[7];     // calculator character set
    int16_t level;    // 0 here; a local's return level
    int16_t flags;    // 0 here; a local's flags (4 = hidden)
    Value *value;     // owned
};

struct ProgramEntry {
    int32_t code_capacity;    // bytes allocated
    int32_t code_length;      // bytes used
    uint8_t targets_cleared;  // 1 after every cached branch target was reset
    uint8_t flags;            // bit 0: locked
    uint8_t *code;            // owned steps; none for an empty slot
    EqnRecord *equation;      // directory 1 only: the equation this program is
};

constexpr uint8_t PROG_FLAG_LOCKED = 1;

// The three ways a program slot starts: empty (targets not yet cleared), a
// fresh program without code, and a program owning code of which length of
// capacity bytes are used; the last two have no cached branch target.
inline ProgramEntry dir_program_empty() { return ProgramEntry{0, 0, 0, 0, nullptr, nullptr}; }
inline ProgramEntry dir_program_fresh() { return ProgramEntry{0, 0, 1, 0, nullptr, nullptr}; }
inline ProgramEntry dir_program_with_code(uint8_t *code, int32_t capacity, int32_t length) {
    return ProgramEntry{capacity, length, 1, 0, code, nullptr};
}

// One global label or an END (length 0), rebuilt from the programs' steps.
struct LabelEntry {
    uint8_t length;    // 0 marks the END of a program
    char name[7];
    int32_t program;   // program index
    int32_t offset;    // byte offset of the label step in that program
};

struct Directory;

struct SubdirEntry {
    uint8_t length;    // 1 to 7
    char name[7];
    Directory *child;  // owned
};

struct Directory {
    int32_t id;
    int32_t variable_capacity;
    int32_t variable_count;
    VarEntry *variables;
    int32_t program_capacity;
    int32_t program_count;
    ProgramEntry *programs;
    int32_t label_capacity;
    int32_t label_count;
    LabelEntry *labels;
    int32_t subdir_capacity;
    int32_t subdir_count;
    SubdirEntry *subdirs;
    Directory *parent;   // none for HOME and directory 1
};

// Growth steps of the arrays.
constexpr int DIR_VARIABLE_STEP = 25;
constexpr int DIR_PROGRAM_EXTRA = 10;
constexpr int DIR_LABEL_STEP = 50;
constexpr int DIR_SUBDIR_STEP = 10;
constexpr int DIR_TABLE_EXTRA = 11;

constexpr int DIR_EQUATIONS_ID = 1;
constexpr int DIR_HOME_ID = 2;

// ---- the table of directories ---------------------------------------------------
// Which directory is which: the id table, the two roots, the current
// directory and the count of scope changes.  Written by the directory module
// only (directory.cpp) and by the state file's reader, through
// memory/directory_own.h; everyone else reads it through the views below
// and changes it through this header's functions.  The directories' own
// contents (variables, programs, subdirectories) are not this record.
struct DirectoryTable {
    Directory **by_id = nullptr;   // indexed by id; ids 0 and unused ids hold none; grown by dir_register_id
    int32_t size = 0;              // entries of by_id; 0 before memory clear and after teardown
    Directory *home = nullptr;     // id 2; none before memory clear
    // Directory 1 itself, held here so that equation code never meets none,
    // not even between teardown and the next memory clear.
    Directory equations = {DIR_EQUATIONS_ID, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, nullptr};
    // Where searches start and new entries go; changed only through
    // dir_set_current, so that lookups cached by the run loop see every change.
    Directory *current = nullptr;
    // Counts every change of what a variable name finds: the current
    // directory, a variable or local added, removed or given a new value, the
    // tree rearranged.  A cached lookup stays good while the count stays the same.
    uint64_t scope_generation = 0;
};
namespace dir_detail { extern DirectoryTable table; }   // written by the directory module only
inline const DirectoryTable &dir_state() { return dir_detail::table; }

// The views variable lookup uses on every step: inline, one load each.
inline Directory *dir_current() { return dir_detail::table.current; }
inline Directory *dir_home_dir() { return dir_detail::table.home; }   // none before memory clear
inline Directory *dir_equations_dir() { return &dir_detail::table.equations; }   // never none
// None for an id out of the table or unused.
inline Directory *dir_by_id(int id) {
    const DirectoryTable &t = dir_detail::table;
    if (id < 0 || id >= t.size) return nullptr;
    return t.by_id[id];
}

// Makes dir the current directory (none only around teardown and loading)
// and counts a scope change.
void dir_set_current(Directory *dir);
inline void dir_note_scope_change() { dir_detail::table.scope_generation++; }

void dir_init(Directory *dir, int id);   // id set, every array empty, no parent
Directory *dir_new_record(int id);       // an initialised record on the heap, or none
// The lowest id from 2 upward whose entry is none, or the table size.
int dir_new_id();
// Grows the table to id + 11 entries when needed; false (nothing changed)
// when memory runs out: the caller reports 34 and undoes its work.
bool dir_register_id(int id, Directory *dir);
void dir_unregister_id(int id);
void dir_free_id_table();
// Memory clear's start: directory 1 and an empty HOME registered, HOME
// current.  False when memory ran out (nothing is then registered).
bool dir_make_roots();
// CLALL's new tree: the old HOME and its tree destroyed and freed, the id
// table emptied in place (never smaller than HOME's id, so that registering
// directory 1 and home cannot fail), home (a fresh record with id 2) HOME
// and current.
void dir_replace_home(Directory *home);

// ---- programs and equation slots ---------------------------------------------------
bool dir_grow_programs(Directory *dir, int n);   // room for n more; false: unchanged
// Index of a free slot of directory 1, or -1.  A slot is free when it holds
// neither code nor an equation record: the record is entered before parsing
// so that an equation made during the parse cannot take the same slot.
int dir_alloc_equation_program();
// Adds or drops one equation reference per embedded-equation step of the
// program.  Needs the step decoder of program memory: until that joins, the
// programs hold no such steps and this does nothing.
void dir_adjust_equation_refs(Directory *dir, int program, bool add);

// ---- DirSlot: {directory id, index}; as a variable handle the directory may
// be minus a local's level.  Index -1 is none; {1, -1} the empty handle. ----
struct DirSlot {
    int32_t dir;
    int32_t index;
};

void dir_slot_set(DirSlot *slot, int dir, int index);
inline void dir_slot_init_default(DirSlot *) {}   // both fields left unset
void var_handle_set_none(DirSlot *slot);           // {1, -1}
bool dir_slot_is_none(const DirSlot &slot);
bool dir_slot_in_current(const DirSlot &slot);
bool dir_program_is_locked(const DirSlot &slot);   // false for a missing program

// ---- destruction, copy, return-stack clearing, teardown ---------------------------------
// Its id is on the return stack or is the program position's directory.
bool dir_on_return_stack(int id);
// Releases everything the directory owns and unregisters its id; the caller
// deletes the record (mem_free).  Directory 1's slots are never emptied here.
void dir_destroy(Directory *dir);
// Deep copy with new ids (values share bodies, equation steps gain
// references).  None when memory ran out, with nothing left behind.
Directory *dir_copy_tree(const Directory *source);
// Pops every frame and the level-0 locals, restores the outermost saved
// stack mode, closes the programmable menu and resets varmenu role 3.
void dir_clear_return_stack();
// Teardown: the return stack, HOME's tree, directory 1's slots, the table.
void dir_free_all();
// False when d is start or one of its ancestors.
bool dir_not_in_chain(const Directory *d, const Directory *start);
