// The directory tree, the id table, equation slots, destruction and copy.
//
// Map of this file:
//   globals, records and ids
//   programs and equation slots
//   DirSlot helpers
//   destruction and deep copy
//   return-stack clearing and teardown
#include "memory/directory.h"
#include "memory/directory_own.h"

#include <cstring>

#include "commands/stack_depth_commands.h"
#include "core/eng.h"
#include "core/program_code.h"
#include "memory/equation_refs.h"
#include "core/rtn.h"
#include "display/menu_levels.h"
#include "matrix/mat_index.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

// ---- globals, records and ids ------------------------------------------------------
namespace dir_detail {
// Keeps the directory tree and the id table in this one object, which the inline views in the
// header read directly. A new directory passes through dir_new_id, dir_new_record and
// dir_register_id in that order, because choosing an id does not reserve it. Destruction runs the
// other way: dir_destroy first moves the current directory and the program position off the doomed
// record, then releases the contents and last the id, and leaves freeing the record to its caller.
// Copying builds on both, so a half-made copy is undone by the same dir_destroy.
DirectoryTable table;
}

void dir_set_current(Directory *dir) {
    dir_state_own().current = dir;
    dir_note_scope_change();
}

// Zeroed pointers and counts are what let dir_destroy run on a record that was only partly filled,
// and let mem_realloc start each array from nothing.
void dir_init(Directory *dir, int id) {
    std::memset(dir, 0, sizeof *dir);
    dir->id = id;
}

Directory *dir_new_record(int id) {
    Directory *d = static_cast<Directory *>(mem_alloc(sizeof(Directory)));
    if (d) dir_init(d, id);
    return d;
}

// Only looks and reserves nothing: a second call before dir_register_id gives the same answer.
// With ids 2 to 4 taken in a table of 12 entries it returns 5; with a full table of 12 it returns
// 12, which makes the registration grow the table.
int dir_new_id() {
    const DirectoryTable &t = dir_state();
    for (int id = DIR_HOME_ID; id < t.size; id++)
        if (t.by_id[id] == nullptr) return id;
    return t.size < DIR_HOME_ID ? DIR_HOME_ID : t.size;
}

bool dir_register_id(int id, Directory *dir) {
    if (id < 0) return false;
    DirectoryTable &t = dir_state_own();
    // Starting from an empty table, id 1 makes 12 entries, so HOME's id 2 then fits without
    // growing. A later id 12 makes 23. The new tail is cleared because dir_new_id and dir_by_id
    // take a null entry as unused.
    if (id >= t.size) {
        int size = id + DIR_TABLE_EXTRA;
        void *p = mem_realloc(t.by_id, sizeof(Directory *) * size);
        if (p == nullptr) return false;
        t.by_id = static_cast<Directory **>(p);
        for (int i = t.size; i < size; i++) t.by_id[i] = nullptr;
        t.size = size;
    }
    t.by_id[id] = dir;
    return true;
}

void dir_unregister_id(int id) {
    DirectoryTable &t = dir_state_own();
    if (id >= 0 && id < t.size) t.by_id[id] = nullptr;
}

void dir_free_id_table() {
    DirectoryTable &t = dir_state_own();
    mem_free(t.by_id);
    t.by_id = nullptr;
    // With size 0 dir_by_id answers none for any id, so stale ids held elsewhere do not reach the
    // freed array.
    t.size = 0;
}

bool dir_make_roots() {
    Directory *home = dir_new_record(DIR_HOME_ID);
    if (home == nullptr) return false;
    // Directory 1 goes first and may allocate. Neither home nor current is set until both entries
    // exist, so a failure has just the id entry and the new record to undo.
    if (!dir_register_id(DIR_EQUATIONS_ID, dir_equations_dir()) || !dir_register_id(DIR_HOME_ID, home)) {
        dir_unregister_id(DIR_EQUATIONS_ID);
        mem_free(home);
        return false;
    }
    dir_state_own().home = home;
    dir_set_current(home);
    return true;
}

