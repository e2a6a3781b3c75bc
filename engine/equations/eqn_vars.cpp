/*
 * Answers questions about an equation from its parsed tree and its text, and lays its variable
 * names out as rows of six menu labels. Every variable query goes through gather, which walks the
 * tree anew on each call, so nothing is cached and a reparsed equation needs no refresh here.
 */
#include "equations/eqn_vars.h"

#include <cstring>

#include "equations/eqn_data.h"
#include "numbers/value.h"

namespace {

const Evaluator *tree_of(const EquationValue *eqn) {
    return eqn != nullptr && eqn->eqn != nullptr ? eqn->eqn->tree : nullptr;
}

// The variables the tree reads, its header's parameters first; none when
// memory ran out.
EqnNames gather(const EquationValue *eqn) {
    EqnNames variables, locals;
    const Evaluator *tree = tree_of(eqn);
    if (tree == nullptr) return variables;
    try {
        tree->gather_names(&variables, &locals);
    } catch (...) {
        // Drops the names collected before the exception, so callers get the full list or none.
        variables.clear();
    }
    return variables;
}

int variable_count(const EquationValue *eqn) { return static_cast<int>(gather(eqn).size()); }

}  // namespace

EqnNames eqn_get_variables(const EquationValue *eqn) { return gather(eqn); }

bool eqn_has_equals(const EquationValue *eqn) {
    const EqnRecord *r = eqn != nullptr ? eqn->eqn : nullptr;
    // An empty equation is interned without a text buffer, hence the null test. The text has no
    // terminating NUL, so the search is bounded by its length.
    return r != nullptr && r->text != nullptr &&
           std::memchr(r->text, '=', static_cast<size_t>(r->text_length)) != nullptr;
}

bool eqn_has_variables(const EquationValue *eqn) { return variable_count(eqn) > 0; }

void eqn_count_variables(const EquationValue *eqn, int *parameters, int *variables) {
    *variables = variable_count(eqn);
    const Evaluator *tree = tree_of(eqn);
    const EqnNames *params = tree ? tree->parameter_names() : nullptr;
    *parameters = params ? static_cast<int>(params->size()) : *variables;
}

int eqn_fill_variable_menu_row(const EquationValue *eqn, int mode, int *row,
                               char labels[6][EQN_MENU_NAME_MAX], int lengths[6]) {
    int first = mode == 1 || mode == 2 ? 1 : 0;
    EqnNames names = gather(eqn);
    int n = static_cast<int>(names.size()) + first;
    // Rounds up, counting the fixed label as an entry: six names with EVAL make 7 entries and (7 +
    // 5) / 6 = 2 rows.
    int rows = n > 0 ? (n + 5) / 6 : 1;
    if (*row >= rows) *row = rows - 1;
    if (*row < 0) *row = 0;
    for (int k = 0; k < 6; k++) {
        int slot = *row * 6 + k;
        // Set before either skip below, so an unused key reads as empty even though its label
        // bytes are left untouched.
        lengths[k] = 0;
        if (first && slot == 0) {
            const char *text = mode == 1 ? "EVAL" : "STK";
            lengths[k] = static_cast<int>(std::strlen(text));
            std::memcpy(labels[k], text, static_cast<size_t>(lengths[k]));
            continue;
        }
        // The fixed label shifts the names by one: in mode 1, row 1, key 0 is slot 6 and shows
        // name 5.
        int index = slot - first;
        if (index < 0 || index >= static_cast<int>(names.size())) continue;
        const char *name = names[static_cast<size_t>(index)].data();
        int length = static_cast<int>(names[static_cast<size_t>(index)].size());
        if (length > EQN_MENU_NAME_MAX) length = EQN_MENU_NAME_MAX;
        std::memcpy(labels[k], name, static_cast<size_t>(length));
        // Labels get no terminating NUL, so this length is the only mark of where one ends.
        lengths[k] = length;
    }
    return rows;
}
