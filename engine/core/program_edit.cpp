// Program editing: line and program deletion, CLP, the embedded-equation
// switch, X2LINE, A2LINE, A2+LINE, LOCK and UNLOCK, the MVAR tests and the
// handlers of those commands.
//
// Map of this file:
//   checks shared by the editing commands
//   deleting lines and programs
//   X2LINE and A2LINE
//   LOCK, the equation switch and the MVAR tests
//   command handlers
#include "core/program_edit.h"
#include "core/program_state_own.h"
#include "core/command_handlers.h"

#include <cstring>

#include "core/program_code.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "equations/eqn_data.h"
#include "memory/alpha.h"
#include "memory/equation_refs.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_chars.h"

namespace {

constexpr int EQUATION_DIR = 1;

// ---- checks shared by the editing commands --------------------------------------------
// The current program may be edited by a command: it lies in the
// current directory and is not locked.
ErrorCode check_editable() {
    const ProgramEntry *e = prog_current();
    if (e == nullptr || dir_current() == nullptr || prog_state_own().pos.dir != dir_current()->id)
        return E_RESTRICTED_OPERATION;
    if (e->flags & PROG_FLAG_LOCKED) return E_PROGRAM_LOCKED;
    return E_NONE;
}

// ---- deleting lines and programs -----------------------------------------------------------
// The directory that lost a program again ends with an empty one, made the
// way GTO .. makes it but in that directory, not the current one.
bool ensure_empty_last_program(Directory *d) {
    Directory *saved_dir = dir_current();
    const ProgramPosition saved = prog_state_own().pos;
    dir_set_current(d);
    prog_state_own().pos = ProgramPosition{d->id, d->program_count > 0 ? d->program_count - 1 : 0, -1};
    const bool made = prog_goto_new_program(false);
    dir_set_current(saved_dir);
    prog_state_own().pos = saved;
    return made;
}

// Drops the label entries of a deleted program; later programs move down.
void drop_program_labels(Directory *d, int program) {
    int kept = 0;
    for (int i = 0; i < d->label_count; i++) {
        LabelEntry l = d->labels[i];
        if (l.program == program) continue;
        if (l.program > program) l.program--;
        d->labels[kept++] = l;
    }
    d->label_count = kept;
}

}  // namespace

void prog_delete_lines(int n) {
    ProgramEntry *e = prog_current();
    Directory *d = dir_by_id(prog_state_own().pos.dir);
    if (e == nullptr || d == nullptr) return;
    const int start = prog_state_own().pos.offset < 0 ? 0 : prog_state_own().pos.offset;
    int at = start;
    bool global_label = false;
    for (int i = 0; i < n && at < e->code_length - 2; i++) {
        const uint8_t *p = e->code + at;
        if (prog_code_is_end(p)) break;
        const int cmd = prog_code_command(p);
        if (cmd == CMD_EMBEDDED_EQN) dir_equation_ref_drop(prog_code_number(p));
        if (cmd == CMD_LBL && prog_code_kind(p) == AK_NAME) global_label = true;
        at += prog_code_line_length(p);
    }
    const int removed = at - start;
    prog_state_own().pos.offset = start;
    if (removed == 0) return;
    std::memmove(e->code + start, e->code + at, e->code_length - at);
    e->code_length -= removed;
    if (d->id != EQUATION_DIR) {
        // A removed global label leaves the table; otherwise offsets only shift.
        if (global_label) prog_rebuild_labels_of(d);
        else prog_shift_labels(d->id, prog_state_own().pos.program, at, -removed);
    }
    prog_clear_targets(d->id, prog_state_own().pos.program, false);
    dir_clear_return_stack();
}

ErrorCode prog_delete_program(int dir, int program) {
    Directory *d = dir_by_id(dir);
    if (dir == EQUATION_DIR || d == nullptr || program < 0 || program >= d->program_count)
        return E_LABEL_NOT_FOUND;
    dir_clear_return_stack();
    dir_adjust_equation_refs(d, program, false);
    const bool was_current = prog_state_own().pos.dir == dir && prog_state_own().pos.program == program;
    if (was_current) prog_state_own().pos.offset = -1;
    else if (prog_state_own().pos.dir == dir && prog_state_own().pos.program > program) prog_state_own().pos.program--;

    mem_free(d->programs[program].code);
    std::memmove(&d->programs[program], &d->programs[program + 1],
                 sizeof(ProgramEntry) * (d->program_count - program - 1));
    d->program_count--;
    d->programs[d->program_count] = dir_program_empty();
    drop_program_labels(d, program);

    ErrorCode err = E_NONE;
    if (d->program_count == 0 || program == d->program_count) {
        if (!ensure_empty_last_program(d)) err = E_INSUFFICIENT_MEMORY;
    }
    if (was_current && prog_state_own().pos.program >= d->program_count && d->program_count > 0)
        prog_state_own().pos = ProgramPosition{dir, d->program_count - 1, -1};
    catalog_refresh();
    return err;
}

