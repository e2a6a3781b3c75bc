// The reference counts of the equations in directory 1's program slots, as
// program steps take and drop them: each embedded-equation step holds one
// reference on the slot it names.  The counts live in the equation records,
// so the equations register the two calls at the engine's registration step.
#pragma once

struct DirEquationRefs {
    void (*add)(int slot);    // one more reference on the slot's equation
    void (*drop)(int slot);   // one fewer; the last frees the slot
};
void dir_set_equation_refs(const DirEquationRefs &refs);
const DirEquationRefs &dir_equation_refs();

// A step that names a slot outside the table is ignored by the registered calls.
void dir_equation_ref_add(int slot);
void dir_equation_ref_drop(int slot);
