// Variables and local variables: lookup, store, purge, hidden locals,
// catalogue categories and the variable INDEX and the matrix editor hold.
//
// Map of this file:
//   local variables and handles
//   lookup
//   storing and purging
//   hidden locals
//   catalogue categories
//   the variable a view holds, caret swap
#include "memory/variables.h"

#include <cstdio>
#include <cstring>

#include "core/rtn.h"
#include "display/catalog.h"
#include "equations/eqn_data.h"
#include "matrix/mat_index.h"
#include "memory/alpha.h"
#include "numbers/unit_table.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"

// ---- local variables and handles ---------------------------------------------------------
namespace vars_detail { LocalVarState locals; }

// The module's own short name for the locals' record.
static constexpr LocalVarState &lv = vars_detail::locals;

static bool is_hidden(const LocalVar &v) { return (v.flags & VAR_FLAG_HIDDEN) != 0; }

// Length counts as well as the characters, and the comparison is left to alpha_text_equal, so
// lookups here agree on what an equal name is.
static bool names_equal(const VarEntry &e, const char *name, int length) {
    return alpha_text_equal(e.name, e.length, name, length);
}

// Compares the name alone; callers compare the directory id or minus level with index_target_dir
// too, since the same name can exist in several places.
static bool is_target_name(const char *name, int length) {
    return alpha_text_equal(mat_index().index_target_name, mat_index().index_target_length, name, length);
}

DirSlot var_make_handle(int dir_or_minus_level, int index) { return DirSlot{dir_or_minus_level, index}; }

// The index of -1 is what makes this handle empty: entry_of tests it before it looks at the
// directory part.
static DirSlot none_handle() { return DirSlot{DIR_EQUATIONS_ID, -1}; }

// Level 0 is stored as 0 and deeper levels as negative numbers, so 0 counts as local and directory
// ids begin at 1.
static bool is_local(const DirSlot &h) { return h.dir <= 0; }

// The entry a handle names, or none.
static VarEntry *entry_of(const DirSlot &h) {
    // Both ends of the index are checked against the present counts, so a handle past the end
    // gives none. A handle that has gone stale but is still within range names whatever entry now
    // sits there.
    if (h.index < 0) return nullptr;
    if (is_local(h)) return h.index < lv.count ? &lv.vars[h.index] : nullptr;
    Directory *d = dir_by_id(h.dir);
    if (d == nullptr || h.index >= d->variable_count) return nullptr;
    return &d->variables[h.index];
}

Value *var_value_of_handle(const DirSlot &handle) {
    VarEntry *e = entry_of(handle);
    return e ? e->value : nullptr;
}

// The caller must have taken or freed the old value first, because the pointer is simply
// overwritten. The scope generation is counted up even when the handle names nothing, which costs
// no more than a fresh search for "REGS".
void var_set_handle_value(const DirSlot &handle, Value *value) {
    dir_note_scope_change();
    VarEntry *e = entry_of(handle);
    if (e) e->value = value;
}

// A local of any level counts as in scope; a variable found in a parent or through "PATH" does
// not, unless that directory is also the current one.
bool var_handle_in_scope(const DirSlot &handle) {
    if (dir_slot_is_none(handle)) return false;
    return is_local(handle) || dir_slot_in_current(handle);
}

int var_handle_level(const DirSlot &handle) { return is_local(handle) ? -handle.dir : -1; }

// Grows an entry array by the fixed step when it is full.
static bool room_for_one(VarEntry **array, int32_t *count, int32_t *capacity) {
    // The new pointer and capacity are written back only after the allocation succeeded, so on
    // failure the caller's array and counts still belong together. The locals start with no array,
    // and their first entry comes through here as well.
    if (*count < *capacity) return true;
    int cap = *capacity + DIR_VARIABLE_STEP;
    void *p = mem_realloc(*array, sizeof(VarEntry) * cap);
    if (p == nullptr) return false;
    *array = static_cast<VarEntry *>(p);
    *capacity = cap;
    dir_note_scope_change();   // the entries moved
    return true;
}

