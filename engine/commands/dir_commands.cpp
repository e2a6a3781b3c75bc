// The directory commands.
//
// Map of this file:
//   small helpers
//   CRDIR, PGDIR, CHDIR, UPDIR, HOME, PATH, RENAME
//   REFFIND
//   REFMOVE and REFCOPY: collect, check, commit
//   PRALL and its Continuation
#include "commands/dir_commands.h"
#include "core/command_handlers.h"

#include <cstring>

#include "commands/program_control.h"
#include "core/continuation.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/program.h"
#include "core/program_code.h"
#include "core/rawprog.h"
#include "core/rtn.h"
#include "display/print_commands.h"
#include "matrix/mat_index.h"
#include "memory/alpha.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"

// ---- small helpers ---------------------------------------------------------

int dir_find_subdir(const char *name, int length) {
    // Lengths are compared along with the text, as stored names carry a count. The index is good
    // only until the list changes, since insertions and removals shift the entries.
    for (int i = 0; i < dir_current()->subdir_count; i++) {
        const SubdirEntry &e = dir_current()->subdirs[i];
        if (alpha_text_equal(e.name, e.length, name, length)) return i;
    }
    return -1;
}

// The code of an empty program: END alone.
static uint8_t *new_end_code() {
    // The caller owns the two bytes, or gets null when memory runs out.
    uint8_t *code = static_cast<uint8_t *>(mem_alloc(2));
    if (code != nullptr) {
        code[0] = PROG_END_BYTE0;
        code[1] = 0;
    }
    return code;
}