ErrorCode prog_clear_program(const CommandArg *arg_in) {
    CommandArg arg = *arg_in;
    if (arg.kind == AK_IND_NUMBER || arg.kind == AK_IND_STACK || arg.kind == AK_IND_NAME) {
        // Only a program step holds this form: the indirect text names the label.
        ErrorCode err = val_resolve_indirect_arg(&arg);
        if (err != E_NONE) return err;
    }
    if (arg.kind == AK_LABEL_REF) {
        Directory *d = dir_by_id(arg.target);
        const LabelEntry *l = prog_label_at(d, arg.payload.num);
        if (l == nullptr) return E_LABEL_NOT_FOUND;
        return prog_delete_program(d->id, l->program);
    }
    if (arg.kind != AK_NAME) return E_INVALID_TYPE;
    if (arg.length == 0) {
        if (prog_state_own().pos.program < 0) return E_INTERNAL_ERROR;
        if (dir_current() == nullptr || prog_state_own().pos.dir != dir_current()->id) return E_RESTRICTED_OPERATION;
        return prog_delete_program(prog_state_own().pos.dir, prog_state_own().pos.program);
    }
    Directory *d = dir_current();
    for (int i = d != nullptr ? d->label_count - 1 : -1; i >= 0; i--) {
        const LabelEntry &l = d->labels[i];
        if (l.length != 0 && alpha_text_equal(l.name, l.length, arg.payload.text, arg.length))
            return prog_delete_program(d->id, l.program);
    }
    return E_LABEL_NOT_FOUND;
}

// ---- X2LINE and A2LINE --------------------------------------------------------------------
namespace {

bool insert_after(int command, const CommandArg &arg, const char *text = nullptr) {
    return prog_insert_step_here(command, &arg, text);
}

bool insert_number(const CalcReal &x, const char *text = nullptr) {
    CommandArg a;
    a.kind = AK_LITERAL;
    a.number = x;
    return insert_after(CMD_NUMBER, a, text);
}

// Room for a number literal: its head and the widest payload (the CalcReal).
constexpr int NUMBER_STEP_MAX = 2 + PROG_REAL_BYTES;

// The reservations count every byte the inserts take, so that with the room
// made none of them needs memory and a series never stops halfway.
ErrorCode x_unit_to_line(const UnitValue *u) {
    const int length = u->length < PROG_LONG_TEXT_MAX ? u->length : PROG_LONG_TEXT_MAX;
    // N+U, the number (its literal text is empty: '_' comes first), XSTR.
    if (!prog_reserve(2 + NUMBER_STEP_MAX + 4 + length)) return E_INSUFFICIENT_MEMORY;
    char *text = static_cast<char *>(mem_alloc(static_cast<size_t>(length) + 2));
    if (text == nullptr) return E_INSUFFICIENT_MEMORY;
    text[0] = '_';
    std::memcpy(text + 1, u->text, length);
    text[length + 1] = 0;
    const bool ok = insert_number(u->x, text);
    mem_free(text);
    return ok ? E_NONE : E_INSUFFICIENT_MEMORY;
}

}  // namespace