// Needs a free slot: room_for_one or a reserve must have succeeded before, and the name must fit
// the entry's name field. The value's ownership passes to the entry. Serves directories (level 0,
// no flags) and locals alike.
static void append_entry(VarEntry *array, int32_t *count, const char *name, int length,
                         int level, int flags, Value *value) {
    dir_note_scope_change();
    VarEntry &e = array[(*count)++];
    // Clears the whole slot first, because it may still hold bytes of an entry that was removed or
    // moved.
    std::memset(&e, 0, sizeof e);
    alpha_copy_counted_u8(e.name, &e.length, name, length);
    e.level = static_cast<int16_t>(level);
    e.flags = static_cast<int16_t>(flags);
    e.value = value;
}

// Does not free the value: the caller frees it or takes it over beforehand, since its pointer is
// overwritten by the move. With 5 entries and index 2, the 5 - 2 - 1 = 2 entries behind it move
// down, so handles to those are stale afterwards.
static void remove_entry(VarEntry *array, int32_t *count, int index) {
    dir_note_scope_change();
    std::memmove(&array[index], &array[index + 1], sizeof(VarEntry) * (*count - index - 1));
    (*count)--;
}

void var_drop_level_locals(int level) {
    // The matrix editor's hold is ended before the loop frees the value it may be working on. The
    // target's level is minus its directory field, so dropping level 2 ends a hold on a local of
    // level 2 or 3 but not of level 1.
    if (mat_index().index_target_mode == 3 && mat_index().index_target_dir <= 0 && -mat_index().index_target_dir >= level)
        val_clear_indexed_matrix();
    // Compacts in place: survivors are copied down over freed entries and keep their order. Levels
    // 0, 1, 2, 2 with level 2 dropped leave the first two, and kept ends at 2.
    int kept = 0;
    bool freed = false;
    for (int i = 0; i < lv.count; i++) {
        if (lv.vars[i].level >= level) {
            val_free(lv.vars[i].value);
            freed = true;
        } else {
            lv.vars[kept++] = lv.vars[i];
        }
    }
    lv.count = kept;
    dir_note_scope_change();
    // Giving the array back keeps the rule that vars is none when count is 0; the capacity must go
    // to 0 with it, so that the next local allocates again.
    if (lv.count == 0) {
        mem_free(lv.vars);
        lv.vars = nullptr;
        lv.capacity = 0;
    }
    if (freed) catalog_refresh();
}

// ---- lookup ------------------------------------------------------------------------------
static int find_in_dir(const Directory *d, const char *name, int length) {
    // Searches from the end because new variables are appended there, so the newest are met first.
    for (int i = d->variable_count - 1; i >= 0; i--)
        if (names_equal(d->variables[i], name, length)) return i;
    return -1;
}

// Looks in HOME directly instead of through var_resolve, which itself calls this function. A local
// or a subdirectory variable called "PATH" therefore has no effect on the search path.
ListValue *var_find_path_list() {
    if (dir_home_dir() == nullptr) return nullptr;
    for (int i = 0; i < dir_home_dir()->variable_count; i++) {
        if (names_equal(dir_home_dir()->variables[i], "PATH", 4))
            return val_as_list(dir_home_dir()->variables[i].value);
    }
    return nullptr;
}

