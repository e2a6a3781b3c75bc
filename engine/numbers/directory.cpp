/*
 * Keeps the growable program array of directory 1, where a slot's index is what callers hold.
 * Slots are reused once both their pointers are null, and teardown returns the directory to its
 * empty starting state.
 */
#include "numbers/directory.h"

#include "numbers/mem.h"
#include "numbers/value.h"

static Directory dir_equations_record = {1, 0, 0, nullptr};
Directory *dir_equations = &dir_equations_record;

bool dir_grow_programs(Directory *dir, int n) {
    if (dir->program_capacity >= dir->program_count + n) return true;
    int cap = dir->program_capacity + n + 10;
    void *p = mem_realloc(dir->programs, sizeof(ProgramEntry) * cap);
    if (p == nullptr) return false;
    dir->programs = static_cast<ProgramEntry *>(p);
    // The search for a free slot runs to the capacity, past the count, so new slots must have null
    // pointers before anyone looks at them.
    for (int i = dir->program_capacity; i < cap; i++)
        dir->programs[i] = ProgramEntry{0, 0, 0, 0, nullptr, nullptr};
    dir->program_capacity = cap;
    return true;
}

int dir_alloc_equation_program() {
    Directory *d = dir_equations;
    for (int i = 0; i < d->program_capacity; i++) {
        if (d->programs[i].code == nullptr && d->programs[i].equation == nullptr) {
            if (i >= d->program_count) d->program_count = i + 1;
            return i;
        }
    }
    // Reached only when every allocated slot is taken; from an empty array this allocates 0 + 1 +
    // 10 = 11 slots and returns index 0.
    if (!dir_grow_programs(d, 1)) return -1;
    return d->program_count++;
}

void dir_adjust_equation_refs(Directory *, int, bool) {}

void dir_free_all() {
    Directory *d = dir_equations;
    for (int i = 0; i < d->program_capacity; i++) {
        mem_free(d->programs[i].code);
        if (d->programs[i].equation) val_eqndata_destroy(d->programs[i].equation);
    }
    mem_free(d->programs);
    d->programs = nullptr;
    d->program_capacity = d->program_count = 0;
}
