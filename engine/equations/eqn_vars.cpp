#include "equations/eqn_vars.h"

#include <cstring>

#include "equations/eqn_data.h"
#include "numbers/value.h"

namespace {

// The i-th variable name; the stand-in trees have none.
bool variable_name(const EquationValue *, int, const char **, int *) { return false; }
int variable_count(const EquationValue *) { return 0; }

}  // namespace

bool eqn_has_equals(const EquationValue *eqn) {
    const EqnRecord *r = eqn != nullptr ? eqn->eqn : nullptr;
    return r != nullptr && r->text != nullptr &&
           std::memchr(r->text, '=', static_cast<size_t>(r->text_length)) != nullptr;
}

bool eqn_has_variables(const EquationValue *eqn) { return variable_count(eqn) > 0; }

void eqn_count_variables(const EquationValue *eqn, int *parameters, int *variables) {
    *variables = variable_count(eqn);
    *parameters = *variables;
}

int eqn_fill_variable_menu_row(const EquationValue *eqn, int mode, int *row,
                               char labels[6][EQN_MENU_NAME_MAX], int lengths[6]) {
    int first = mode == 1 || mode == 2 ? 1 : 0;
    int n = variable_count(eqn) + first;
    int rows = n > 0 ? (n + 5) / 6 : 1;
    if (*row >= rows) *row = rows - 1;
    if (*row < 0) *row = 0;
    for (int k = 0; k < 6; k++) {
        int slot = *row * 6 + k;
        lengths[k] = 0;
        if (first && slot == 0) {
            const char *text = mode == 1 ? "EVAL" : "STK";
            lengths[k] = static_cast<int>(std::strlen(text));
            std::memcpy(labels[k], text, static_cast<size_t>(lengths[k]));
            continue;
        }
        const char *name;
        int length;
        if (!variable_name(eqn, slot - first, &name, &length)) continue;
        if (length > EQN_MENU_NAME_MAX) length = EQN_MENU_NAME_MAX;
        std::memcpy(labels[k], name, static_cast<size_t>(length));
        lengths[k] = length;
    }
    return rows;
}