DirSlot var_resolve(const char *name, int length, bool skip_locals, bool current_only) {
    if (!skip_locals) {
        // Going from newest to oldest lets a local of a deeper level cover one of the same name
        // further out. Hidden locals are passed over here and are reached through
        // var_find_local_handle.
        for (int i = lv.count - 1; i >= 0; i--) {
            const LocalVar &v = lv.vars[i];
            if (!is_hidden(v) && names_equal(v, name, length)) return DirSlot{-v.level, i};
        }
    }
    for (const Directory *d = dir_current(); d != nullptr; d = d->parent) {
        int i = find_in_dir(d, name, length);
        if (i >= 0) return DirSlot{d->id, i};
        // Leaves after the first directory, so current_only rules out the "PATH" directories as
        // well as the parents.
        if (current_only) return none_handle();
    }
    ListValue *path = var_find_path_list();
    for (int k = 0; path != nullptr && k < path->count; k++) {
        Value *item = path->body->items[k];
        // Other kinds of items, and references to directories that no longer exist, are skipped
        // without ending the search. A directory on the path is searched alone, without its
        // parents.
        if (item == nullptr || item->kind != VK_DIR_REF) continue;
        const Directory *d = dir_by_id(val_dir_ref(item)->dir);
        if (d == nullptr) continue;
        int i = find_in_dir(d, name, length);
        if (i >= 0) return DirSlot{d->id, i};
    }
    return none_handle();
}

// The scope flag is written even when nothing is found; it is then false.
static Value *find_visible(const char *name, int length, bool skip_locals, bool *in_scope) {
    DirSlot h = var_resolve(name, length, skip_locals, false);
    if (in_scope) *in_scope = var_handle_in_scope(h);
    return var_value_of_handle(h);
}

Value *var_find(const char *name, int length, bool *in_scope) {
    return find_visible(name, length, false, in_scope);
}

Value *var_find_nonlocal(const char *name, int length, bool *in_scope) {
    return find_visible(name, length, true, in_scope);
}

// The run loop asks for "REGS" at every register access.  The entry found
// last is kept with the scope generation and the current directory it was
// found under.  Every change that could move, free or hide that entry (a
// variable or local added, removed, given a new value or its array grown,
// the current directory changed, a directory destroyed) counts up the
// generation, so a kept entry is only used while it is still the answer.
namespace {
struct RegsCache {
    uint64_t generation;
    const Directory *dir;
    VarEntry *entry;   // none: search
};
RegsCache regs_cache = {0, nullptr, nullptr};
}  // namespace

// A test switch, not calculator state: never saved, no key changes it.
static bool regs_cache_enabled = true;
void var_set_regs_cache_enabled(bool enabled) { regs_cache_enabled = enabled; }

Value *var_find_regs() {
    // A search that found nothing leaves entry empty, so the next call searches again. The
    // directory is compared as well as the generation, and the value is read from the entry at
    // each call.
    if (regs_cache.entry != nullptr && regs_cache.generation == dir_state().scope_generation &&
        regs_cache.dir == dir_current() && regs_cache_enabled)
        return regs_cache.entry->value;
    DirSlot h = var_resolve("REGS", 4, false, false);
    VarEntry *e = entry_of(h);
    // One found through "PATH" is not kept: the list can change in place.
    bool in_chain = is_local(h);
    // A directory variable qualifies when its directory is the current one or an ancestor of it.
    // If "REGS" was reached through "PATH" instead, the loop runs out at HOME, in_chain stays
    // false and the cache is emptied.
    for (const Directory *d = dir_current(); d != nullptr && !in_chain; d = d->parent) in_chain = d->id == h.dir;
    regs_cache = RegsCache{dir_state().scope_generation, dir_current(), in_chain ? e : nullptr};
    return e ? e->value : nullptr;
}

// ---- storing and purging --------------------------------------------------------------------
// Puts the value into a found variable, releasing the old one.
static void replace_value(VarEntry *e, Value *value) {
    // Storing the very pointer the variable already holds must not free it, or the variable would
    // be left with a dead value.
    dir_note_scope_change();
    if (e->value != value) val_free(e->value);
    e->value = value;
}

// The name field of a variable holds 7 bytes: a longer name (a raw program
// can carry up to 15) would be cut, never found again, and refused by the
// next load.
static bool name_fits(int length) { return length >= 1 && length <= VAR_NAME_MAX; }

