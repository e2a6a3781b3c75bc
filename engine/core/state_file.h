// The state file: the stream every reader and writer of it shares, the
// load and save of the whole state, and memory clear.
#pragma once

#include <cstdio>

#include "core/state.h"   // state_stream

// Reads the state from state_stream.  *only_magic: the file holds nothing
// but the magic (created, never saved); *too_new: written by a later version.
bool state_load_file(bool *only_magic, bool *too_new);
// Writes the state to state_stream; false on a write error.
bool state_save_file();

// Puts the whole engine into its initial state and shows why: 0 "Memory
// Clear", 1 "State File Corrupt", 2 "State File Too New".
void state_memory_clear(int reason);