void dir_replace_home(Directory *home) {
    DirectoryTable &t = dir_state_own();
    if (t.home != nullptr) {
        Directory *old_home = t.home;
        // The old tree goes while the table still maps its ids. Until the last line sets the new
        // current directory, current may still hold the address of the freed HOME, so nothing in
        // between may look through it.
        dir_destroy(old_home);
        mem_free(old_home);
    }
    for (int i = 0; i < t.size; i++) t.by_id[i] = nullptr;
    dir_register_id(DIR_EQUATIONS_ID, dir_equations_dir());
    dir_register_id(DIR_HOME_ID, home);
    t.home = home;
    dir_set_current(home);
}

// ---- programs and equation slots ----------------------------------------------------
bool dir_grow_programs(Directory *dir, int n) {
    if (dir->program_capacity >= dir->program_count + n) return true;
    // The spare slots keep repeated additions from reallocating: capacity 10, count 10 and n = 1
    // give 21. A successful growth may move the array, so a ProgramEntry pointer taken earlier
    // must be fetched again.
    int cap = dir->program_capacity + n + DIR_PROGRAM_EXTRA;
    void *p = mem_realloc(dir->programs, sizeof(ProgramEntry) * cap);
    if (p == nullptr) return false;
    dir->programs = static_cast<ProgramEntry *>(p);
    for (int i = dir->program_capacity; i < cap; i++)
        dir->programs[i] = dir_program_empty();
    dir->program_capacity = cap;
    return true;
}

int dir_alloc_equation_program() {
    Directory *d = dir_equations_dir();
    // The search runs to the capacity, not the count, which works because dir_grow_programs fills
    // its spare slots with the empty entry. The count is raised to cover the slot found, but the
    // slot still looks free until the caller puts code or an equation record in it.
    for (int i = 0; i < d->program_capacity; i++) {
        if (d->programs[i].code == nullptr && d->programs[i].equation == nullptr) {
            if (i >= d->program_count) d->program_count = i + 1;
            return i;
        }
    }
    if (!dir_grow_programs(d, 1)) return -1;
    return d->program_count++;
}

// One reference per embedded-equation step: the load recount and program
// copies and removals keep equations that only program steps hold alive.
void dir_adjust_equation_refs(Directory *dir, int program, bool add) {
    if (dir == nullptr || program < 0 || program >= dir->program_count) return;
    const uint8_t *code = dir->programs[program].code;
    if (code == nullptr) return;
    const int length = dir->programs[program].code_length;
    // A step's command takes two bytes, so a shorter remainder ends the walk, as does an END. A
    // step length of zero or less also stops it, since the offset would not advance.
    for (int offset = 0; offset + 2 <= length;) {
        const uint8_t *p = code + offset;
        if (prog_code_is_end(p)) break;
        const int step = prog_code_line_length(p);
        if (prog_code_command(p) == CMD_EMBEDDED_EQN) {
            if (add) {
                dir_equation_ref_add(prog_code_number(p));
            } else {
                dir_equation_ref_drop(prog_code_number(p));
                // The last reference of this very program frees its code.
                if (dir->programs[program].code != code) break;
            }
        }
        if (step <= 0) break;
        offset += step;
    }
}

// ---- DirSlot helpers ---------------------------------------------------------------
void dir_slot_set(DirSlot *slot, int dir, int index) {
    slot->dir = dir;
    slot->index = index;
}

void var_handle_set_none(DirSlot *slot) { dir_slot_set(slot, DIR_EQUATIONS_ID, -1); }

// Only the index decides, so {5, -1} is as empty as {1, -1}.
bool dir_slot_is_none(const DirSlot &slot) { return slot.index == -1; }

bool dir_slot_in_current(const DirSlot &slot) {
    return dir_current() != nullptr && slot.dir == dir_current()->id;
}

// A slot may outlive its directory or program; both are looked up afresh, and a missing one counts
// as not locked.
bool dir_program_is_locked(const DirSlot &slot) {
    Directory *d = dir_by_id(slot.dir);
    if (d == nullptr || slot.index < 0 || slot.index >= d->program_count) return false;
    return (d->programs[slot.index].flags & PROG_FLAG_LOCKED) != 0;
}

// ---- destruction and deep copy --------------------------------------------------------
bool dir_on_return_stack(int id) { return rtn_names_dir(id) || prog_state().pos.dir == id; }