// Checks and allocations come before any change, so on an error the variables are as they were and
// the value still belongs to the caller.
ErrorCode var_store(const char *name, int length, Value *value, bool as_local, bool skip_locals) {
    if (!name_fits(length)) return E_NAME_TOO_LONG;
    // a store reaches the locals and the current directory only: a variable
    // of a parent directory is never replaced from below
    DirSlot h = var_resolve(name, length, skip_locals, true);
    bool found = !dir_slot_is_none(h);
    if (!found && !as_local) {
        Directory *d = dir_current();
        if (!room_for_one(&d->variables, &d->variable_count, &d->variable_capacity))
            return E_INSUFFICIENT_MEMORY;
        append_entry(d->variables, &d->variable_count, name, length, 0, 0, value);
        catalog_refresh();
        return E_NONE;
    }
    // With as_local, only a local of the current level or deeper is replaced. At depth 2 with "A"
    // at level 1, storing as local adds a second "A" at level 2 that covers the first, while a
    // plain store replaces the one at level 1. A directory variable found under as_local is left
    // alone and covered in the same way.
    if (found && (!as_local || (is_local(h) && var_handle_level(h) >= rtn_depth()))) {
        // The held matrix is recognised by place and name together. Mode 3 refuses the store
        // before anything is touched; mode 1 allows it, but calls mat_index_home() first because
        // the new value need not have the old one's dimensions.
        if ((mat_index().index_target_mode == 1 || mat_index().index_target_mode == 3) && h.dir == mat_index().index_target_dir &&
            is_target_name(name, length)) {
            if (mat_index().index_target_mode == 3) return E_RESTRICTED_OPERATION;
            mat_index_home();
        }
        replace_value(entry_of(h), value);
        catalog_refresh();
        return E_NONE;
    }
    if (!room_for_one(&lv.vars, &lv.count, &lv.capacity))
        return E_INSUFFICIENT_MEMORY;
    append_entry(lv.vars, &lv.count, name, length, rtn_depth(), 0, value);
    return E_NONE;
}

// Unlike var_store, this replaces a variable wherever the full search finds it, in a parent
// directory or through "PATH" too.
ErrorCode var_store_visible_or_home(const char *name, int length, Value *value) {
    if (!name_fits(length)) return E_NAME_TOO_LONG;
    DirSlot h = var_resolve(name, length, false, false);
    if (!dir_slot_is_none(h)) {
        replace_value(entry_of(h), value);
        return E_NONE;
    }
    // var_store creates in the current directory, so HOME is made current for the one call. The
    // old directory is put back before the error is looked at, so a failed store does not leave
    // the user in HOME.
    Directory *saved = dir_current();
    dir_set_current(dir_home_dir());
    ErrorCode e = var_store(name, length, value, false, true);
    dir_set_current(saved);
    return e;
}

// Grows to exactly the number needed, not by the fixed step. With 5 variables and capacity 6,
// asking for 1 changes nothing and asking for 3 gives capacity 8. The count stays, and stores up
// to n new names then need no allocation.
bool var_reserve(int n) {
    Directory *d = dir_current();
    if (d->variable_capacity >= d->variable_count + n) return true;
    int cap = d->variable_count + n;
    void *p = mem_realloc(d->variables, sizeof(VarEntry) * cap);
    if (p == nullptr) return false;
    d->variables = static_cast<VarEntry *>(p);
    d->variable_capacity = cap;
    dir_note_scope_change();
    return true;
}

