// The equations' registration with the layers below them.
#pragma once

// Registers the list as a screen that takes the keyboard over
// (core/key_screens.h), the editor behind its marker (core/rtn.h), the line
// map (core/exec.h) and the slots' reference counts
// (memory/equation_refs.h).  Called by the engine's registration step.
void eqn_register();
