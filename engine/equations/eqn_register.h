// The equation list's registration with the layers below it.
#pragma once

// Registers the list as a screen that takes the keyboard over
// (core/key_screens.h).  Called by the engine's registration step.
void eqn_register();