// The result does not say whether something was removed: a missing name, a directory variable
// without allow_directory and a local of an outer level all give 1 untouched. A local without
// allow_locals and the matrix held in mode 3 give 0.
int var_purge(const char *name, int length, bool search_parents, bool allow_directory,
              bool allow_locals) {
    DirSlot h = var_resolve(name, length, false, !search_parents);
    if (dir_slot_is_none(h)) return 1;
    if (!is_local(h)) {
        if (!allow_directory || !(dir_slot_in_current(h) || search_parents)) return 1;
    } else {
        if (!allow_locals) return 0;
        // A subroutine cannot purge its caller's local: at depth 2 a local of level 1 stays.
        if (var_handle_level(h) < rtn_depth()) return 1;
    }
    if (mat_index().index_target_mode == 3 && h.dir == mat_index().index_target_dir && is_target_name(name, length))
        return 0;
    if (is_local(h)) {
        // The value is freed while its slot still holds it; remove_entry then closes the gap.
        val_free(lv.vars[h.index].value);
        remove_entry(lv.vars, &lv.count, h.index);
    } else {
        Directory *d = dir_by_id(h.dir);
        val_free(d->variables[h.index].value);
        remove_entry(d->variables, &d->variable_count, h.index);
    }
    catalog_refresh();
    return 1;
}

// ---- hidden locals ---------------------------------------------------------------------------
DirSlot var_find_local_handle(const char *name, int length, bool all_levels) {
    int depth = rtn_depth();
    for (int i = lv.count - 1; i >= 0; i--) {
        const LocalVar &v = lv.vars[i];
        if (v.level == -1) continue;
        // Locals are added at the current depth and deeper ones are dropped on return, so the
        // first one of an outer level means that this level has been searched through. Entries of
        // level -1 are stepped over before this test, so they do not end the search early.
        if (!all_levels && v.level < depth) break;
        if (is_hidden(v) && names_equal(v, name, length)) return DirSlot{-v.level, i};
    }
    return none_handle();
}

Value *var_find_local(const char *name, int length, bool all_levels) {
    return var_value_of_handle(var_find_local_handle(name, length, all_levels));
}

// Replaces a hidden local of the current level only; one of the same name further out stays and is
// covered. A visible local may share the name, since each search skips the other sort.
ErrorCode var_store_local(const char *name, int length, Value *value) {
    if (!name_fits(length)) return E_NAME_TOO_LONG;
    DirSlot h = var_find_local_handle(name, length, false);
    if (!dir_slot_is_none(h)) {
        replace_value(&lv.vars[h.index], value);
        return E_NONE;
    }
    if (!room_for_one(&lv.vars, &lv.count, &lv.capacity))
        return E_INSUFFICIENT_MEMORY;
    append_entry(lv.vars, &lv.count, name, length, rtn_depth(), VAR_FLAG_HIDDEN, value);
    return E_NONE;
}

// The pointer is read out before remove_entry moves the later entries over it. Hidden locals of
// outer levels are not touched.
Value *var_remove_local(const char *name, int length) {
    DirSlot h = var_find_local_handle(name, length, false);
    if (dir_slot_is_none(h)) return nullptr;
    Value *v = lv.vars[h.index].value;
    remove_entry(lv.vars, &lv.count, h.index);
    return v;
}

ErrorCode var_store_ref_local(const Value *value) {
    Value *copy = val_duplicate(value);
    if (copy == nullptr) return E_INSUFFICIENT_MEMORY;
    ErrorCode e = var_store_local("REF", 3, copy);
    // A failed store has not taken the copy over, so it is freed here; the caller's own value is
    // not affected either way.
    if (e != E_NONE) val_free(copy);
    return e;
}

// "EQNS" is looked up like any variable, so a local or a nearer directory's list comes before
// HOME's. Equations without a tree have no header to read and are skipped; of several with the
// same name the first in the list wins.
EqnRecord *var_find_named_equation(const char *name, int length) {
    ListValue *list = val_as_list(var_find("EQNS", 4, nullptr));
    if (list == nullptr) return nullptr;
    for (int i = 0; i < list->count; i++) {
        EquationValue *eq = val_as_equation(list->body->items[i]);
        if (eq == nullptr || eq->eqn->tree == nullptr) continue;
        const std::string header = eq->eqn->tree->equation_name();
        // The lengths must agree before the bytes are compared, which keeps memcmp inside both
        // texts and stops "AB" from matching "ABC".
        if (!header.empty() && static_cast<int>(header.size()) == length &&
            std::memcmp(header.data(), name, static_cast<size_t>(length)) == 0)
            return eq->eqn;
    }
    return nullptr;
}