// INDEX (mode 1) or EDITN (mode 3) on a variable of the directory: the id is
// about to be reused, so neither may keep pointing at it.
static void end_indexing_in(int id) {
    if (mat_index().index_target_dir != id) return;
    if (mat_index().index_target_mode == 3) {
        val_clear_indexed_matrix();
    } else if (mat_index().index_target_mode == 1) {
        mat_index_forget();
    }
}

// Works from the outside in: everything that can point into the directory is moved away before
// memory is released. When dir is HOME itself, current and the position still end up on it, so the
// caller has to replace them afterwards.
void dir_destroy(Directory *dir) {
    dir_note_scope_change();
    if (dir == dir_current()) dir_set_current(dir_home_dir());
    // A running program cannot go on once a frame or the position names a directory that is going
    // away, so execution stops and the whole return stack is dropped, not just the frames
    // concerned.
    if (dir_on_return_stack(dir->id)) {
        eng_set_running(false);
        dir_clear_return_stack();
        prog_set_position(ProgramPosition{dir_home_dir() ? dir_home_dir()->id : -1, 0, -1});
    }
    end_indexing_in(dir->id);
    // Directory 1's record is part of the table object and its slots are shared by equations
    // everywhere, so for it just the outside references and the id are dealt with.
    if (dir != dir_equations_dir()) {
        for (int i = 0; i < dir->variable_count; i++) val_free(dir->variables[i].value);
        mem_free(dir->variables);
        dir->variables = nullptr;
        dir->variable_count = dir->variable_capacity = 0;
        for (int i = 0; i < dir->program_count; i++) {
            // Has to come before the code is freed, because the references are found by walking
            // the steps.
            dir_adjust_equation_refs(dir, i, false);
            ProgramEntry &p = dir->programs[i];
            if (p.equation) val_eqndata_destroy(p.equation);
            mem_free(p.code);
        }
        mem_free(dir->programs);
        dir->programs = nullptr;
        dir->program_count = dir->program_capacity = 0;
        mem_free(dir->labels);
        dir->labels = nullptr;
        dir->label_count = dir->label_capacity = 0;
        for (int i = 0; i < dir->subdir_count; i++) {
            // Recursion gives a child the same treatment, so a position or an indexed matrix deep
            // in the tree is released too. The child's record is freed here because dir_destroy
            // leaves it to its caller.
            dir_destroy(dir->subdirs[i].child);
            mem_free(dir->subdirs[i].child);
        }
        mem_free(dir->subdirs);
        dir->subdirs = nullptr;
        dir->subdir_count = dir->subdir_capacity = 0;
    }
    dir_unregister_id(dir->id);
}

// An array of exactly n entries (none for 0); false when memory ran out.
template <typename T>
static bool alloc_exact(T **array, int32_t *capacity, int n) {
    if (n == 0) return true;
    *array = static_cast<T *>(mem_alloc(sizeof(T) * n));
    if (*array == nullptr) return false;
    *capacity = n;
    return true;
}

static bool copy_contents(Directory *d, const Directory *s) {
    // The arrays come from mem_alloc without being filled, so the counts alone tell what is valid.
    // They start at 0 and rise as entries are finished, which lets dir_destroy clean up after a
    // failure at any point.
    if (!alloc_exact(&d->variables, &d->variable_capacity, s->variable_count) ||
        !alloc_exact(&d->programs, &d->program_capacity, s->program_count) ||
        !alloc_exact(&d->labels, &d->label_capacity, s->label_count) ||
        !alloc_exact(&d->subdirs, &d->subdir_capacity, s->subdir_count))
        return false;
    for (int i = 0; i < s->variable_count; i++) {
        VarEntry e = s->variables[i];
        e.value = val_duplicate(s->variables[i].value);
        if (e.value == nullptr) return false;
        d->variables[d->variable_count++] = e;
    }
    for (int i = 0; i < s->program_count; i++) {
        ProgramEntry e = s->programs[i];
        e.equation = nullptr;   // only directory 1's programs are equations
        e.code_capacity = e.code_length;
        if (s->programs[i].code != nullptr) {
            // A program with a code pointer but no bytes still gets one byte, so that the copy
            // also has a non-null pointer and does not read as an empty slot.
            e.code = static_cast<uint8_t *>(mem_alloc(e.code_length > 0 ? e.code_length : 1));
            if (e.code == nullptr) return false;
            std::memcpy(e.code, s->programs[i].code, e.code_length);
        }
        d->programs[i] = e;
        dir_adjust_equation_refs(d, i, true);
        d->program_count++;
    }
    // Labels name their program by index and their step by byte offset; both hold in the copy
    // because programs keep their order and bytes. The test keeps null pointers away from memcpy.
    if (s->label_count > 0) std::memcpy(d->labels, s->labels, sizeof(LabelEntry) * s->label_count);
    d->label_count = s->label_count;
    for (int i = 0; i < s->subdir_count; i++) {
        SubdirEntry e = s->subdirs[i];
        e.child = dir_copy_tree(s->subdirs[i].child);
        if (e.child == nullptr) return false;
        // dir_copy_tree returns a root without a parent, so the link is made here; the caller of
        // the outermost copy has to attach that one itself.
        e.child->parent = d;
        d->subdirs[d->subdir_count++] = e;
    }
    return true;
}

