// The label table of a directory (one entry per END and per global label, in
// program and step order) and the deletion of single steps.
#include <cstring>

#include "core/program.h"
#include "core/program_state_own.h"
#include "core/program_code.h"
#include "core/display_calls.h"
#include "memory/equation_refs.h"
#include "numbers/mem.h"

// ---- the label table ----------------------------------------------------------------
LabelEntry *prog_label_at(Directory *dir, int index) {
    // A null directory or an index outside 0 to label_count - 1 gives nullptr. The pointer goes
    // into the array itself, which prog_label_append may move when it grows.
    return dir != nullptr && index >= 0 && index < dir->label_count ? &dir->labels[index] : nullptr;
}

// Only the count is reset: the array and its capacity stay for the next appends.
void prog_label_clear(Directory *dir) { dir->label_count = 0; }

bool prog_label_append(Directory *dir, const LabelEntry &entry) {
    if (dir->label_count == dir->label_capacity) {
        void *p = mem_realloc(dir->labels, sizeof(LabelEntry) * (dir->label_capacity + DIR_LABEL_STEP));
        // The old array and capacity are still in place here, so a failed append leaves the table
        // valid.
        if (p == nullptr) return false;
        dir->labels = static_cast<LabelEntry *>(p);
        dir->label_capacity += DIR_LABEL_STEP;
    }
    dir->labels[dir->label_count++] = entry;
    return true;
}

// Walks every step in program order, which gives the sorting that prog_shift_labels relies on.
// When memory runs out the table simply ends early.
void prog_rebuild_labels_of(Directory *dir) {
    if (dir == nullptr) return;
    prog_label_clear(dir);
    for (int i = 0; i < dir->program_count; i++) {
        const ProgramEntry &e = dir->programs[i];
        if (e.code == nullptr) continue;
        for (int pos = 0; pos < e.code_length; pos += prog_code_line_length(e.code + pos)) {
            const uint8_t *p = e.code + pos;
            LabelEntry entry{0, {}, i, pos};
            int cmd = prog_code_command(p);
            if (cmd == CMD_LBL && prog_code_kind(p) == AK_NAME) {
                // An entry holds 7 bytes: a longer name is cut, never overrun.
                int len = p[2] < 7 ? p[2] : 7;
                entry.length = static_cast<uint8_t>(len);
                std::memcpy(entry.name, p + 3, len);
            } else if (!prog_code_is_end(p)) {
                // Any other step gets no entry; an END keeps the length 0 that tells it from a
                // named label.
                continue;
            }
            if (!prog_label_append(dir, entry)) return;
        }
    }
}

void prog_rebuild_labels() { prog_rebuild_labels_of(dir_current()); }

void prog_shift_labels(int dir, int program, int offset, int delta) {
    Directory *d = dir_by_id(dir);
    if (d == nullptr) return;
    const int count = d->label_count;
    for (int i = 0; i < count; i++) {
        LabelEntry *l = prog_label_at(d, i);
        if (l->program > program) break;   // the table is in program order
        if (l->program == program && l->offset >= offset) l->offset += delta;
    }
}

namespace {

// Joins the program with the next one in place of its END.
void join_with_next(Directory *d, int program) {
    ProgramEntry *e = &d->programs[program];
    // A copy, because the memmove below overwrites this slot while its code pointer is still
    // needed.
    ProgramEntry next = d->programs[program + 1];
    // The first END's 2 bytes are dropped: programs of 10 and 7 bytes join to 15. The second
    // program's END closes the result.
    const int combined = e->code_length - 2 + next.code_length;
    if (e->code_capacity < combined) {
        const int capacity = (combined + PROG_CODE_GROWTH - 1) / PROG_CODE_GROWTH * PROG_CODE_GROWTH;
        void *p = mem_realloc(e->code, capacity);
        if (p == nullptr) {
            prog_show_error(E_INSUFFICIENT_MEMORY);
            return;
        }
        e->code = static_cast<uint8_t *>(p);
        e->code_capacity = capacity;
    }
    std::memcpy(e->code + e->code_length - 2, next.code, next.code_length);
    e->code_length = combined;
    mem_free(next.code);
    dir_clear_return_stack();
    // Closes the gap: with 5 programs and program 1 joined, the 2 entries 3 and 4 move to 2 and 3.
    std::memmove(&d->programs[program + 1], &d->programs[program + 2],
                 sizeof(ProgramEntry) * (d->program_count - program - 2));
    d->program_count--;
    // The vacated last slot still holds a stale code pointer, so it is reset.
    d->programs[d->program_count] = dir_program_empty();
    if (d->id != 1) prog_rebuild_labels_of(d);
    prog_clear_targets(d->id, program, true);
}

}  // namespace

// Works on the program of the current position. Deleting an END joins the next program to this
// one; the directory's last END stays.
void prog_delete_step(int offset) {
    Directory *d = dir_by_id(prog_state_own().pos.dir);
    ProgramEntry *e = prog_current();
    if (d == nullptr || e == nullptr || offset < 0 || offset > e->code_length - 2) return;
    const int program = prog_state_own().pos.program;
    const uint8_t *p = e->code + offset;
    if (prog_code_is_end(p)) {
        if (program < d->program_count - 1) join_with_next(d, program);
    } else {
        const int cmd = prog_code_command(p);
        const bool global = cmd == CMD_LBL && prog_code_kind(p) == AK_NAME;
        // Must come before the memmove, while p still points at the step holding the slot number.
        if (cmd == CMD_EMBEDDED_EQN) dir_equation_ref_drop(prog_code_number(p));
        const int length = prog_code_line_length(p);
        std::memmove(e->code + offset, e->code + offset + length, e->code_length - offset - length);
        e->code_length -= length;
        if (d->id != 1) {
            // A global label takes its table entry with it, so the table is rebuilt. Otherwise
            // later entries just move: deleting 3 bytes at offset 10 turns an entry at 13 into 10.
            if (global) prog_rebuild_labels_of(d);
            else prog_shift_labels(d->id, program, offset + length, -length);
        }
        prog_clear_targets(d->id, program, false);
        dir_clear_return_stack();
    }
    prog_refresh_varmenu();
}