namespace {

// The name of a name-taking command: AK_NAME directly or through IND.
ErrorCode name_argument(CommandArg *arg) {
    // An IND form is resolved in place, so afterwards arg holds the final name and length.
    // Whatever it resolves to must still be a name.
    if (arg->kind == AK_IND_NUMBER || arg->kind == AK_IND_STACK || arg->kind == AK_IND_NAME) {
        ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    return arg->kind == AK_NAME ? E_NONE : E_INVALID_TYPE;
}

// Index of child in its parent's list, or -1.
int index_in_parent(const Directory *child) {
    const Directory *parent = child->parent;
    // HOME has no parent and so no index; callers use -1 to recognize it.
    if (parent == nullptr) return -1;
    for (int i = 0; i < parent->subdir_count; i++)
        if (parent->subdirs[i].child == child) return i;
    return -1;
}

int find_variable(const Directory *d, const char *name, int length) {
    for (int i = 0; i < d->variable_count; i++)
        if (alpha_text_equal(d->variables[i].name, d->variables[i].length, name, length)) return i;
    return -1;
}

bool program_is_empty(const ProgramEntry &e) {
    // The order matters: the bytes are looked at only when there are at least two of them.
    return e.code == nullptr || e.code_length < 2 || prog_code_is_end(e.code);
}

}  // namespace

// ---- CRDIR, PGDIR, CHDIR, UPDIR, HOME, PATH, RENAME ---------------------------------------

ErrorCode cmd_crdir(CommandArg *arg) {
    ErrorCode err = name_argument(arg);
    if (err != E_NONE) return err;
    // The entry has room for seven characters, so the length is checked before anything is copied:
    // 0 is a restricted operation, 8 or more is too long.
    if (arg->length < 1 || arg->length > 7) return arg->length ? E_NAME_TOO_LONG : E_RESTRICTED_OPERATION;
    // Creating a directory that exists already counts as success and changes nothing.
    if (dir_find_subdir(arg->payload.text, arg->length) >= 0) return E_NONE;
    Directory *cur = dir_current();
    // Room for the entry is made before the directory is, so the insertion at the end cannot fail.
    // If a later step fails, the larger table simply stays.
    if (cur->subdir_count == cur->subdir_capacity) {
        void *p = mem_realloc(cur->subdirs, sizeof(SubdirEntry) * (cur->subdir_capacity + DIR_SUBDIR_STEP));
        if (p == nullptr) return E_INSUFFICIENT_MEMORY;
        cur->subdirs = static_cast<SubdirEntry *>(p);
        cur->subdir_capacity += DIR_SUBDIR_STEP;
    }
    const int id = dir_new_id();
    Directory *d = dir_new_record(id);
    if (d == nullptr) return E_INSUFFICIENT_MEMORY;
    d->parent = cur;
    // Before registration the record alone has to be freed; after it, dir_destroy must run first.
    if (!dir_register_id(id, d)) {
        mem_free(d);
        return E_INSUFFICIENT_MEMORY;
    }
    // Program editing gives the directory its first program, with the
    // position and the current directory pointed at it for the moment.
    // Loading mode keeps the return stack: a running program may create
    // directories without losing its callers.
    const ProgramPosition saved_pos = prog_state().pos;
    const bool saved_loading = prog_state().loading;
    dir_set_current(d);
    prog_set_loading(true);
    const bool made = prog_goto_new_program(true);
    // Everything is put back before the result is examined, so success and failure both return to
    // the caller's directory, position and loading mode.
    prog_set_loading(saved_loading);
    dir_set_current(cur);
    prog_set_position(saved_pos);
    if (!made) {
        dir_destroy(d);
        mem_free(d);
        return E_INSUFFICIENT_MEMORY;
    }
    prog_rebuild_labels_of(d);
    // The new directory goes to the front of the list and the others move back by one. The ranges
    // overlap, hence memmove.
    std::memmove(&cur->subdirs[1], &cur->subdirs[0], sizeof(SubdirEntry) * cur->subdir_count);
    SubdirEntry &e = cur->subdirs[0];
    alpha_copy_counted_u8(e.name, &e.length, arg->payload.text, arg->length);
    e.child = d;
    cur->subdir_count++;
    return E_NONE;
}

ErrorCode cmd_pgdir(CommandArg *arg) {
    ErrorCode err = name_argument(arg);
    if (err != E_NONE) return err;
    const int i = dir_find_subdir(arg->payload.text, arg->length);
    // Purging a name that does not exist is not an error.
    if (i < 0) return E_NONE;
    // Remembered so that the return below can tell whether the run ended during the deletion.
    const bool was_running = exec_program_running();
    Directory *cur = dir_current();
    Directory *d = cur->subdirs[i].child;
    // The contents go first, then the record itself. The parent's entry still points at it until
    // the gap is closed below.
    dir_destroy(d);
    mem_free(d);
    // Just the entries behind the gap move: with 5 entries and i = 1 that is 3. For the last entry
    // the count is 0.
    std::memmove(&cur->subdirs[i], &cur->subdirs[i + 1], sizeof(SubdirEntry) * (cur->subdir_count - i - 1));
    cur->subdir_count--;
    // If the run ended while the directory was destroyed, the caller is told so instead of going
    // on with the next step.
    return was_running && !exec_program_running() ? E_INTERRUPTED : E_NONE;
}

ErrorCode cmd_chdir(CommandArg *arg) {
    ErrorCode err = name_argument(arg);
    if (err != E_NONE) return err;
    const int i = dir_find_subdir(arg->payload.text, arg->length);
    if (i < 0) return E_NONEXISTENT;
    dir_set_current(dir_current()->subdirs[i].child);
    return E_NONE;
}

ErrorCode cmd_updir(CommandArg *) {
    // At HOME there is nowhere to go, and the command succeeds without effect.
    if (dir_current()->parent != nullptr) dir_set_current(dir_current()->parent);
    return E_NONE;
}

ErrorCode cmd_home(CommandArg *) {
    while (dir_current()->parent != nullptr) dir_set_current(dir_current()->parent);
    return E_NONE;
}

ErrorCode cmd_path(CommandArg *) {
    // Measure first, then fill from the end: no intermediate texts.
    int length = 4;
    // Each level adds a colon and its name to the 4 characters of HOME: for HOME:A:BC the length
    // is 4 + 2 + 3 = 9. This pass also proves that every index exists, so the second pass does not
    // check again.
    for (const Directory *d = dir_current(); d->parent != nullptr; d = d->parent) {
        const int i = index_in_parent(d);
        if (i < 0) return E_INTERNAL_ERROR;
        length += 1 + d->parent->subdirs[i].length;
    }
    char *text = static_cast<char *>(mem_alloc(length));
    if (text == nullptr) return E_INSUFFICIENT_MEMORY;
    int end = length;
    for (const Directory *d = dir_current(); d->parent != nullptr; d = d->parent) {
        const SubdirEntry &e = d->parent->subdirs[index_in_parent(d)];
        // The walk goes from the innermost directory outward, so each name lands in front of the
        // one before it. When it reaches HOME, end is exactly 4.
        end -= e.length;
        std::memcpy(text + end, e.name, e.length);
        text[--end] = ':';
    }
    std::memcpy(text, "HOME", 4);
    Value *v = val_new_string(text, length);
    // The buffer is released whether or not the string value could be made.
    mem_free(text);
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    ErrorCode err = stack_push(v);
    // A value that was not pushed still belongs to this function.
    if (err != E_NONE) val_free(v);
    return err;
}

ErrorCode cmd_rename(CommandArg *arg) {
    ErrorCode err = name_argument(arg);
    if (err != E_NONE) return err;
    const int i = dir_find_subdir(arg->payload.text, arg->length);
    if (i < 0) return E_NONEXISTENT;
    // The argument names the directory and ALPHA holds its new name, which obeys the same limits
    // of 1 to 7 characters as in CRDIR.
    if (alpha_register().length == 0) return E_RESTRICTED_OPERATION;
    if (alpha_register().length > 7) return E_NAME_TOO_LONG;
    const int other = dir_find_subdir(alpha_register().text, alpha_register().length);
    // Renaming a directory to the name it already has finds itself, so this must be tested before
    // the clash below.
    if (other == i) return E_NONE;
    if (other >= 0) return E_DIRECTORY_EXISTS;
    SubdirEntry &e = dir_current()->subdirs[i];
    // Just the name changes; the entry keeps its place in the list and its directory.
    alpha_copy_counted_u8(e.name, &e.length, alpha_register().text, alpha_register().length);
    return E_NONE;
}

// ---- REFFIND ------------------------------------------------------------------------------

ErrorCode cmd_reffind(CommandArg *) {
    if (stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    Value *x = stack_x();
    if (x->kind == VK_DIR_REF) {
        // References hold a directory's id, not its address, so one to a deleted directory is
        // found out here as null.
        Directory *d = dir_by_id(val_dir_ref(x)->dir);
        if (d == nullptr) return E_INVALID_DATA;
        dir_set_current(d);
        return E_NONE;
    }
    if (x->kind == VK_PROGRAM_REF) {
        const ProgramRefValue *r = val_program_ref(x);
        Directory *d = dir_by_id(r->dir);
        // The reference keeps a program index, which may no longer exist in that directory, so it
        // is checked against the present count.
        if (d == nullptr || r->program < 0 || r->program >= d->program_count) return E_INVALID_DATA;
        dir_set_current(d);
        // A running program keeps its own position and gets just the change of directory.
        if (!exec_program_running()) {
            prog_set_position(ProgramPosition{d->id, r->program, 0});
            flag_set(FLAG_PROGRAM_MODE);
        }
        return E_NONE;
    }
    if (x->kind == VK_VAR_REF) {
        const VarRefValue *r = val_var_ref(x);
        Directory *d = dir_by_id(r->dir);
        if (d == nullptr) return E_INVALID_DATA;
        const int i = find_variable(d, r->name, r->length);
        // Tested before the current directory changes, so a reference to a missing variable leaves
        // everything as it was.
        if (i < 0) return E_INVALID_DATA;
        dir_set_current(d);
        if (exec_program_running()) return E_NONE;
        // The argument carries the name but not its directory, so the switch above has to come
        // first.
        CommandArg name;
        name.kind = AK_NAME;
        name.length = r->length;
        std::memcpy(name.payload.text, r->name, r->length);
        // Shown as VIEW shows it; VIEW's stop when printing is off means
        // nothing here, where no program runs.
        ErrorCode e = view_show_value(&name, true);
        return e == E_STOP ? E_NONE : e;
        return E_NONE;
    }
    return E_INVALID_TYPE;
}

// ---- REFMOVE and REFCOPY ------------------------------------------------------------------
namespace {

// One directory to be entered in the current one. When taken differs from source it is a fresh
// copy, which release_work destroys after a failure.
struct CollectedDir {
    Directory *source;   // the referenced directory
    Directory *taken;    // source itself or its copy
    uint8_t length;
    char name[7];
};
// dir and index name the program as it was numbered before the commit, and the commit compares
// against these old numbers throughout.
struct CollectedProgram {
    int32_t dir, index;
    ProgramEntry entry;  // the entry itself (move) or a copy (copy)
    bool copied;
};
// The name is held here by value because a move removes the entry it came from. copied tells
// whether the value is a duplicate of this operation's own.
struct CollectedVar {
    int32_t dir;
    uint8_t length;
    char name[7];
    Value *value;        // the value itself or a duplicate
    bool copied;
};

// Everything a REFMOVE or REFCOPY prepares before it changes anything.
struct RefWork {
    bool copy;
    // The array is owned, but the values in it belong to X and must not be used after X has left
    // the stack.
    Value **refs = nullptr;
    int ref_count = 0;
    CollectedDir *dirs = nullptr;
    int dir_count = 0;
    CollectedProgram *programs = nullptr;
    int program_count = 0;
    CollectedVar *vars = nullptr;
    int var_count = 0;
    // The new tables are built beside the old ones. Each is set to null here once the current
    // directory has taken it over.
    SubdirEntry *new_subdirs = nullptr;
    ProgramEntry *new_programs = nullptr;
    int new_program_capacity = 0;
    VarEntry *new_vars = nullptr;
    int new_var_capacity = 0;
    // Source directories a move empties: each gets a new END-only program.
    Directory **emptied = nullptr;
    // Runs parallel to emptied; a slot becomes null when its code has been handed to the
    // directory.
    uint8_t **emptied_code = nullptr;
    int emptied_count = 0;
    // A duplicate of T for the four-level stack; null when the stack is dynamic.
    Value *t_copy = nullptr;
};

void release_work(RefWork &w, bool failed) {
    // After a failure the copies, new tables and spare code still belong to the work and go with
    // it. After a commit they belong to the directories and the stack, so just the bookkeeping
    // arrays are freed.
    if (failed) {
        for (int i = 0; i < w.dir_count; i++)
            if (w.dirs[i].taken != w.dirs[i].source) {
                dir_destroy(w.dirs[i].taken);
                mem_free(w.dirs[i].taken);
            }
        // Moved entries are not marked as copied: their code still belongs to the source directory
        // and must survive a failure.
        for (int i = 0; i < w.program_count; i++)
            if (w.programs[i].copied) mem_free(w.programs[i].entry.code);
        for (int i = 0; i < w.var_count; i++)
            if (w.vars[i].copied) val_free(w.vars[i].value);
        mem_free(w.new_subdirs);
        mem_free(w.new_programs);
        mem_free(w.new_vars);
        val_free(w.t_copy);
        for (int i = 0; i < w.emptied_count; i++) mem_free(w.emptied_code[i]);
    }
    mem_free(w.refs);
    mem_free(w.dirs);
    mem_free(w.programs);
    mem_free(w.vars);
    mem_free(w.emptied);
    mem_free(w.emptied_code);
}

bool program_collected(const RefWork &w, int dir, int index) {
    for (int i = 0; i < w.program_count; i++)
        if (w.programs[i].dir == dir && w.programs[i].index == index) return true;
    return false;
}

ErrorCode collect_dir(RefWork &w, const DirRefValue *r) {
    Directory *cur = dir_current();
    Directory *d = dir_by_id(r->dir);
    // A directory in the current one's own chain of parents is refused, since hanging it below
    // itself would close a loop.
    if (d == nullptr || !dir_not_in_chain(d, cur)) return E_INVALID_DATA;
    const int i = index_in_parent(d);
    if (i < 0) return E_INVALID_DATA;
    // A directory listed twice counts once. This comes before the name check, where the second
    // mention would clash with the first.
    for (int k = 0; k < w.dir_count; k++)
        if (w.dirs[k].source == d) return E_NONE;
    const SubdirEntry &e = d->parent->subdirs[i];
    for (int k = 0; k < w.dir_count; k++)
        if (alpha_text_equal(w.dirs[k].name, w.dirs[k].length, e.name, e.length)) return E_DIRECTORY_EXISTS;
    CollectedDir &c = w.dirs[w.dir_count];
    // The slot is filled before it is counted, so if the copy below fails, release_work does not
    // see a half-made entry.
    c.source = c.taken = d;
    alpha_copy_counted_u8(c.name, &c.length, e.name, e.length);
    // A directory that is already in the current one is not duplicated even by a copy; it just
    // moves to the front of the list.
    if (w.copy && d->parent != cur) {
        c.taken = dir_copy_tree(d);
        if (c.taken == nullptr) return E_INSUFFICIENT_MEMORY;
    }
    w.dir_count++;
    return E_NONE;
}

ErrorCode collect_program(RefWork &w, const ProgramRefValue *r) {
    Directory *d = dir_by_id(r->dir);
    // Directory 1's programs belong to their equations: moving one would
    // leave its equation naming another program.
    if (d == nullptr || d == dir_equations_dir() || r->program < 0 || r->program >= d->program_count)
        return E_INVALID_DATA;
    // A second reference to the same program is skipped, so its entry is never handed over twice.
    if (program_collected(w, d->id, r->program)) return E_NONE;
    CollectedProgram &c = w.programs[w.program_count];
    c.dir = d->id;
    c.index = r->program;
    c.entry = d->programs[r->program];
    c.copied = w.copy;
    if (w.copy) {
        const ProgramEntry &s = d->programs[r->program];
        // The copy starts from an empty entry and gets its own code buffer, exactly as long as the
        // code. The pointer taken over above must not remain, or two programs would share one
        // buffer.
        c.entry = dir_program_empty();
        c.entry.code_capacity = c.entry.code_length = s.code_length;
        c.entry.targets_cleared = s.targets_cleared;
        c.entry.flags = s.flags;
        if (s.code_length > 0) {
            c.entry.code = static_cast<uint8_t *>(mem_alloc(s.code_length));
            if (c.entry.code == nullptr) return E_INSUFFICIENT_MEMORY;
            std::memcpy(c.entry.code, s.code, s.code_length);
        }
    }
    w.program_count++;
    return E_NONE;
}

ErrorCode collect_var(RefWork &w, const VarRefValue *r) {
    Directory *cur = dir_current();
    Directory *d = dir_by_id(r->dir);
    if (d == nullptr) return E_INVALID_DATA;
    const int i = find_variable(d, r->name, r->length);
    if (i < 0) return E_INVALID_DATA;
    // The same variable listed twice is taken once, but two variables of one name from different
    // directories cannot both go into the current one.
    for (int k = 0; k < w.var_count; k++)
        if (alpha_text_equal(w.vars[k].name, w.vars[k].length, r->name, r->length))
            return w.vars[k].dir == d->id ? E_NONE : E_VARIABLE_EXISTS;
    // A variable that is in the current directory already would find itself here, so it is exempt.
    if (d != cur && find_variable(cur, r->name, r->length) >= 0) return E_VARIABLE_EXISTS;
    CollectedVar &c = w.vars[w.var_count];
    c.dir = d->id;
    alpha_copy_counted_u8(c.name, &c.length, r->name, r->length);
    c.value = d->variables[i].value;
    // A move hands over the value itself. So does a copy of a variable already in the current
    // directory, which just changes its place in the table.
    c.copied = w.copy && d != cur;
    if (c.copied) {
        c.value = val_duplicate(c.value);
        if (c.value == nullptr) return E_INSUFFICIENT_MEMORY;
    }
    w.var_count++;
    return E_NONE;
}

// At least one element is requested, so that null means lack of memory and nothing else, even for
// an empty list. The elements are not initialized.
template <typename T>
bool alloc_array(T **out, int n) {
    *out = static_cast<T *>(mem_alloc(sizeof(T) * (n > 0 ? n : 1)));
    return *out != nullptr;
}

// Steps 1-4 and the checks of step 5: nothing outside w changes here.
ErrorCode collect_refs(RefWork &w) {
    Directory *cur = dir_current();
    Value *x = stack_x();
    if (x->kind == VK_LIST) {
        ListValue *list = val_list(x);
        w.ref_count = list->count;
        if (!alloc_array(&w.refs, w.ref_count)) return E_INSUFFICIENT_MEMORY;
        // Just pointers are taken from the list, which stays on the stack until the commit is
        // over.
        for (int i = 0; i < list->count; i++) w.refs[i] = list->body->items[i];
    } else if (x->kind == VK_DIR_REF || x->kind == VK_PROGRAM_REF || x->kind == VK_VAR_REF) {
        w.ref_count = 1;
        if (!alloc_array(&w.refs, 1)) return E_INSUFFICIENT_MEMORY;
        w.refs[0] = x;
    } else {
        return E_INVALID_TYPE;
    }
    // Counting by kind first lets each array be allocated once at full size. One item that is not
    // a reference refuses the whole list before anything is collected.
    int n_dirs = 0, n_programs = 0, n_vars = 0;
    for (int i = 0; i < w.ref_count; i++) {
        const int kind = w.refs[i]->kind;
        if (kind == VK_DIR_REF) n_dirs++;
        else if (kind == VK_PROGRAM_REF) n_programs++;
        else if (kind == VK_VAR_REF) n_vars++;
        else return E_INVALID_DATA;
    }
    if (!flag_is_set(FLAG_DYNAMIC_STACK)) {
        // Item 0 is the bottom of the stack, T on the four-level stack. It is duplicated now
        // because nothing may fail after the commit has begun.
        w.t_copy = val_duplicate(stack_item(0));
        if (w.t_copy == nullptr) return E_INSUFFICIENT_MEMORY;
    }
    if (n_dirs && (!alloc_array(&w.new_subdirs, cur->subdir_count + n_dirs + 10) || !alloc_array(&w.dirs, n_dirs)))
        return E_INSUFFICIENT_MEMORY;
    if (n_programs) {
        // Room for the programs already there, those to come and ten spare slots.
        w.new_program_capacity = cur->program_count + n_programs + 10;
        if (!alloc_array(&w.new_programs, w.new_program_capacity) || !alloc_array(&w.programs, n_programs))
            return E_INSUFFICIENT_MEMORY;
    }
    if (n_vars) {
        w.new_var_capacity = cur->variable_count + n_vars + 10;
        if (!alloc_array(&w.new_vars, w.new_var_capacity) || !alloc_array(&w.vars, n_vars))
            return E_INSUFFICIENT_MEMORY;
    }
    for (int i = 0; i < w.ref_count; i++) {
        ErrorCode err;
        const Value *r = w.refs[i];
        if (r->kind == VK_DIR_REF) err = collect_dir(w, val_dir_ref(r));
        else if (r->kind == VK_PROGRAM_REF) err = collect_program(w, val_program_ref(r));
        else err = collect_var(w, val_var_ref(r));
        // What has been collected so far stays in w, and the caller releases it.
        if (err != E_NONE) return err;
    }
    // The current directory's own subdirectories stay behind the collected ones.
    for (int i = 0; i < cur->subdir_count && w.dir_count > 0; i++) {
        const SubdirEntry &e = cur->subdirs[i];
        bool collected = false;
        for (int k = 0; k < w.dir_count; k++) collected |= w.dirs[k].source == e.child;
        // A subdirectory that is itself collected would clash with its own name in the next check.
        if (collected) continue;
        for (int k = 0; k < w.dir_count; k++)
            if (alpha_text_equal(w.dirs[k].name, w.dirs[k].length, e.name, e.length)) return E_DIRECTORY_EXISTS;
    }
    // A move that takes every program of a source directory leaves it a new
    // empty one; its code is made now so that the commit cannot fail.
    if (!w.copy && w.program_count > 0) {
        // Each emptied directory lost at least one program, so the number of collected programs is
        // a sufficient size.
        if (!alloc_array(&w.emptied, w.program_count) || !alloc_array(&w.emptied_code, w.program_count))
            return E_INSUFFICIENT_MEMORY;
        for (int i = 0; i < w.program_count; i++) {
            Directory *d = dir_by_id(w.programs[i].dir);
            // The current directory receives the programs and so cannot end up without any.
            if (d == cur) continue;
            bool seen = false;
            for (int k = 0; k < w.emptied_count; k++) seen |= w.emptied[k] == d;
            int moved = 0;
            // Counts how many of this directory's programs leave it: with 2 collected out of 3 it
            // keeps one and needs no new program.
            for (int k = 0; k < w.program_count; k++) moved += w.programs[k].dir == d->id;
            if (seen || moved < d->program_count) continue;
            uint8_t *code = new_end_code();
            if (code == nullptr) return E_INSUFFICIENT_MEMORY;
            w.emptied[w.emptied_count] = d;
            w.emptied_code[w.emptied_count++] = code;
        }
    }
    return E_NONE;
}

ErrorCode commit_subdirs(RefWork &w) {
    Directory *cur = dir_current();
    int n = 0;
    ErrorCode result = E_NONE;
    for (int k = 0; k < w.dir_count; k++) {
        CollectedDir &c = w.dirs[k];
        if (!w.copy && c.source->parent != cur) {
            Directory *parent = c.source->parent;
            // Looked up again rather than remembered, because an earlier removal from the same
            // parent shifts the later entries.
            const int i = index_in_parent(c.source);
            if (i < 0) {
                // The error is kept for the caller while the commit goes on, so that the new table
                // is still completed.
                result = E_INTERNAL_ERROR;
            } else {
                std::memmove(&parent->subdirs[i], &parent->subdirs[i + 1],
                             sizeof(SubdirEntry) * (parent->subdir_count - i - 1));
                parent->subdir_count--;
            }
        }
        c.taken->parent = cur;
        // Collected directories come first, in the order of the references.
        SubdirEntry &e = w.new_subdirs[n++];
        alpha_copy_counted_u8(e.name, &e.length, c.name, c.length);
        e.child = c.taken;
    }
    for (int i = 0; i < cur->subdir_count; i++) {
        bool collected = false;
        // Compared by source, so a directory that was already here is not entered a second time
        // behind its new front entry.
        for (int k = 0; k < w.dir_count; k++) collected |= w.dirs[k].source == cur->subdirs[i].child;
        if (!collected) w.new_subdirs[n++] = cur->subdirs[i];
    }
    // The entries have been copied over, so just the old table is freed, not the directories it
    // points to.
    mem_free(cur->subdirs);
    cur->subdirs = w.new_subdirs;
    cur->subdir_count = n;
    cur->subdir_capacity = cur->subdir_count + w.dir_count + 10;
    w.new_subdirs = nullptr;
    return result;
}

// A frame or the position names a program whose index a move shifts or drops:
// a moved program, a later one of its source directory, or the current
// directory's dropped last program.
bool move_shifts(const RefWork &w, int dir, int program, bool dropped_last) {
    if (program < 0) return false;
    if (dir == dir_current()->id && dropped_last && program == dir_current()->program_count - 1) return true;
    // Taking out program 2 affects positions at 2 and above in that directory, while 0 and 1 keep
    // their numbers.
    for (int i = 0; i < w.program_count; i++)
        if (w.programs[i].dir == dir && program >= w.programs[i].index) return true;
    return false;
}

void commit_programs(RefWork &w) {
    Directory *cur = dir_current();
    const int last = cur->program_count - 1;
    // An empty program at the end gives way to the arriving ones, unless it is itself being moved.
    const bool drop_last = last >= 0 && program_is_empty(cur->programs[last]) &&
                           !(!w.copy && program_collected(w, cur->id, last));
    // Return frames name programs by index: a move that shifts any of them
    // would send a return into another program, so the stopped program's
    // call chain is abandoned instead.
    bool frames_stale = false;
    for (int i = 0; i < rtn_state().return_stack_depth && !frames_stale; i++) {
        const ReturnFrame &f = rtn_state().return_stack[i];
        const int program = rtn_frame_program_index(f);
        frames_stale = (w.copy ? false : move_shifts(w, f.dir, program, false)) ||
                       (f.dir == cur->id && drop_last && program == last);
    }
    // Where the program position's program goes.
    int new_pos = -1;
    // When the program at the current position is moved, the position follows it into this
    // directory. A copy leaves the position with the original.
    const bool pos_moved = !w.copy && program_collected(w, prog_state().pos.dir, prog_state().pos.program);
    int n = 0;
    for (int i = 0; i <= last; i++) {
        // Moved programs are skipped here and added again below, so that all the collected ones
        // end up together.
        if (!w.copy && program_collected(w, cur->id, i)) continue;
        if (i == last && drop_last) {
            // This entry enters no table any more, so its code has to be freed here.
            mem_free(cur->programs[i].code);
            continue;
        }
        if (prog_state().pos.dir == cur->id && prog_state().pos.program == i && !pos_moved) new_pos = n;
        // The programs that stay keep their order and close up; n is the new index of each.
        w.new_programs[n++] = cur->programs[i];
    }
    const int first_collected = n;
    // Collected programs are appended from last to first: references to P and then Q give Q
    // followed by P.
    for (int k = w.program_count - 1; k >= 0; k--) {
        const CollectedProgram &c = w.programs[k];
        if (pos_moved && c.dir == prog_state().pos.dir && c.index == prog_state().pos.program) new_pos = n;
        w.new_programs[n++] = c.entry;
    }
    if (!w.copy) {
        // Remove the moved entries from the other source directories.
        for (int k = 0; k < w.program_count; k++) {
            Directory *d = dir_by_id(w.programs[k].dir);
            bool done = d == cur;
            // Several moved programs may share a source directory, which is compacted just once,
            // at its first appearance. A second pass would apply old indices to the new numbering.
            for (int j = 0; j < k && !done; j++) done = w.programs[j].dir == d->id;
            if (done) continue;
            int kept = 0, before_pos = 0;
            for (int i = 0; i < d->program_count; i++) {
                if (program_collected(w, d->id, i)) {
                    // Counts the programs removed below the position: at program 3 with 1 and 2
                    // gone, the position becomes 1.
                    if (prog_state().pos.dir == d->id && i < prog_state().pos.program) before_pos++;
                    continue;
                }
                d->programs[kept++] = d->programs[i];
            }
            // The slots behind the kept programs still hold old entries whose code now belongs
            // elsewhere, so they are reset.
            for (int i = kept; i < d->program_count; i++) d->programs[i] = dir_program_empty();
            d->program_count = kept;
            if (prog_state().pos.dir == d->id && !pos_moved) prog_set_program(prog_state().pos.program - (before_pos));
            for (int e = 0; e < w.emptied_count; e++)
                if (w.emptied[e] == d) {
                    // The directory takes over the code prepared in collect_refs, so no allocation
                    // is needed here.
                    d->programs[0] = dir_program_with_code(w.emptied_code[e], 2, 2);
                    w.emptied_code[e] = nullptr;
                    d->program_count = 1;
                    if (prog_state().pos.dir == d->id && !pos_moved) prog_set_position(ProgramPosition{d->id, 0, -1});
                }
            // Label entries refer to programs by index, so the list is rebuilt once the numbering
            // is final.
            prog_rebuild_labels_of(d);
        }
    }
    // Fresh memory has no defined contents, so the spare slots are made valid empty entries.
    for (int i = n; i < w.new_program_capacity; i++) w.new_programs[i] = dir_program_empty();
    if (!w.copy && (frames_stale || (exec_program_running() && move_shifts(w, prog_state().pos.dir, prog_state().pos.program, false)))) {
        eng_set_running(false);
        dir_clear_return_stack();
    }
    // Just the table goes; the code buffers have passed to the new one.
    mem_free(cur->programs);
    cur->programs = w.new_programs;
    cur->program_count = n;
    cur->program_capacity = w.new_program_capacity;
    w.new_programs = nullptr;
    if (new_pos >= 0) {
        // The offset carries over because the program's code is the same; only its directory and
        // index can differ.
        prog_set_position(ProgramPosition{cur->id, new_pos, prog_state().pos.offset});
    } else if (prog_state().pos.dir == cur->id && prog_state().pos.program == last && drop_last) {
        // The program the position named was the dropped empty one.
        prog_set_position(ProgramPosition{cur->id, first_collected, -1});
    }
    // A copy adds a second set of code, whose equation references must be accounted for. A move
    // leaves a single set.
    if (w.copy)
        for (int i = first_collected; i < n; i++) dir_adjust_equation_refs(cur, i, true);
    prog_rebuild_labels_of(cur);
}

void commit_vars(RefWork &w) {
    Directory *cur = dir_current();
    int n = 0;
    for (int i = 0; i < cur->variable_count; i++) {
        const VarEntry &e = cur->variables[i];
        bool collected = false;
        // Collected variables that live here already are left out now and added once below, so no
        // name appears twice.
        for (int k = 0; k < w.var_count; k++)
            collected |= w.vars[k].dir == cur->id && alpha_text_equal(w.vars[k].name, w.vars[k].length, e.name, e.length);
        if (!collected) w.new_vars[n++] = e;
    }
    // Appended from last to first, as the programs are, so the variable named first ends up last
    // in the table.
    for (int k = w.var_count - 1; k >= 0; k--) {
        const CollectedVar &c = w.vars[k];
        if (!w.copy && c.dir != cur->id) {
            Directory *d = dir_by_id(c.dir);
            // Searched by name again, since removing another variable of that directory may have
            // shifted it. collect_var made sure that it exists.
            const int i = find_variable(d, c.name, c.length);
            std::memmove(&d->variables[i], &d->variables[i + 1], sizeof(VarEntry) * (d->variable_count - i - 1));
            // The value is not freed: the new entry below takes over the same pointer.
            d->variable_count--;
            // INDEX and EDITN name their matrix by directory and name: they
            // follow it, as the program position follows a moved program.
            if ((mat_index().index_target_mode == 1 || mat_index().index_target_mode == 3) && mat_index().index_target_dir == c.dir &&
                alpha_text_equal(mat_index().index_target_name, mat_index().index_target_length, c.name, c.length))
                mat_index_set_target_dir(cur->id);
        }
        VarEntry &e = w.new_vars[n++];
        alpha_copy_counted_u8(e.name, &e.length, c.name, c.length);
        // Level and flags start at zero whatever the source entry held.
        e.level = 0;
        e.flags = 0;
        e.value = c.value;
    }
    mem_free(cur->variables);
    cur->variables = w.new_vars;
    cur->variable_count = n;
    cur->variable_capacity = w.new_var_capacity;
    w.new_vars = nullptr;
}

}  // namespace

ErrorCode dir_move_or_copy_refs(bool copy) {
    if (stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    RefWork w;
    w.copy = copy;
    ErrorCode err = collect_refs(w);
    // Collecting changes nothing outside w, so releasing it undoes a failed attempt completely.
    if (err != E_NONE) {
        release_work(w, true);
        return err;
    }
    ErrorCode result = E_NONE;
    // Each commit replaces a whole table and runs only when its kind was collected. Otherwise the
    // new table is null, and installing it would lose the current one.
    if (w.dir_count > 0) result = commit_subdirs(w);
    if (w.program_count > 0) commit_programs(w);
    if (w.var_count > 0) commit_vars(w);
    // Variables and directories moved between directories: lookups start afresh.
    dir_note_scope_change();
    // X to LASTx and drop; the four-level stack refills T from the duplicate.
    stack_drop_to_lastx_with(w.t_copy);
    // The stack has the duplicate now.
    w.t_copy = nullptr;
    // Released as a success even when result holds an error, because by now the directories own
    // the tables and copies.
    release_work(w, false);
    return result;
}

ErrorCode cmd_refmove(CommandArg *) { return dir_move_or_copy_refs(false); }
ErrorCode cmd_refcopy(CommandArg *) { return dir_move_or_copy_refs(true); }

// ---- PRALL and its Continuation --------------------------------------------------------------
namespace {

// PRALL's walk, kept between the slices of its job.
struct PrallJob {
    Directory *dir = nullptr;   // the directory being listed; none when no walk runs
    // One number runs through all three lists: with 2 subdirectories and 3 labels, 0 and 1 are
    // subdirectories, 2 to 4 labels, and 5 is the first variable.
    int item = 0;               // its next item: subdirectories, labels, variables
};
PrallJob prall;

int prall_depth(const Directory *d) {
    // HOME counts as 1, so its contents are already indented by one step.
    int depth = 1;
    for (; d->parent != nullptr; d = d->parent) depth++;
    return depth;
}

void prall_print(const char *text, int length) { print_text_wrapped(text, length, true); }

// The program's size in the raw program code, which counts with the
// program's own directory current.
int prall_program_size(Directory *d, int program) {
    Directory *saved = dir_current();
    // The size function takes an index without a directory, so the directory is made current for
    // the call and the old one restored at once.
    dir_set_current(d);
    const int size = rawprog_program_size(program);
    dir_set_current(saved);
    return size;
}

int append_int(char *out, int n) {
    char digits[12];
    int k = 0;
    // Digits come out lowest first and are reversed below. Testing at the end makes 0 give one
    // digit. n must not be negative.
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (int i = 0; i < k; i++) out[i] = digits[k - 1 - i];
    return k;
}

int append_text(char *out, const char *text) {
    const int n = static_cast<int>(std::strlen(text));
    // No zero byte is written; callers advance by the length returned.
    std::memcpy(out, text, n);
    return n;
}

// The kind text of a variable: "Real", "Real(3\0012)"...
int variable_kind_text(char *out, const Value *v) {
    int n = 0;
    switch (v->kind) {
    case VK_REAL: return append_text(out, "Real");
    case VK_COMPLEX: return append_text(out, "Cpx");
    case VK_REAL_MATRIX:
    case VK_COMPLEX_MATRIX: {
        const bool real = v->kind == VK_REAL_MATRIX;
        const int rows = real ? val_real_matrix(v)->rows : val_complex_matrix(v)->rows;
        const int cols = real ? val_real_matrix(v)->columns
                              : val_complex_matrix(v)->columns;
        n = append_text(out, real ? "Real(" : "Cpx(");
        n += append_int(out + n, rows);
        out[n++] = 1;   // the multiplication sign
        n += append_int(out + n, cols);
        out[n++] = ')';
        return n;
    }
    case VK_STRING: return append_text(out, "Str");
    case VK_LIST:
        n = append_text(out, "List(");
        n += append_int(out + n, val_list(v)->count);
        out[n++] = ')';
        return n;
    case VK_EQUATION: return append_text(out, "Eqn");
    case VK_UNIT: return append_text(out, "Unit");
    // The remaining kinds are shown as references.
    default: return append_text(out, "Ref");
    }
}

void prall_stop() { eng_update_annunciators({.print = 0}); }

}  // namespace

ErrorCode dir_print_all_step(bool interrupted) {
    // An interruption ends the walk and clears the print annunciator. The next PRALL sets both
    // fields of the job anew.
    if (interrupted || prall.dir == nullptr) {
        prall_stop();
        return E_STOP;
    }
    Directory *d = prall.dir;
    int item = prall.item;
    char line[96];
    int n = 0;
    const int indent = prall_depth(d);
    const int unit = flag_is_set(FLAG_PRINT_WIDE) ? 1 : 2;
    // Two blanks a level, or one in wide printing. The limit of 48 keeps half of the line free for
    // the text, however deep the directory lies.
    for (int i = 0; i < indent * unit && n < 48; i++) line[n++] = ' ';
    if (item < d->subdir_count) {
        const SubdirEntry &e = d->subdirs[item];
        std::memcpy(line + n, e.name, e.length);
        n += e.length;
        n += append_text(line + n, ": Dir");
        prall_print(line, n);
        // The walk goes down at once, so a subdirectory's contents follow its own line. The place
        // in d is not saved, as it can be found again from the child.
        prall.dir = e.child;
        prall.item = 0;
        // Back in d, the walk goes on after this subdirectory.
        return E_INTERRUPTIBLE;
    }
    // From here item counts within the labels, and further down within the variables.
    item -= d->subdir_count;
    if (item < d->label_count) {
        const LabelEntry &e = d->labels[item];
        // A label entry without a name stands for a program's END; the last entry of the list is
        // shown as .END.
        if (e.length > 0) {
            n += append_text(line + n, "LBL \"");
            std::memcpy(line + n, e.name, e.length);
            n += e.length;
            line[n++] = '"';
        } else {
            n += append_text(line + n, item == d->label_count - 1 ? ".END." : "END");
            n += append_text(line + n, " (");
            // An entry whose program index is out of range is shown with size 0 instead of being
            // looked up.
            n += append_int(line + n, e.program >= 0 && e.program < d->program_count ? prall_program_size(d, e.program) : 0);
            line[n++] = ')';
        }
        prall_print(line, n);
        prall.item++;
        return E_INTERRUPTIBLE;
    }
    item -= d->label_count;
    if (item < d->variable_count) {
        const VarEntry &e = d->variables[item];
        std::memcpy(line + n, e.name, e.length);
        n += e.length;
        n += append_text(line + n, ": ");
        n += variable_kind_text(line + n, e.value);
        prall_print(line, n);
        prall.item++;
        return E_INTERRUPTIBLE;
    }
    // This directory is done: on with the parent's next subdirectory.
    Directory *parent = d->parent;
    // The index of the finished directory tells where the parent's walk stopped: after
    // subdirectory 1 it resumes at item 2. This step prints nothing.
    const int i = parent != nullptr ? index_in_parent(d) : -1;
    // HOME has no index in a parent, so reaching this point there means the whole tree has been
    // listed.
    if (i < 0) {
        prall.dir = nullptr;
        prall_stop();
        return E_NONE;
    }
    prall.dir = parent;
    prall.item = i + 1;
    return E_INTERRUPTIBLE;
}

ErrorCode cmd_prall(CommandArg *) {
    // A running program passes over PRALL when this flag is clear, even with the printer off, so
    // this test must precede the error below.
    if (!flag_is_set(FLAG_PRINT_RUNNING) && exec_program_running()) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    eng_update_annunciators({.print = 1});
    print_line(nullptr, 0, true);
    print_line("HOME: Dir", 9, true);
    // The listing starts at HOME wherever the command is given, and the current directory stays as
    // it is.
    Directory *home = dir_current();
    while (home->parent != nullptr) home = home->parent;
    prall.dir = home;
    prall.item = 0;
    // The job is set up before its first step can run. Each step prints at most one line and then
    // returns, which lets a long listing be interrupted between lines.
    continuation_begin(dir_print_all_step);
    return E_INTERRUPTIBLE;
}
