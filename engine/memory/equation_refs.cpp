#include "memory/equation_refs.h"

#include "numbers/debug_assert.h"

namespace {
DirEquationRefs refs;   // filled at the engine's registration step
}

void dir_set_equation_refs(const DirEquationRefs &r) { refs = r; }
const DirEquationRefs &dir_equation_refs() { return refs; }

// The registration runs before any program is stored or loaded: a count
// taken or dropped without it would be lost for good, so the checked build
// stops there.
void dir_equation_ref_add(int slot) {
    VORNAK_DEBUG_ASSERT(refs.add != nullptr);
    if (refs.add) refs.add(slot);
}

void dir_equation_ref_drop(int slot) {
    VORNAK_DEBUG_ASSERT(refs.drop != nullptr);
    if (refs.drop) refs.drop(slot);
}
