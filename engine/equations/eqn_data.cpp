/*
 * Copies variable names out of equation trees and programs into lists the caller owns, and sets
 * records and lists to empty. Both name readers clear the list first and set its count only once
 * the array is allocated and filled, so a failed allocation leaves an empty list. A step offset in
 * a compiled equation is also traced back, through its line number and the record's line map, to a
 * place in the text.
 */
#include "equations/eqn_data.h"

#include <cstring>

#include "core/command_numbers.h"
#include "core/program.h"
#include "memory/directory.h"
#include "numbers/mem.h"

void (*eqn_parse_hook)() = nullptr;

bool eqn_tree_parameter_names(const Evaluator *tree, EqnNameList *out) {
    out->count = 0;
    out->names = nullptr;
    const EqnNames *params = tree->parameter_names();
    if (params == nullptr || params->empty()) return true;
    int n = static_cast<int>(params->size());
    out->names = static_cast<EqnName *>(mem_alloc(sizeof(EqnName) * static_cast<size_t>(n)));
    if (out->names == nullptr) return false;
    for (int i = 0; i < n; i++) {
        const std::string &p = (*params)[static_cast<size_t>(i)];
        // Names are stored without a terminator: a 10-byte name keeps its first 7 bytes and length
        // says 7.
        size_t len = p.size() < 7 ? p.size() : 7;
        out->names[i].length = static_cast<uint8_t>(len);
        std::memcpy(out->names[i].name, p.data(), len);
    }
    out->count = n;
    return true;
}

void eqn_init_equation_data(EqnRecord *record) {
    record->refcount = 0;
    record->text_length = 0;
    record->text = nullptr;
    record->tree = nullptr;
    record->line_map = nullptr;
    record->compat_mode = false;
    record->mode_given = false;
    record->slot = -1;
    record->isolated = false;
}

void eqn_free_name_list(EqnNameList *list) {
    mem_free(list->names);
    list->names = nullptr;
    list->count = 0;
}

bool eqn_get_program_mvars(const char *label, int length, EqnNameList *out) {
    out->count = 0;
    out->names = nullptr;
    if (length >= 8 || length <= 0) return true;
    // Reading the label's steps moves the program position, so it is saved here and restored even
    // when the allocation fails.
    const ProgramPosition saved = prog_state().pos;
    ProgramPosition found;
    if (!prog_find_global_label(label, length, &found)) return true;
    prog_set_position(found);
    // The label's own line, then the MVAR lines right after it.
    int offset = found.offset, command;
    CommandArg arg;
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    // first marks the step after the label, where the second pass starts again once the count has
    // sized the array.
    int count = 0, first = offset;
    for (;;) {
        prog_fetch_step(&offset, &command, &arg, false, nullptr);
        if (command != CMD_MVAR) break;
        count++;
    }
    bool ok = true;
    if (count > 0) {
        out->names = static_cast<EqnName *>(mem_alloc(sizeof(EqnName) * static_cast<size_t>(count)));
        ok = out->names != nullptr;
    }
    offset = first;
    for (int i = 0; ok && i < count; i++) {
        prog_fetch_step(&offset, &command, &arg, false, nullptr);
        const int n = arg.length < 7 ? arg.length : 7;
        out->names[i].length = static_cast<uint8_t>(n);
        std::memcpy(out->names[i].name, arg.payload.text, static_cast<size_t>(n));
    }
    if (ok) out->count = count;
    prog_set_position(saved);
    return ok;
}

int eqn_error_text_pos(int slot, int offset, const char **text, int *length) {
    Directory *d = dir_equations_dir();
    if (slot < 0 || slot >= d->program_count) return -1;
    const EqnRecord *r = d->programs[slot].equation;
    if (r == nullptr || r->line_map == nullptr || r->text == nullptr) return -1;
    // The line map is keyed by line, so the offset is turned into a line number first.
    const int line = prog_offset_to_line_in(DIR_EQUATIONS_ID, slot, offset);
    *text = r->text;
    *length = r->text_length;
    return eqn_find_text_pos(r->line_map, line);
}