Directory *dir_copy_tree(const Directory *source) {
    int id = dir_new_id();
    Directory *d = dir_new_record(id);
    if (d == nullptr) return nullptr;
    // The id must be taken before the contents are copied, since copying a subdirectory asks
    // dir_new_id again. With 5 and 6 free, the parent gets 5 and its first child 6.
    if (!dir_register_id(id, d)) {
        mem_free(d);
        return nullptr;
    }
    if (!copy_contents(d, source)) {
        dir_destroy(d);
        mem_free(d);
        return nullptr;
    }
    return d;
}

// ---- return-stack clearing and teardown ---------------------------------------------------
void dir_clear_return_stack() {
    // -1 means no saved mode was found. Frames are read from the innermost out and a later reading
    // replaces an earlier one: if an inner frame gives 1 and an outer one 0, cmd_4stk runs. Before
    // the stack exists no mode is read, so neither command runs.
    int mode = -1;
    bool have_stack = stack_allocated();
    while (rtn_depth() > 0) {
        if (have_stack) rtn_saved_stack_mode(&mode);
        rtn_discard_frame();
    }
    if (have_stack) rtn_saved_stack_mode(&mode);
    rtn_discard_frame();   // the level-0 locals
    CommandArg restore_arg;   // as a command: a dynamic stack's array is trimmed
    if (mode == 0) cmd_4stk(&restore_arg);
    if (mode == 1) cmd_nstk(&restore_arg);
    if (menu_state().levels[3] == MENU_PROGRAMMABLE) menu_set(3, -1);
    if (varmenu_state().role == 3) menu_set_varmenu_role(0);
}

void dir_free_all() {
    dir_clear_return_stack();
    rtn_release();
    // With no directory at the position, destroying HOME below does not take the branch that
    // clears the return stack and sets a new position.
    prog_set_position(ProgramPosition{-1, 0, -1});
    if (dir_home_dir()) {
        // HOME's tree goes before directory 1, because its programs drop references on equation
        // slots that must still be there.
        dir_destroy(dir_home_dir());
        mem_free(dir_home_dir());
    }
    dir_state_own().home = nullptr;
    dir_set_current(nullptr);
    Directory *d = dir_equations_dir();
    dir_destroy(d);
    // teardown empties directory 1's slots, which destruction never does
    for (int i = 0; i < d->program_capacity; i++) {
        mem_free(d->programs[i].code);
        if (d->programs[i].equation) val_eqndata_destroy(d->programs[i].equation);
    }
    mem_free(d->programs);
    d->programs = nullptr;
    d->program_capacity = d->program_count = 0;
    // a label table is built when programs are read into directory 1
    mem_free(d->labels);
    d->labels = nullptr;
    d->label_count = d->label_capacity = 0;
    // Comes last because dir_destroy clears ids in this table.
    dir_free_id_table();
}

// The walk includes start itself, so a directory counts as in its own chain. A null start gives
// true.
bool dir_not_in_chain(const Directory *d, const Directory *start) {
    for (const Directory *p = start; p != nullptr; p = p->parent)
        if (p == d) return false;
    return true;
}
