// Equation values and the interning of equation texts into the hidden
// program slots of directory 1: one record (and one compiled program) per
// distinct text and compatibility mode, shared under a reference count.
// Divisions of this file:
//   freeing and releasing records (installed with the values)
//   making equation values
//   interning
//   reparsing
#include <cstring>

#include "core/rtn.h"
#include "equations/eqn_codegen.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/value.h"

// ---- freeing and releasing records ---------------------------------------------------
namespace {

// What compiling a text made: its tree and line map.
void free_compiled_parts(EqnRecord *record) {
    delete record->tree;
    if (record->line_map) {
        eqn_free_codemap(record->line_map);
        mem_free(record->line_map);
    }
}

void destroy_record(EqnRecord *record) {
    mem_free(record->text);
    free_compiled_parts(record);
    mem_free(record);
}

void release_slot(int slot) {
    Directory *d = dir_equations_dir();
    if (slot < 0 || slot >= d->program_capacity) return;
    EqnRecord *r = d->programs[slot].equation;
    if (r == nullptr) return;
    if (--r->refcount > 0) return;
    rtn_forget_equation_program(slot);
    eqn_forget_error_of(slot);   // R/S in the list must not open a reused slot
    // Detached before its steps are dropped: an equation whose program
    // names itself must not be released twice.
    d->programs[slot].equation = nullptr;
    dir_adjust_equation_refs(d, slot, false);
    ProgramEntry &e = d->programs[slot];
    mem_free(e.code);
    e.code = nullptr;
    e.code_length = e.code_capacity = 0;
    destroy_record(r);
}

}  // namespace

void eqn_values_register() { val_register_equation_ops({release_slot, destroy_record}); }

// ---- making equation values ------------------------------------------------------------
EquationValue *val_new_equation(const char *text, int length, bool compat_mode, int *error_pos) {
    *error_pos = -1;
    EquationValue *v = static_cast<EquationValue *>(mem_alloc(sizeof(EquationValue)));
    if (v == nullptr) return nullptr;
    v->kind = VK_EQUATION;
    EqnRecord *r = val_intern_equation(text, length, compat_mode, error_pos, -1);
    if (r == nullptr) {
        mem_free(v);
        return nullptr;
    }
    v->eqn = r;
    r->refcount++;
    return v;
}

// ---- interning ----------------------------------------------------------------------------
static EqnRecord *find_interned(const char *text, int length, bool compat_mode) {
    Directory *d = dir_equations_dir();
    for (int i = 0; i < d->program_count; i++) {
        EqnRecord *r = d->programs[i].equation;
        // a slot without code is still being built: never hand it out
        if (r == nullptr || d->programs[i].code == nullptr || r->isolated) continue;
        if (r->compat_mode == compat_mode && r->text_length == length &&
            (length == 0 || std::memcmp(r->text, text, length) == 0))
            return r;
    }
    return nullptr;
}

EqnRecord *val_intern_equation(const char *text, int length, bool compat_mode, int *error_pos,
                               int slot) {
    *error_pos = -1;
    if (slot < 0) {
        EqnRecord *found = find_interned(text, length, compat_mode);
        if (found) return found;
        slot = dir_alloc_equation_program();
        if (slot < 0) return nullptr;
    }
    EqnRecord *r = static_cast<EqnRecord *>(mem_alloc(sizeof(EqnRecord)));
    if (r == nullptr) return nullptr;
    eqn_init_equation_data(r);
    if (length > 0) {
        r->text = static_cast<char *>(mem_alloc(length));
        if (r->text == nullptr) {
            mem_free(r);
            return nullptr;
        }
        std::memcpy(r->text, text, length);
    }
    r->text_length = length;
    r->compat_mode = compat_mode;
    r->slot = slot;

    // Enter the record before parsing: the slot is taken from here on, so an
    // equation made while this one is parsed gets a slot of its own.
    ProgramEntry *entry = &dir_equations_dir()->programs[slot];
    entry->equation = r;

    bool compat = compat_mode, mode_given = false;
    r->tree = parse_equation_text(text, length, &compat, &mode_given, error_pos);
    entry = &dir_equations_dir()->programs[slot];   // the parse may have grown the array
    if (r->tree == nullptr) {
        entry->equation = nullptr;
        destroy_record(r);
        return nullptr;
    }
    r->compat_mode = compat;
    r->mode_given = mode_given;

    EqnLineMap *map = static_cast<EqnLineMap *>(mem_alloc(sizeof(EqnLineMap)));
    if (map) eqn_init_codemap(map);
    bool not_compilable = false;
    gen_compile_equation(r->tree, slot, map, &not_compilable);
    entry = &dir_equations_dir()->programs[slot];
    if (map && eqn_get_codemap_length(map) == -1) {
        eqn_free_codemap(map);
        mem_free(map);
        map = nullptr;
    }
    r->line_map = map;
    if (entry->code != nullptr) return r;
    if (not_compilable) *error_pos = EQN_POS_NOT_COMPILABLE;
    entry->equation = nullptr;
    destroy_record(r);
    return nullptr;
}

// ---- reparsing ----------------------------------------------------------------------------
void val_reparse_equations() {
    Directory *d = dir_equations_dir();
    bool compat = flag_is_set(FLAG_EQN_COMPAT);
    for (int i = 0; i < d->program_capacity; i++) {
        if (d->programs[i].code == nullptr) continue;
        ProgramEntry saved = d->programs[i];
        EqnRecord *old = saved.equation;
        // an isolated form's program does not come from its text
        if (old == nullptr || old->isolated) continue;
        ProgramEntry &e = d->programs[i];
        e.code_length = 0;
        e.code = nullptr;
        e.equation = nullptr;
        int error_pos;
        EqnRecord *fresh = val_intern_equation(old->text, old->text_length, compat, &error_pos, i);
        ProgramEntry &now = d->programs[i];
        if (fresh == nullptr) {
            now = saved;
            continue;
        }
        // the old record keeps its identity, count, text and flags; it takes
        // over the new tree and line map
        free_compiled_parts(old);
        old->tree = fresh->tree;
        old->line_map = fresh->line_map;
        fresh->tree = nullptr;
        fresh->line_map = nullptr;
        destroy_record(fresh);
        mem_free(saved.code);
        now.equation = old;
    }
}