bool var_any_named_eqn() {
    ListValue *list = val_as_list(var_find("EQNS", 4, nullptr));
    if (list == nullptr) return false;
    for (int i = 0; i < list->count; i++) {
        EquationValue *eq = val_as_equation(list->body->items[i]);
        if (eq != nullptr && eq->eqn->tree != nullptr && !eq->eqn->tree->equation_name().empty())
            return true;
    }
    return false;
}

// Cleared first, so a missing list gives no names rather than the previous ones. The tests are
// those of var_collect_named_eqn_indices: entry k here belongs to list position indices[k] there,
// as long as the list has not changed in between.
void var_collect_eqn_names(std::vector<std::string> *names) {
    names->clear();
    ListValue *list = val_as_list(var_find("EQNS", 4, nullptr));
    if (list == nullptr) return;
    for (int i = 0; i < list->count; i++) {
        EquationValue *eq = val_as_equation(list->body->items[i]);
        if (eq == nullptr || eq->eqn->tree == nullptr) continue;
        std::string header = eq->eqn->tree->equation_name();
        if (!header.empty()) names->push_back(std::move(header));
    }
}

// ---- catalogue categories ----------------------------------------------------------------------
bool var_category_matches(int category, int kind) {
    if (category == 14) return true;
    switch (kind) {
    case VK_REAL: return category == 3 || category == 11;
    case VK_COMPLEX: return category == 4;
    case VK_REAL_MATRIX:
    case VK_COMPLEX_MATRIX: return category == 5 || category == 12 || category == 57 || category == 58;
    case VK_STRING: return category == 3 || category == 11 || category == 56;
    case VK_LIST: return category == 7 || (category >= 56 && category <= 59);
    case VK_EQUATION: return category == 8 || category == 13;
    case VK_UNIT:
    case VK_DIR_REF:
    case VK_PROGRAM_REF:
    case VK_VAR_REF: return category == 55;
    default: return false;
    }
}

static bool dir_has_category(const Directory *d, int category) {
    for (int i = 0; i < d->variable_count; i++)
        if (var_category_matches(category, d->variables[i].value->kind)) return true;
    return false;
}

// Follows the order of a name lookup, but stops at the first value of a fitting kind. Covered
// variables count too, because names are not compared.
bool var_any_in_category(int category) {
    for (int i = 0; i < lv.count; i++) {
        const LocalVar &v = lv.vars[i];
        // Leaves out locals with flag 1 or the hidden flag 4; the two are tested with the one mask
        // 5.
        if ((v.flags & (1 | VAR_FLAG_HIDDEN)) == 0 && var_category_matches(category, v.value->kind))
            return true;
    }
    if (dir_current() == nullptr) return false;
    if (dir_has_category(dir_current(), category)) return true;
    // Parents and the "PATH" directories are considered together or not at all, depending on the
    // category.
    if (!catalog_includes_parents(category)) return false;
    for (const Directory *d = dir_current()->parent; d != nullptr; d = d->parent)
        if (dir_has_category(d, category)) return true;
    ListValue *path = var_find_path_list();
    for (int k = 0; path != nullptr && k < path->count; k++) {
        Value *item = path->body->items[k];
        if (item == nullptr || item->kind != VK_DIR_REF) continue;
        const Directory *d = dir_by_id(val_dir_ref(item)->dir);
        if (d != nullptr && dir_has_category(d, category)) return true;
    }
    return false;
}