ErrorCode prog_x_to_line() {
    ErrorCode err = check_editable();
    if (err != E_NONE) return err;
    if (stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    Value *x = stack_x();
    switch (x->kind) {
    case VK_REAL:
        if (!prog_reserve(NUMBER_STEP_MAX)) return E_INSUFFICIENT_MEMORY;
        return insert_number(val_as_real(x)->x) ? E_NONE : E_INSUFFICIENT_MEMORY;
    case VK_COMPLEX: {
        const ComplexValue *c = val_as_complex(x);
        if (!prog_reserve(2 * NUMBER_STEP_MAX + 2)) return E_INSUFFICIENT_MEMORY;
        const bool ok = insert_number(c->re) && insert_number(c->im) && insert_after(CMD_RCOMPLX, CommandArg{});
        return ok ? E_NONE : E_INSUFFICIENT_MEMORY;
    }
    case VK_STRING: {
        const StringValue *s = val_as_string(x);
        const int length = s->length < PROG_LONG_TEXT_MAX ? s->length : PROG_LONG_TEXT_MAX;
        if (!prog_reserve(length + 4)) return E_INSUFFICIENT_MEMORY;
        CommandArg a;
        a.kind = AK_LONG_TEXT;
        a.length = static_cast<uint16_t>(length);
        a.payload.long_text = s->length <= VAL_STRING_INLINE ? s->text : s->heap;
        return insert_after(CMD_XSTR, a) ? E_NONE : E_INSUFFICIENT_MEMORY;
    }
    case VK_EQUATION: {
        if (!prog_reserve(7)) return E_INSUFFICIENT_MEMORY;
        CommandArg a;
        a.kind = AK_NUMBER;
        a.payload.num = val_as_equation(x)->eqn->slot;
        return insert_after(CMD_EMBEDDED_EQN, a) ? E_NONE : E_INSUFFICIENT_MEMORY;
    }
    case VK_UNIT:
        return x_unit_to_line(val_as_unit(x));
    default:
        return E_INVALID_TYPE;
    }
}

ErrorCode prog_alpha_to_line(bool append) {
    ErrorCode err = check_editable();
    if (err != E_NONE) return err;
    if (alpha_register().length == 0) {
        disp_beep_error();
        return E_NONE;
    }
    int chunk = append ? 14 : 15;
    const bool clear_first = !append && (alpha_register().text[0] == CHAR_APPEND || (alpha_register().text[0] & 0x80));
    if (clear_first) chunk = 14;
    // Exact room: CLA, then per string step its head, length byte, the
    // append mark when it has one and its characters.
    int room = clear_first ? 2 : 0;
    for (int pos = 0, size = chunk; pos < alpha_register().length; size = 14) {
        const int n = alpha_register().length - pos < size ? alpha_register().length - pos : size;
        room += 3 + n + (size == 14 ? 1 : 0);
        pos += n;
    }
    if (!prog_reserve(room)) return E_INSUFFICIENT_MEMORY;
    if (clear_first && !insert_after(CMD_CLA, CommandArg{})) return E_INSUFFICIENT_MEMORY;
    for (int pos = 0; pos < alpha_register().length; chunk = 14) {
        const int n = alpha_register().length - pos < chunk ? alpha_register().length - pos : chunk;
        CommandArg a;
        a.kind = AK_NAME;
        int at = 0;
        if (chunk == 14) a.payload.text[at++] = CHAR_APPEND;
        std::memcpy(a.payload.text + at, alpha_register().text + pos, n);
        a.length = static_cast<uint16_t>(at + n);
        if (!insert_after(CMD_STRING, a)) return E_INSUFFICIENT_MEMORY;
        pos += n;
    }
    return E_NONE;
}

// ---- LOCK, the equation switch and the MVAR tests ------------------------------------------
ErrorCode prog_set_lock(bool lock) {
    ProgramEntry *e = prog_current();
    if (!flag_is_set(FLAG_PROGRAM_MODE) || e == nullptr || dir_current() == nullptr ||
        prog_state_own().pos.dir != dir_current()->id)
        return E_RESTRICTED_OPERATION;
    if (lock) e->flags |= PROG_FLAG_LOCKED;
    else e->flags &= static_cast<uint8_t>(~PROG_FLAG_LOCKED);
    return E_NONE;
}

bool prog_toggle_equation_eval(int offset) {
    ProgramEntry *e = prog_current();
    if (e == nullptr || offset < 0 || offset > e->code_length - 2) return false;
    uint8_t *p = e->code + offset;
    if (prog_code_command(p) != CMD_EMBEDDED_EQN) return false;
    p[1] ^= 0x04;   // kind 1 and kind 5: the plain and the EVAL form
    return true;
}

bool prog_dir_has_mvar_program(const Directory *dir) {
    if (dir == nullptr) return false;
    for (int i = 0; i < dir->label_count; i++)
        if (prog_label_has_mvar(dir->id, i)) return true;
    return false;
}

bool prog_any_mvar_program() {
    for (const Directory *d = dir_current(); d != nullptr; d = d->parent) {
        if (prog_dir_has_mvar_program(d)) return true;
        if (d == dir_home_dir()) break;
    }
    ListValue *path = var_find_path_list();
    for (int k = 0; path != nullptr && k < path->count; k++) {
        const Value *item = path->body->items[k];
        if (item == nullptr || item->kind != VK_DIR_REF) continue;
        if (prog_dir_has_mvar_program(dir_by_id(val_dir_ref(item)->dir))) return true;
    }
    return false;
}

// ---- command handlers ---------------------------------------------------------------------
ErrorCode cmd_del(CommandArg *arg) {
    if (arg->kind == AK_IND_NUMBER || arg->kind == AK_IND_STACK || arg->kind == AK_IND_NAME) {
        ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    if (arg->kind != AK_NUMBER) return E_INVALID_TYPE;
    ErrorCode err = check_editable();
    if (err != E_NONE) return err;
    prog_delete_lines(arg->payload.num);
    return E_NONE;
}

ErrorCode cmd_clp(CommandArg *arg) { return prog_clear_program(arg); }
ErrorCode cmd_x2line(CommandArg *) { return prog_x_to_line(); }
ErrorCode cmd_a2line(CommandArg *) { return prog_alpha_to_line(false); }
ErrorCode cmd_a2plusline(CommandArg *) { return prog_alpha_to_line(true); }
ErrorCode cmd_lock(CommandArg *) { return prog_set_lock(true); }
ErrorCode cmd_unlock(CommandArg *) { return prog_set_lock(false); }
