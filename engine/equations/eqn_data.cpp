#include "equations/eqn_data.h"

#include <cstring>

#include "numbers/directory.h"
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
}

void eqn_init_codemap(EqnLineMap *map) {
    map->data = nullptr;
    map->length = 0;
    map->capacity = 0;
}

void eqn_free_codemap(EqnLineMap *map) {
    mem_free(map->data);
    map->data = nullptr;
    map->capacity = 0;
}

int eqn_get_codemap_length(const EqnLineMap *map) { return map->length; }

void gen_compile_equation(Evaluator *tree, ProgramEntry *entry, EqnLineMap *map) {
    // stand-in program: a single END byte
    uint8_t *code = static_cast<uint8_t *>(mem_alloc(1));
    if (code == nullptr) return;
    code[0] = 0;
    if (map) {
        map->data = static_cast<uint8_t *>(mem_alloc(2));
        if (map->data == nullptr) {
            map->length = -1;
        } else {
            map->data[0] = map->data[1] = 0;
            map->length = map->capacity = 2;
        }
    }
    entry->code = code;
    entry->code_length = 1;
    entry->code_capacity = 1;
}

void eqn_free_name_list(EqnNameList *list) {
    mem_free(list->names);
    list->names = nullptr;
    list->count = 0;
}

EqnNameList eqn_stand_in_mvars = {0, nullptr};

bool eqn_get_program_mvars(const char *, int, EqnNameList *out) {
    out->count = 0;
    out->names = nullptr;
    int n = eqn_stand_in_mvars.count;
    if (n == 0) return true;
    out->names = static_cast<EqnName *>(mem_alloc(sizeof(EqnName) * n));
    if (out->names == nullptr) return false;
    std::memcpy(out->names, eqn_stand_in_mvars.names, sizeof(EqnName) * n);
    out->count = n;
    return true;
}
