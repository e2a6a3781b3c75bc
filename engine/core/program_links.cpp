// Stand-ins for the directory tree, the display, the return stack and the
// equation references, behind the declarations of program_links.h.  Each one
// works on the records it is given; the real modules replace the bodies.
#include "core/program_links.h"

#include "equations/eqn_data.h"
#include "numbers/mem.h"
#include "numbers/value.h"

namespace {

// A few directories are enough for the stand-in: HOME and some below it.
constexpr int STUB_DIR_MAX = 16;

struct StubLabels {
    Directory *dir;       // none: the slot is free
    int32_t capacity;     // entries allocated
    int32_t count;        // entries in use
    ProgLabel *labels;    // owned
};

Directory *stub_dirs[STUB_DIR_MAX];
Directory *stub_current = nullptr;
StubLabels stub_labels[STUB_DIR_MAX + 1];   // +1: directory 1 may be asked too

StubLabels *labels_of(const Directory *dir, bool create) {
    StubLabels *free_slot = nullptr;
    for (StubLabels &s : stub_labels) {
        if (s.dir == dir) return &s;
        if (s.dir == nullptr && free_slot == nullptr) free_slot = &s;
    }
    if (!create || free_slot == nullptr) return nullptr;
    free_slot->dir = const_cast<Directory *>(dir);
    return free_slot;
}

}  // namespace

ErrorCode prog_stub_last_error = 0;
int prog_stub_varmenu_refreshes = 0;
int prog_stub_lines_printed = 0;
int prog_stub_return_stack_clears = 0;

Directory *prog_dir_by_id(int id) {
    if (id == 1) return dir_equations;
    for (Directory *d : stub_dirs)
        if (d != nullptr && d->id == id) return d;
    return nullptr;
}

Directory *prog_dir_current() { return stub_current; }

int prog_label_count(const Directory *dir) {
    StubLabels *s = labels_of(dir, false);
    return s ? s->count : 0;
}

ProgLabel *prog_label_at(Directory *dir, int index) {
    StubLabels *s = labels_of(dir, false);
    return s && index >= 0 && index < s->count ? &s->labels[index] : nullptr;
}

void prog_label_clear(Directory *dir) {
    StubLabels *s = labels_of(dir, false);
    if (s) s->count = 0;
}

bool prog_label_append(Directory *dir, const ProgLabel &entry) {
    StubLabels *s = labels_of(dir, true);
    if (s == nullptr) return false;
    if (s->count == s->capacity) {
        void *p = mem_realloc(s->labels, sizeof(ProgLabel) * (s->capacity + 50));
        if (p == nullptr) return false;
        s->labels = static_cast<ProgLabel *>(p);
        s->capacity += 50;
    }
    s->labels[s->count++] = entry;
    return true;
}

void prog_show_error(ErrorCode code) { prog_stub_last_error = code; }
void prog_refresh_varmenu() { prog_stub_varmenu_refreshes++; }
void prog_print_line(int, int, int) { prog_stub_lines_printed++; }
void prog_clear_return_stack() { prog_stub_return_stack_clears++; }

void prog_equation_ref_add(int slot) {
    Directory *d = dir_equations;
    if (slot < 0 || slot >= d->program_capacity) return;
    if (EqnRecord *r = d->programs[slot].equation) r->refcount++;
}

void prog_equation_ref_drop(int slot) { val_release_equation_slot(slot); }

void prog_stub_register_dir(Directory *dir, bool current) {
    bool known = false;
    for (Directory *d : stub_dirs) known = known || d == dir;
    for (Directory *&d : stub_dirs) {
        if (known || d != nullptr) continue;
        d = dir;
        known = true;
    }
    if (current) stub_current = dir;
}

void prog_stub_reset() {
    for (Directory *&d : stub_dirs) d = nullptr;
    stub_current = nullptr;
    for (StubLabels &s : stub_labels) {
        mem_free(s.labels);
        s = StubLabels{nullptr, 0, 0, nullptr};
    }
    prog_stub_last_error = 0;
    prog_stub_varmenu_refreshes = prog_stub_lines_printed = prog_stub_return_stack_clears = 0;
}
