// The engine's one registration step: every callback by which an upper
// layer serves a lower one is installed here, and nowhere else, so that no
// module depends on the order in which static objects are built.  Declared
// in the core, which runs it; defined above every layer, in
// start/eng_register.cpp, since it names them all.
#pragma once

// Installs every cross-layer callback.  Run at the start of eng_init, before
// a state is loaded; running it again changes nothing.  A test that drives
// the engine without eng_init runs it once (host_reset_all does).
void eng_register_layers();