// ---- the variable a view holds, caret swap -----------------------------------------------------
Value *var_find_held(int32_t dir_or_minus_level, const char *name, int length) {
    if (dir_or_minus_level >= 1) {
        const Directory *d = dir_by_id(dir_or_minus_level);
        if (d == nullptr) return nullptr;
        int i = find_in_dir(d, name, length);
        return i >= 0 ? d->variables[i].value : nullptr;
    }
    int level = -dir_or_minus_level;
    for (int i = lv.count - 1; i >= 0; i--) {
        const LocalVar &v = lv.vars[i];
        if (is_hidden(v)) continue;
        // Entries run from outer to deeper levels, so a visible local below the wanted level ends
        // the search. For level 2, those of level 3 are passed by and the first of level 1 gives
        // none. Unlike var_resolve, a same-named local of another level is not accepted.
        if (v.level < level) return nullptr;
        if (v.level == level && names_equal(v, name, length)) return v.value;
    }
    return nullptr;
}

// The counterpart of var_reserve for locals, again to the exact size. The capacity is lost if
// var_drop_level_locals empties the array, so reserve after such a drop.
bool var_reserve_locals(int n) {
    if (lv.capacity >= lv.count + n) return true;
    int cap = lv.count + n;
    void *p = mem_realloc(lv.vars, sizeof(LocalVar) * cap);
    if (p == nullptr) return false;
    lv.vars = static_cast<LocalVar *>(p);
    lv.capacity = cap;
    dir_note_scope_change();
    return true;
}

int alpha_swap_caret_chars(char *buffer, int length) {
    for (int i = 0; i < length; i++) {
        // The second test must be an else: a 30 just turned into 94 would otherwise be turned back
        // at once. Running the function twice restores the text.
        if (buffer[i] == 30)
            buffer[i] = 94;
        else if (buffer[i] == 94)
            buffer[i] = 30;
    }
    return length;
}

// For a unit value the text is not copied: out points to the value's own characters and must not
// be used after that variable is changed or freed. When the result is false, out has not been
// written.
bool var_unit_finder(const char *name, int length, UnitVarRef *out) {
    Value *v = var_find(name, length, nullptr);
    if (RealValue *r = val_as_real(v)) {
        out->kind = UNIT_VAR_REAL;
        out->number = r->x;
        out->text = nullptr;
        out->text_length = 0;
        return true;
    }
    if (UnitValue *u = val_as_unit(v)) {
        out->kind = UNIT_VAR_UNIT;
        out->number = u->x;
        out->text = u->text;
        out->text_length = u->length;
        return true;
    }
    return false;
}

void var_register() { unit_var_finder = var_unit_finder; }

// ---- the variable the matrix index holds -----------------------------------------------------
static VarHold hold_nothing(int32_t, const char *, int) { return VAR_HOLD_NONE; }
static void position_home(int32_t *row, int32_t *column) { *row = *column = 0; }
static void position_ignored(int32_t, int32_t) {}

static VarIndexHooks index_hooks = {hold_nothing, position_home, position_ignored};

// Replaces all three hooks at once, so the caller must fill in each of them.
void var_set_index_hooks(const VarIndexHooks &hooks) { index_hooks = hooks; }
const VarIndexHooks &var_index_hooks() { return index_hooks; }

// Positions count from 0 over the whole list, including the items left out. With a named equation,
// an unnamed one and another named one, the result is 0 and 2.
void var_collect_named_eqn_indices(std::vector<int> *indices) {
    indices->clear();
    ListValue *list = val_as_list(var_find("EQNS", 4, nullptr));
    if (list == nullptr) return;
    for (int i = 0; i < list->count; i++) {
        EquationValue *eq = val_as_equation(list->body->items[i]);
        if (eq != nullptr && eq->eqn->tree != nullptr && !eq->eqn->tree->equation_name().empty())
            indices->push_back(i);
    }
}
