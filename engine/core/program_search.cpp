// The global label search that GTO, XEQ, VARMENU and the catalogue share,
// and the test whether a global label declares menu variables.
#include "core/exec.h"
#include "core/program_state_own.h"
#include "core/command_numbers.h"
#include "core/program.h"
#include "core/rtn.h"
#include "memory/alpha.h"
#include "memory/directory.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace {

constexpr int EQUATION_DIR = 1;

// The table of one directory from its last entry: the last program holding
// the name wins.
bool search_dir(const Directory *d, const char *name, int length, ProgramPosition *found,
                int *label_index) {
    for (int i = d->label_count - 1; i >= 0; i--) {
        const LabelEntry &l = d->labels[i];
        if (l.length == 0 || !alpha_text_equal(l.name, l.length, name, length)) continue;
        *found = ProgramPosition{d->id, l.program, l.offset};
        if (label_index != nullptr) *label_index = i;
        return true;
    }
    return false;
}

bool search_up(const Directory *d, const char *name, int length, ProgramPosition *found,
               int *label_index) {
    for (; d != nullptr; d = d->parent)
        if (search_dir(d, name, length, found, label_index)) return true;
    return false;
}

// The directory of the running program; for a marker or an equation's
// program, that of the nearest frame that is neither.
const Directory *running_dir() {
    if (prog_state_own().pos.program >= 0 && prog_state_own().pos.dir != EQUATION_DIR) return dir_by_id(prog_state_own().pos.dir);
    for (int i = rtn_state().return_stack_depth - 1; i >= 0; i--) {
        const ReturnFrame &f = rtn_state().return_stack[i];
        if (rtn_frame_program_index(f) < 0 || f.dir == EQUATION_DIR) continue;
        return dir_by_id(f.dir);
    }
    return nullptr;
}

}  // namespace

bool prog_find_global_label(const char *name, int length, ProgramPosition *found, int *label_index) {
    if (length <= 0) return false;
    if (search_up(dir_current(), name, length, found, label_index)) return true;
    ListValue *path = var_find_path_list();
    for (int k = 0; path != nullptr && k < path->count; k++) {
        const Value *item = path->body->items[k];
        if (item == nullptr || item->kind != VK_DIR_REF) continue;
        const Directory *d = dir_by_id(val_dir_ref(item)->dir);
        if (d != nullptr && search_dir(d, name, length, found, label_index)) return true;
    }
    if (!exec_program_running()) return false;
    return search_up(running_dir(), name, length, found, label_index);
}

bool prog_label_has_mvar(int dir, int label_index) {
    Directory *d = dir_by_id(dir);
    const LabelEntry *l = prog_label_at(d, label_index);
    if (l == nullptr || l->length == 0) return false;
    ProgramPosition saved = prog_state_own().pos;
    prog_state_own().pos = ProgramPosition{d->id, l->program, l->offset};
    bool mvar = false;
    ProgramEntry *p = prog_current();
    if (p != nullptr) {
        int at = l->offset + prog_step_length(d->id, l->program, l->offset);
        if (at < p->code_length) {
            int command;
            CommandArg arg;
            prog_fetch_step(&at, &command, &arg, false, nullptr);
            mvar = command == CMD_MVAR;
        }
    }
    prog_state_own().pos = saved;
    return mvar;
}
